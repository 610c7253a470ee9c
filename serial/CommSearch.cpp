// One list of the sessions' terminals for each search.
#include "serial/CommSearch.h"

#include <optional>

#include "serial/SessionTerminals.h"

namespace vorn {
namespace {

// Per thread: a search runs on one thread, and port objects searched for on two threads at once
// keep their lists apart.
thread_local int t_searchDepth = 0;
thread_local std::optional<platform::ControllingTerminals> t_searchTerminals;
thread_local platform::ControllingTerminals t_lastTerminals;

}  // namespace

CommSearchScope::CommSearchScope() {
    ++t_searchDepth;
}

CommSearchScope::~CommSearchScope() {
    if (--t_searchDepth == 0) {
        t_searchTerminals.reset();
    }
}

const platform::ControllingTerminals& SessionTerminalsForOpen() {
    if (t_searchDepth == 0) {
        t_lastTerminals = platform::ScanControllingTerminals();
        return t_lastTerminals;
    }
    if (!t_searchTerminals) {
        t_searchTerminals = platform::ScanControllingTerminals();
    }
    return *t_searchTerminals;
}

}  // namespace vorn
