// One list of the sessions' terminals for each search.
#include "serial/CommSearch.h"

#include <optional>

#include "serial/SessionTerminals.h"

namespace vorn {
namespace {

// Keeps one scan of the terminals for as long as a search scope is alive; with none alive, each
// call scans afresh.
int g_searchDepth = 0;
std::optional<platform::ControllingTerminals> g_searchTerminals;
platform::ControllingTerminals g_lastTerminals;

}  // namespace

CommSearchScope::CommSearchScope() {
    ++g_searchDepth;
}

CommSearchScope::~CommSearchScope() {
    // With two nested scopes the count goes 2, 1, 0, and the list is dropped only at 0.
    if (--g_searchDepth == 0) {
        g_searchTerminals.reset();
    }
}

const platform::ControllingTerminals& SessionTerminalsForOpen() {
    if (g_searchDepth == 0) {
        g_lastTerminals = platform::ScanControllingTerminals();
        return g_lastTerminals;
    }
    if (!g_searchTerminals) {
        g_searchTerminals = platform::ScanControllingTerminals();
    }
    return *g_searchTerminals;
}

}  // namespace vorn
