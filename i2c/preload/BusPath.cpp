// The bus's names, read once from the environment.
#include "i2c/preload/BusPath.h"

#include <cstdlib>
#include <cstring>

#include "i2c/BusVariables.h"

namespace vorn::i2c {
namespace {

struct BusNames {
    unsigned long number;
    std::string dash;   // /dev/i2c-N
    std::string slash;  // /dev/i2c/N
};

const std::optional<BusNames>& Names() {
    static const std::optional<BusNames> names = []() -> std::optional<BusNames> {
        const std::optional<unsigned long> bus = ParseBusNumber(std::getenv(kBusVariable));
        if (!bus) {
            return std::nullopt;
        }
        const std::string number = std::to_string(*bus);
        return BusNames{*bus, "/dev/i2c-" + number, "/dev/i2c/" + number};
    }();
    return names;
}

}  // namespace

std::optional<unsigned long> ParseBusNumber(const char* text) {
    // kMaxBus is 1048575, seven digits, so the cap loses no valid number and keeps value from
    // overflowing; leading zeros count towards it.
    if (text == nullptr || *text == '\0' || std::strlen(text) > 7) {
        return std::nullopt;
    }
    unsigned long value = 0;
    for (const char* c = text; *c != '\0'; ++c) {
        if (*c < '0' || *c > '9') {
            return std::nullopt;
        }
        value = value * 10 + static_cast<unsigned long>(*c - '0');
    }
    if (value > kMaxBus) {
        return std::nullopt;
    }
    return value;
}

std::optional<unsigned long> BusNumber() {
    const std::optional<BusNames>& names = Names();
    return names ? std::optional<unsigned long>(names->number) : std::nullopt;
}

BusName ClassifyPath(const char* path) {
    const std::optional<BusNames>& names = Names();
    if (!names || path == nullptr) {
        return BusName::None;
    }
    // Compared as exact text: /dev//i2c-5 is not /dev/i2c-5.
    return names->dash == path    ? BusName::Bus
           : names->slash == path ? BusName::Hidden
                                  : BusName::None;
}

}  // namespace vorn::i2c
