// What the hostile-host tests look at in a process: a scratch folder, a bounded wait, and the
// descriptors a child holds.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace vorn::faults {

// A scratch folder of the test's own, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path operator/(const std::string& name) const { return m_path / name; }

  private:
    std::filesystem::path m_path;
};

// Polls condition until it holds (true) or the limit has passed (false).
bool WaitUntil(const std::function<bool()>& condition, std::chrono::milliseconds limit);

// What the process's descriptor fd points at, "(closed)" when it has none.
std::string FdTarget(pid_t pid, int fd);

// The descriptors of a child, not closed on exec and above 2, that it did not get from this
// process (ctest's and make's go on down): "fd -> target" each.
std::vector<std::string> OwnInheritableDescriptors(pid_t child);

// The program as exec'd from a shell that closed its standard streams first.
std::vector<std::string> WithStreamsClosed(std::vector<std::string> argv);

}  // namespace vorn::faults
