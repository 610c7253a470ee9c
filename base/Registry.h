// The list a kind of entry (a command, a device kind, an option) registers into from the file
// that defines it, before main.
#pragma once

#include <vector>

namespace vorn::base {

// Made on first use: a registration may run before the statics of the file that reads the list
// are initialised. One list for each Entry type.
template <class Entry>
std::vector<Entry>& Registered() {
    static std::vector<Entry> entries;
    return entries;
}

}  // namespace vorn::base
