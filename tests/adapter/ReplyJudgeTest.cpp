// Judging replies by their status byte, over the command left where no reply byte came.
#include "adapter/ReplyJudge.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/CaseName.h"

namespace vorn {
namespace {

using vorn::test::PrintTo;

struct ReplyCase {
    const char* name;
    std::uint8_t command;
    std::uint8_t argument;
    std::vector<std::uint8_t> arrived;
    bool succeeded;
    std::uint8_t first;  // buffer[0] afterwards: the byte ReadByte hands out
};

const ReplyCase kCases[] = {
    {"StartAnswered", 0xA0, 0x00, {0xB0}, true, 0xB0},
    {"StartWrongStatus", 0xA0, 0x00, {0xB1}, false, 0xB1},
    {"StartSilent", 0xA0, 0x00, {}, false, 0xA0},  // no reply: the command still stands
    {"WriteAnswered", 0xA1, 0xFF, {0xB1}, true, 0xB1},
    {"WriteSilentWithASuccessCodeAsArgument", 0xA1, 0xB1, {}, false, 0xA1},  // never status
    {"ReadAnswered", 0xA2, 0x01, {0x5A, 0xB2}, true, 0x5A},
    {"ReadInTheWrongOrder", 0xA2, 0x01, {0xB2, 0x5A}, false, 0xB2},
    {"ReadCutShort", 0xA2, 0x00, {0x5A}, false, 0x5A},  // the flag stays as status
    {"ReadSilent", 0xA2, 0x01, {}, false, 0xA2},
    {"ReadOfASuccessCode", 0xA2, 0x00, {0xB2, 0xB2}, true, 0xB2},
    {"ReadEchoed", 0xA2, 0x01, {0xA2, 0x01}, false, 0xA2},
    {"StopAnswered", 0xA3, 0x00, {0xB3}, true, 0xB3},
    {"ResetAnswered", 0xA4, 0x00, {0xB4}, true, 0xB4},
    {"ResetWithAnotherCommandsCode", 0xA4, 0x00, {0xB3}, false, 0xB3},
    {"BytesPastTheReplyAreNotLookedAt", 0xA3, 0x00, {0xB3, 0x00}, true, 0xB3},
};

class ReplyJudge : public testing::TestWithParam<ReplyCase> {};

TEST_P(ReplyJudge, OnlyTheStatusPositionDecides) {
    const ReplyCase& c = GetParam();
    const Judgement judgement = JudgeReply(c.command, c.argument, c.arrived);
    EXPECT_EQ(judgement.succeeded, c.succeeded);
    EXPECT_EQ(judgement.buffer[0], c.first);
}

INSTANTIATE_TEST_SUITE_P(Replies, ReplyJudge, testing::ValuesIn(kCases), test::CaseName());

}  // namespace
}  // namespace vorn
