// A crowd of idle processes, as a busy desktop or build host has: each shows up in /proc with
// its own stat file. They share the benchmark's memory, so a few thousand cost almost nothing,
// and they are killed and reaped when the crowd goes.
#pragma once

#include <sched.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstddef>
#include <vector>

namespace vorn::bench {

class ProcessCrowd {
  public:
    explicit ProcessCrowd(std::size_t count) {
        if (count == 0) {
            return;
        }
        m_stacks = ::mmap(nullptr, count * kStackSize, PROT_READ | PROT_WRITE,
                          MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
        if (m_stacks == MAP_FAILED) {
            m_stacks = nullptr;
            return;
        }
        m_count = count;
        m_pids.reserve(count);
        for (std::size_t i = 0; i < count; ++i) {
            char* top = static_cast<char*>(m_stacks) + (i + 1) * kStackSize;
            const int pid = ::clone(Idle, top, CLONE_VM | SIGCHLD, nullptr);
            if (pid < 0) {
                break;
            }
            m_pids.push_back(pid);
        }
    }
    ~ProcessCrowd() {
        for (const int pid : m_pids) {
            ::kill(pid, SIGKILL);
        }
        for (const int pid : m_pids) {
            ::waitpid(pid, nullptr, 0);
        }
        if (m_stacks != nullptr) {
            ::munmap(m_stacks, m_count * kStackSize);
        }
    }
    ProcessCrowd(const ProcessCrowd&) = delete;
    ProcessCrowd& operator=(const ProcessCrowd&) = delete;

    std::size_t Size() const { return m_pids.size(); }

  private:
    static constexpr std::size_t kStackSize = 16 * 1024;

    // Shares the parent's memory: it touches nothing and only waits to be killed.
    static int Idle(void*) {
        for (;;) {
            ::pause();
        }
    }

    void* m_stacks = nullptr;
    std::size_t m_count = 0;
    std::vector<int> m_pids;
};

}  // namespace vorn::bench
