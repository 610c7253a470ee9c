// Exchanges in a row over a model line with stale, in-time and late bytes: each is judged by
// its own in-time reply alone, because the purge drops whatever waited before the command, and
// after an exchange in doubt the settle drains the line first and bytes behind the reply fail it.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <span>
#include <string>
#include <vector>

#include "adapter/ExchangeSteps.h"
#include "fuzz/ReplyModel.h"

namespace {

void Check(bool holds) {
    if (!holds) {
        std::abort();
    }
}

// The port as the exchange sees it: input that waits, the board's answer once the command is
// out, and the order of the steps.
struct ModelLine {
    std::deque<std::uint8_t> input;
    std::vector<std::uint8_t> answer;  // arrives in time, once the command has been written
    std::vector<std::uint8_t> written;
    std::string steps;

    void Purge() {
        steps += 'P';
        input.clear();
    }
    void Write(std::span<const std::uint8_t> bytes) {
        steps += 'W';
        written.assign(bytes.begin(), bytes.end());
        input.insert(input.end(), answer.begin(), answer.end());
    }
    int Read(int n, std::uint8_t* buffer) {
        steps += 'R';
        const std::size_t count = std::min(static_cast<std::size_t>(n), input.size());
        std::copy_n(input.begin(), count, buffer);
        input.erase(input.begin(), input.begin() + static_cast<std::ptrdiff_t>(count));
        return static_cast<int>(count);
    }
};

// Reads the input front to back; past its end every field is 0.
class Cursor {
  public:
    Cursor(const std::uint8_t* data, std::size_t size) : m_data(data), m_size(size) {}
    bool Done() const { return m_at >= m_size; }
    std::uint8_t Byte() { return m_at < m_size ? m_data[m_at++] : 0; }
    std::vector<std::uint8_t> Bytes(std::size_t count) {
        std::vector<std::uint8_t> bytes;
        while (count-- > 0 && !Done()) {
            bytes.push_back(Byte());
        }
        return bytes;
    }

  private:
    const std::uint8_t* m_data;
    std::size_t m_size;
    std::size_t m_at = 0;
};

constexpr std::uint8_t kStaleMask = 0x0F;  // up to 15 bytes waiting before the command
constexpr unsigned kAnswerShift = 4;
constexpr std::uint8_t kAnswerMask = 0x03;  // up to 3 bytes in time
constexpr unsigned kLateShift = 6;
constexpr std::uint8_t kLateMask = 0x03;  // up to 3 bytes after the read has ended
constexpr std::uint8_t kReadFlagMask = 0x01;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    Cursor cursor(data, size);
    ModelLine line;
    vorn::LineState state;
    while (!cursor.Done()) {
        const std::uint8_t command =
            vorn::fuzz::kModelCommands[cursor.Byte() % vorn::fuzz::kModelCommands.size()];
        std::uint8_t argument = cursor.Byte();
        if (command == vorn::fuzz::kModelRead) {
            argument &= kReadFlagMask;
        }
        const std::uint8_t counts = cursor.Byte();
        const std::vector<std::uint8_t> stale = cursor.Bytes(counts & kStaleMask);
        line.answer = cursor.Bytes((counts >> kAnswerShift) & kAnswerMask);
        const std::vector<std::uint8_t> late = cursor.Bytes((counts >> kLateShift) & kLateMask);

        // Stale input: earlier late replies still wait, and more came before this command.
        line.input.insert(line.input.end(), stale.begin(), stale.end());
        line.steps.clear();
        const bool doubt = state.settleLength > 0;
        const vorn::ExchangeResult got = vorn::RunExchange(line, state, command, argument);
        const vorn::fuzz::ModelJudgement want =
            vorn::fuzz::ModelJudge(command, argument, line.answer);
        const bool full = line.answer.size() >= want.replyLength;
        const bool untrusted = doubt && line.answer.size() > want.replyLength;

        // In doubt: reads until the line is quiet, and one more behind a full reply.
        const std::string exchange = doubt && full ? "PWRR" : "PWR";
        const std::size_t settle = line.steps.size() - exchange.size();
        Check(line.steps.ends_with(exchange));
        Check(doubt ? settle > 0 && line.steps.find_first_not_of('R') == settle : settle == 0);
        Check(got.settled == doubt && got.stale == untrusted);
        Check(line.written == std::vector<std::uint8_t>{command, argument});
        Check(got.received == static_cast<int>(std::min(line.answer.size(), want.replyLength)));
        Check(got.judgement.succeeded == (want.succeeded && !untrusted));
        Check(state.settleLength == (!full || untrusted ? static_cast<int>(want.replyLength) : 0));
        Check(got.judgement.buffer[0] == want.buffer[0] &&
              got.judgement.buffer[1] == want.buffer[1]);
        // With no in-time answer, nothing that waited before can make the command succeed.
        Check(!line.answer.empty() || !got.judgement.succeeded);

        // What the read left and what comes after it wait for the next command's purge.
        line.input.insert(line.input.end(), late.begin(), late.end());
    }
    return 0;
}
