// scan: which addresses of the bus answer.
#pragma once

#include <cstdint>

#include "cli/DeviceAddress.h"

namespace vorn::cli {

// How scan asks an address whether a device is there.
enum class ScanProbe : std::uint8_t {
    // i2cdetect's default: a read byte where a quick write can corrupt some EEPROMs (0x30..0x37,
    // 0x50..0x5f), a quick write elsewhere.
    Safest,
    QuickWrite,   // -q: start, address+W, stop, as the dialog probes
    ReceiveByte,  // -r: start, address+R and, where acknowledged, one byte read with NACK, stop
};

struct ScanRequest {
    // --list: the dialog's full scan and its status line, whatever the range and probe say.
    bool list = false;
    ScanProbe probe = ScanProbe::Safest;
    unsigned first = kFirstCommonAddress;  // 7-bit addresses; -a: 0x00..0x7f
    unsigned last = kLastCommonAddress;
    bool operator==(const ScanRequest&) const = default;
};

}  // namespace vorn::cli
