// Judging replies by their status byte, over the command left where no reply byte came.
#include "adapter/ReplyJudge.h"

#include <gtest/gtest.h>

#include <vector>

namespace vorn {
namespace {

struct Case {
    std::uint8_t command;
    std::uint8_t argument;
    std::vector<std::uint8_t> arrived;
    bool succeeded;
    std::uint8_t first;  // buffer[0] afterwards: the byte ReadByte hands out
};

TEST(ReplyJudge, OnlyTheStatusPositionDecides) {
    const Case cases[] = {
        {0xA0, 0x00, {0xB0}, true, 0xB0},
        {0xA0, 0x00, {0xB1}, false, 0xB1},
        {0xA0, 0x00, {}, false, 0xA0},  // no reply: the command still stands
        {0xA1, 0xFF, {0xB1}, true, 0xB1},
        {0xA1, 0xB1, {}, false, 0xA1},  // the argument never counts as status
        {0xA2, 0x01, {0x5A, 0xB2}, true, 0x5A},
        {0xA2, 0x01, {0xB2, 0x5A}, false, 0xB2},  // wrong order
        {0xA2, 0x00, {0x5A}, false, 0x5A},        // cut short: the flag stays as status
        {0xA2, 0x01, {}, false, 0xA2},
        {0xA2, 0x00, {0xB2, 0xB2}, true, 0xB2},
        {0xA2, 0x01, {0xA2, 0x01}, false, 0xA2},  // an echo
        {0xA3, 0x00, {0xB3}, true, 0xB3},
        {0xA4, 0x00, {0xB4}, true, 0xB4},
        {0xA4, 0x00, {0xB3}, false, 0xB3},       // another command's success code
        {0xA3, 0x00, {0xB3, 0x00}, true, 0xB3},  // bytes past the reply are not looked at
    };
    for (const Case& c : cases) {
        const Judgement judgement = JudgeReply(c.command, c.argument, c.arrived);
        EXPECT_EQ(judgement.succeeded, c.succeeded) << std::hex << int(c.command);
        EXPECT_EQ(judgement.buffer[0], c.first) << std::hex << int(c.command);
    }
}

}  // namespace
}  // namespace vorn
