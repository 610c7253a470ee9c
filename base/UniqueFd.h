// Sole owner of a POSIX file descriptor: closes it exactly once, when the owner goes.
#pragma once

#include <unistd.h>

#include <utility>

namespace vorn::base {

class UniqueFd {
  public:
    UniqueFd() = default;
    // Takes ownership of fd; -1 (or any negative value) owns nothing.
    explicit UniqueFd(int fd) : m_fd(fd) {}
    ~UniqueFd() { Reset(); }

    UniqueFd(UniqueFd&& other) noexcept : m_fd(other.Release()) {}
    UniqueFd& operator=(UniqueFd&& other) noexcept {
        if (this != &other) {
            Reset(other.Release());
        }
        return *this;
    }
    UniqueFd(const UniqueFd&) = delete;
    UniqueFd& operator=(const UniqueFd&) = delete;

    int Get() const { return m_fd; }
    bool IsValid() const { return m_fd >= 0; }
    explicit operator bool() const { return IsValid(); }

    // Closes the descriptor held now, then owns fd.
    void Reset(int fd = -1) {
        const int old = std::exchange(m_fd, fd);
        if (old >= 0 && old != fd) {
            // Linux frees the descriptor even when close reports an error: never retry.
            ::close(old);
        }
    }
    // Gives the descriptor up without closing it.
    [[nodiscard]] int Release() { return std::exchange(m_fd, -1); }

  private:
    int m_fd = -1;
};

}  // namespace vorn::base
