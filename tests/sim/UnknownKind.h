// A device kind's word that no kind registered, whatever kinds there are.
#pragma once

#include <string>

#include "sim/DeviceKinds.h"

namespace vorn::sim::test {

// Every registered word joined after "no": longer than each of them, so it is none of them.
inline std::string UnknownKind() {
    std::string word = "no";
    for (const DeviceKindEntry& kind : DeviceKinds()) {
        word += "-";
        word += kind.word;
    }
    return word;
}

}  // namespace vorn::sim::test
