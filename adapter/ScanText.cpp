// The found list in the status line's words.
#include "adapter/ScanText.h"

namespace vorn {

std::string FoundAddressesText(std::span<const std::uint8_t> found) {
    if (found.empty()) {
        return kNoAddressesFound;
    }
    static constexpr char kDigits[] = "0123456789abcdef";
    std::string text = kFoundAddressesPrefix;
    for (const std::uint8_t address : found) {
        text += kDigits[address >> 4];
        text += kDigits[address & 0x0F];
        text += "h ";
    }
    return text;
}

}  // namespace vorn
