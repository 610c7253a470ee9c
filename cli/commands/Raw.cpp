// Lines such as "start: ok", "write a2: not acknowledged (status 0xe1)", "read-ack: 5a".
#include "cli/commands/Raw.h"
#include "cli/commands/Commands.h"

#include <cstdint>
#include <string>

#include "cli/BusSteps.h"
#include "cli/ExchangeTrace.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/JsonReport.h"
#include "transaction/ReleaseState.h"

namespace vorn::cli {
namespace {

std::string OpName(const RawOp& op) {
    switch (op.kind) {
        case RawOpKind::Start:
            return "start";
        case RawOpKind::Stop:
            return "stop";
        case RawOpKind::Reset:
            return "reset";
        case RawOpKind::Write:
            return "write " + HexByte(op.byte);
        case RawOpKind::ReadAck:
            return "read-ack";
        case RawOpKind::ReadNack:
            return "read-nack";
    }
    return "?";
}

// Runs one operation; on success a read leaves its byte in byte.
bool Perform(CBusAdapter& bus, const RawOp& op, std::uint8_t& byte) {
    switch (op.kind) {
        case RawOpKind::Start:
            return bus.SendStart();
        case RawOpKind::Stop:
            return bus.SendStop();
        case RawOpKind::Reset:
            return bus.ResetBus();
        case RawOpKind::Write:
            return bus.WriteByte(op.byte);
        case RawOpKind::ReadAck:
            return bus.ReadByte(byte, protocol::kAck);
        case RawOpKind::ReadNack:
            return bus.ReadByte(byte, protocol::kNack);
    }
    return false;
}

bool IsRead(const RawOp& op) {
    return op.kind == RawOpKind::ReadAck || op.kind == RawOpKind::ReadNack;
}

// Tells state what the operation left on the bus. The byte written right after a start is an
// address: with its read bit, the device that acknowledged it starts sending; with its write
// bit, a write message begins.
void After(transaction::ReleaseState& state, const RawOp& op, bool succeeded, bool addressNext) {
    switch (op.kind) {
        case RawOpKind::Start:
            state.Started();
            return;
        case RawOpKind::Stop:
        case RawOpKind::Reset:
            state.Stopped();
            return;
        case RawOpKind::Write:
            if (addressNext) {
                state.Addressed((op.byte & 1) != 0, succeeded);
            } else {
                state.Wrote();
            }
            return;
        case RawOpKind::ReadAck:
        case RawOpKind::ReadNack:
            state.Read(op.kind == RawOpKind::ReadAck);
            return;
    }
}

// The stop owed by a run that ended early, after one byte read without acknowledge where a
// device was left sending.
void Release(const CommandContext& context, transaction::ReleaseState& state) {
    if (!state.Release(context.bus, context.exchanged)) {
        ErrorLine(context) << "raw: stop (to release the bus): "
                           << DescribeFailure(context.bus.LastExchange()) << '\n';
    }
}

void AddJsonStep(const CommandContext& context, const RawOp& op, bool succeeded,
                 std::uint8_t byte) {
    if (context.json == nullptr) {
        return;
    }
    context.json->Result()["steps"].push_back(
        {{"operation", OpName(op)},
         {"ok", succeeded},
         {"byte", succeeded && IsRead(op) ? nlohmann::json(byte) : nullptr}});
}

}  // namespace

// Carries out every operation whatever became of the ones before, like the dialog's buttons,
// until a signal, lost output or the vanished device ends the run; a start not yet followed by
// a stop then gets one, so that the bus is released. Exit 1 when any failed.
int Run(const CommandContext& context, const RawRequest& request) {
    const std::vector<RawOp>& ops = request.ops;
    std::size_t failures = 0;
    std::size_t done = 0;
    transaction::ReleaseState state;
    bool addressNext = false;  // the next write follows a start
    if (context.json != nullptr) {
        context.json->Result()["steps"] = nlohmann::json::array();
    }
    bool cut = false;  // a second signal ended a write message part-way
    for (const RawOp& op : ops) {
        if (const int requests = EndRequests(context); requests > 0) {
            // The message's own bytes and the stop that ends it go out; a second signal, or
            // anything else, ends the run here.
            const bool finishing = state.InWriteMessage() && !DeviceGone(context) &&
                                   (op.kind == RawOpKind::Write || op.kind == RawOpKind::Stop);
            if (!finishing || requests >= transaction::kEndNow) {
                cut = state.InWriteMessage() && requests >= transaction::kEndNow;
                break;
            }
        }
        std::uint8_t byte = 0;
        context.out << OpName(op) << ": ";
        const bool succeeded = Perform(context.bus, op, byte);
        Exchanged(context);
        AddJsonStep(context, op, succeeded, byte);
        ++done;
        After(state, op, succeeded, addressNext);
        addressNext = op.kind == RawOpKind::Start;
        if (!succeeded) {
            ++failures;
            const ExchangeRecord& exchange = context.bus.LastExchange();
            // A written byte answered in full with a bad status is a NACK, worded as the trace
            // and the other commands word it.
            if (op.kind == RawOpKind::Write && transaction::GotCompleteReply(exchange)) {
                context.out << Verdict(exchange) << '\n';
            } else {
                context.out << "failed (" << DescribeFailure(exchange) << ")\n";
            }
            if (DeviceGone(context)) {
                ErrorLine(context)
                    << "raw: stopped after " << done << " of " << ops.size()
                    << " operations: " << DescribeFailure(context.bus.LastExchange()) << '\n';
                return kExitBusFailure;
            }
        } else if (IsRead(op)) {
            context.out << HexByte(byte) << '\n';
        } else {
            context.out << "ok\n";
        }
    }
    // Cut short, or a write message finished after a signal: the signal ends the run.
    if (done < ops.size() || context.pendingSignal() != 0) {
        if (cut) {
            // A stop now would make the device store the part of the message already sent.
            ErrorLine(context) << "raw: second signal: the write message was cut short after "
                               << done << " of " << Counted(ops.size(), "operation")
                               << ", and no stop followed\n";
        } else {
            Release(context, state);
        }
        const int signal = context.pendingSignal();
        return signal != 0 ? kExitSignalBase + signal : kExitBusFailure;
    }
    if (failures > 0) {
        ErrorLine(context) << "raw: " << failures << " of " << Counted(ops.size(), "operation")
                           << " failed\n";
        return kExitBusFailure;
    }
    return kExitOk;
}

ParsedCommand ParseRawRequest(std::span<const std::string> words) {
    return {RawRequest{ParseRawOps(words)}};
}

std::optional<Question> QuestionFor(const RawRequest&) {
    return std::nullopt;
}

std::vector<std::string> WordsOf(const RawRequest& request) {
    std::vector<std::string> words;
    for (const RawOp& op : request.ops) {
        if (op.kind == RawOpKind::Write) {
            words.emplace_back("write");
            words.push_back(HexByte(op.byte));
        } else {
            words.push_back(OpName(op));
        }
    }
    return words;
}

const CommandRegistration<RawRequest> kRegistration{{
    .entry =
        {
            .name = "raw",
            .order = 40,
            .synopsis = "raw OP...",
            .help = R"(the adapter's own operations in the order given, bytes as
they go on the wire (8-bit addresses):
  start, stop, reset, write HH, read-ack, read-nack
every operation is carried out whatever became of the ones
before; one line of outcome each. A run cut short (a signal,
lost output) ends with the stop a start is owed, after one
read-nack where a device was left sending.
  vorn-cli raw start write a0 write 00 start write a1 read-nack stop
)",
            .parse = ParseRawRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
