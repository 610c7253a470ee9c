// The descriptor owner: each descriptor is closed once, by its last owner, and never twice.
#include "base/UniqueFd.h"

#include <fcntl.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>

namespace vorn::base {
namespace {

bool IsOpen(int fd) {
    return fcntl(fd, F_GETFD) != -1 || errno != EBADF;
}

// Both ends of a fresh pipe; each test closes or hands on what it was given.
struct Pipe {
    int read = -1;
    int write = -1;
    Pipe() {
        int fds[2];
        EXPECT_EQ(pipe2(fds, O_CLOEXEC), 0);
        read = fds[0];
        write = fds[1];
    }
};

TEST(UniqueFdTest, ClosesWhenItsOwnerEnds) {
    const Pipe p;
    {
        const UniqueFd owner(p.read);
        EXPECT_TRUE(IsOpen(p.read));
    }
    EXPECT_FALSE(IsOpen(p.read));
    close(p.write);
}

TEST(UniqueFdTest, ResetClosesTheOldDescriptorAndKeepsTheNew) {
    const Pipe p;
    UniqueFd owner(p.read);
    owner.Reset(p.write);
    EXPECT_FALSE(IsOpen(p.read));
    EXPECT_TRUE(IsOpen(p.write));
    owner.Reset(p.write);  // the same descriptor again: nothing to close
    EXPECT_TRUE(IsOpen(p.write));
    owner.Reset();
    EXPECT_FALSE(IsOpen(p.write));
    EXPECT_FALSE(owner.IsValid());
}

TEST(UniqueFdTest, MovingHandsOwnershipOnWithoutClosing) {
    const Pipe p;
    UniqueFd kept(p.write);
    {
        UniqueFd first(p.read);
        UniqueFd second(std::move(first));
        EXPECT_FALSE(first.IsValid());
        kept = std::move(second);  // kept's own descriptor goes
        EXPECT_FALSE(IsOpen(p.write));
    }  // the moved-from owners end here and close nothing
    EXPECT_EQ(kept.Get(), p.read);
    EXPECT_TRUE(IsOpen(p.read));
    UniqueFd& same = kept;
    kept = std::move(same);  // moving onto itself keeps the descriptor
    EXPECT_TRUE(IsOpen(p.read));
}

TEST(UniqueFdTest, ReleaseGivesTheDescriptorUpOpen) {
    const Pipe p;
    int released = -1;
    {
        UniqueFd owner(p.read);
        released = owner.Release();
        EXPECT_FALSE(owner);
    }
    EXPECT_EQ(released, p.read);
    EXPECT_TRUE(IsOpen(p.read));
    close(p.read);
    close(p.write);
}

}  // namespace
}  // namespace vorn::base
