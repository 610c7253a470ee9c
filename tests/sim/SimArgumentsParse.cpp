#include "tests/sim/SimArgumentsParse.h"

#include "sim/DeviceKinds.h"
#include "sim/Eeprom.h"
#include "sim/TemperatureSensor.h"

namespace vorn::sim::test {

std::variant<SimArguments, ParseError> Parse(const std::vector<std::string>& args) {
    std::vector<const char*> argv{"vorn-sim"};
    for (const auto& arg : args) {
        argv.push_back(arg.c_str());
    }
    return ParseSimArguments(static_cast<int>(argv.size()), argv.data());
}

std::string ExpectedPlacement(std::string_view option) {
    const std::vector<DeviceKindEntry> kinds = DeviceKinds();
    std::string text = std::string(option) + ": expected ";
    for (std::size_t i = 0; i < kinds.size(); ++i) {
        text += i == 0 ? "" : i + 1 == kinds.size() ? " or " : ", ";
        text += std::string(kinds[i].word) + "@ADDR";
    }
    return text;
}

std::chrono::microseconds WriteCycle(const SimConfig& config) {
    return config.kindSettings.Of<EepromSettings>().writeCycle;
}

double Temperature(const SimConfig& config) {
    return config.kindSettings.Of<TemperatureSensorSettings>().temperature;
}

}  // namespace vorn::sim::test
