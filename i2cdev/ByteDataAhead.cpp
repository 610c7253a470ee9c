// Read byte data ahead of its replies, its failures named as the two messages name them.
#include "i2cdev/ByteDataAhead.h"

#include <cstddef>
#include <optional>

#include "transaction/StepFailure.h"

namespace vorn::i2cdev {
namespace {

using transaction::Step;
using transaction::StepKind;

// A step of the read byte data as the message transfer has it: the message it is part of (0 for
// the stop after both), and its name there.
struct MessageStep {
    std::size_t message = 0;
    Step step;
};

MessageStep AsMessageStep(const Step& step) {
    switch (step.kind) {
        case StepKind::Start:
            return {1, step};
        case StepKind::AddressByte:
            return {(step.byte & 1U) != 0 ? 2U : 1U, step};
        case StepKind::Register:
            return {1, {.kind = StepKind::MessageWrite, .byte = step.byte, .index = 0, .count = 1}};
        case StepKind::RepeatedStart:
            return {2, step};
        case StepKind::Read:
            return {2, {.kind = StepKind::MessageRead, .index = 0, .count = 1}};
        default:
            return {0, step};
    }
}

}  // namespace

Transfer ReadByteDataAhead(CBusAdapter& adapter, std::uint16_t address, std::uint8_t reg,
                           std::uint8_t& byte, const transaction::InterruptCheck& interrupted) {
    transaction::BusTransaction bus(adapter, interrupted);
    // Nothing is opened for a next call: the program's next ioctl may be anything.
    transaction::OpenedAhead none;
    if (bus.ReadByteData({.value = address}, reg, byte, none, false)) {
        return {2, {}};
    }
    const std::optional<Step>& cut = bus.CutShort();
    const MessageStep at = AsMessageStep(cut ? *cut : bus.Failure().step);
    transaction::StepFailure failure = bus.Failure();
    failure.step = at.step;
    Transfer outcome = EndedEarly(bus, MessageWhere(at.message), failure,
                                  cut ? std::optional(at.step) : std::nullopt);
    bus.Release();
    return outcome;
}

}  // namespace vorn::i2cdev
