// The registry of vorn-sim's options, filled before main by the files of what they set.
#include "sim/SimOptions.h"

#include <algorithm>
#include <tuple>

namespace vorn::sim {

namespace {

// Made on first use: a registration may run before this file's own statics are initialised.
std::vector<OptionEntry>& Registered() {
    static std::vector<OptionEntry> options;
    return options;
}

}  // namespace

OptionRegistration::OptionRegistration(const OptionEntry& entry) {
    Registered().push_back(entry);
}

std::vector<OptionEntry> RegisteredOptions() {
    std::vector<OptionEntry> options = Registered();
    std::sort(options.begin(), options.end(), [](const OptionEntry& a, const OptionEntry& b) {
        return std::tie(a.section, a.name) < std::tie(b.section, b.name);
    });
    return options;
}

}  // namespace vorn::sim
