// A search over several ports as one unit for the serial layer: the opens within it share one
// look at which terminals other sessions run on.
#pragma once

namespace vorn {

// While one lives, the opens of this thread refuse another session's terminal from a list of
// them taken at the first open, instead of reading every process's stat file again at each.
// Scopes nest; the list is dropped when the outermost ends.
class CommSearchScope {
  public:
    CommSearchScope();
    ~CommSearchScope();
    CommSearchScope(const CommSearchScope&) = delete;
    CommSearchScope& operator=(const CommSearchScope&) = delete;
};

}  // namespace vorn
