// The registry of vorn-sim's options, filled before main by the files of what they set.
#include "sim/SimOptions.h"

#include <algorithm>
#include <tuple>

#include "base/Registry.h"

namespace vorn::sim {

OptionRegistration::OptionRegistration(const OptionEntry& entry) {
    base::Registered<OptionEntry>().push_back(entry);
}

std::vector<OptionEntry> RegisteredOptions() {
    std::vector<OptionEntry> options = base::Registered<OptionEntry>();
    std::sort(options.begin(), options.end(), [](const OptionEntry& a, const OptionEntry& b) {
        return std::tie(a.section, a.name) < std::tie(b.section, b.name);
    });
    return options;
}

}  // namespace vorn::sim
