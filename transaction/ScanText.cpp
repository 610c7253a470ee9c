// The found list in the status line's words.
#include "transaction/ScanText.h"

#include "base/HexText.h"

namespace vorn::transaction {

std::string FoundAddressesText(std::span<const std::uint8_t> found) {
    if (found.empty()) {
        return kNoAddressesFound;
    }
    std::string text = kFoundAddressesPrefix;
    for (const std::uint8_t address : found) {
        text += base::HexDigits(address, 2) + "h ";
    }
    return text;
}

}  // namespace vorn::transaction
