// A board on a pseudo-terminal whose every answer the test scripts: how late, or not at all.
#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <thread>

#include "tests/support/PtyPeer.h"

namespace vorn::test {

// How the board answers the n-th command it reads (counted from 1).
struct Answer {
    std::chrono::milliseconds delay{0};  // the board is busy meanwhile and reads nothing
    bool silent = false;                 // no reply at all
    // After the reply (or in its place), one byte every few milliseconds for this long.
    std::chrono::milliseconds chatter{0};
};

using Script = std::function<Answer(int number, std::uint8_t code)>;

// Answers the identification once the program has opened the line, then each command in turn,
// one at a time, as a board's single loop does. A read is answered with its argument as the data
// byte, so that the byte a program takes says whose reply it was; a write of an odd byte is not
// acknowledged; every other command gets its success code.
class ScriptedBoard {
  public:
    explicit ScriptedBoard(Script script);
    ~ScriptedBoard() = default;  // stops and joins the board before the line goes
    ScriptedBoard(const ScriptedBoard&) = delete;
    ScriptedBoard& operator=(const ScriptedBoard&) = delete;

    const std::string& SlavePath() const { return m_line.SlavePath(); }

  private:
    void Serve(const std::stop_token& stop);

    PtyPeer m_line;
    Script m_script;
    std::jthread m_thread;  // last: stopped before the members it uses go
};

}  // namespace vorn::test
