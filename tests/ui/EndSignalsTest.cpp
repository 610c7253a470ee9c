// The dialog's end-signal handlers in this process: an inherited ignored signal stays ignored, the
// others are restored afterwards, and errno survives a handler whose pipe is full.
#include <gtest/gtest.h>

#include <cerrno>
#include <csignal>

#include "ui/EndSignals.h"

namespace vorn::ui::test {
namespace {

// The handlers themselves, in this process.
class EndSignalsHandlers : public testing::Test {
  protected:
    void SetUp() override {
        ::sigaction(SIGHUP, nullptr, &m_savedHangUp);
        struct sigaction ignore {};
        ignore.sa_handler = SIG_IGN;
        ::sigaction(SIGHUP, &ignore, nullptr);  // as nohup hands it on
    }
    void TearDown() override { ::sigaction(SIGHUP, &m_savedHangUp, nullptr); }

    static void* Handler(int signal) {
        struct sigaction current {};
        ::sigaction(signal, nullptr, &current);
        return reinterpret_cast<void*>(current.sa_handler);
    }

    struct sigaction m_savedHangUp {};
};

TEST_F(EndSignalsHandlers, AnInheritedIgnoredSignalStaysIgnoredAndTheRestAreRestored) {
    void* const before = Handler(SIGTERM);
    {
        const EndSignals endSignals;
        EXPECT_EQ(Handler(SIGHUP), reinterpret_cast<void*>(SIG_IGN));
        EXPECT_NE(Handler(SIGTERM), before);
        EXPECT_NE(Handler(SIGINT), reinterpret_cast<void*>(SIG_DFL));
        EXPECT_FALSE(endSignals.Caught());
    }
    EXPECT_EQ(Handler(SIGTERM), before);
}

TEST_F(EndSignalsHandlers, TheHandlerKeepsErrnoEvenWhenItsPipeIsFull) {
    const EndSignals endSignals;
    // Nobody reads the pipe: once it is full, the handler's write fails with EAGAIN.
    constexpr int kMoreThanAPipeHolds = 70000;
    for (int i = 0; i < kMoreThanAPipeHolds; ++i) {
        errno = EDOM;
        std::raise(SIGTERM);
        ASSERT_EQ(errno, EDOM) << "after " << i << " signals";
    }
    EXPECT_TRUE(endSignals.Caught());
}

}  // namespace
}  // namespace vorn::ui::test
