// dump: registers FIRST..LAST in the i2cdump grid, one transaction each or one sequential read.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/CommandWords.h"
#include "cli/DumpGrid.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/NumberParse.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"
#include "transaction/RegisterOps.h"

namespace vorn::cli {
namespace {

std::string DumpPlan(const DumpRequest& request) {
    std::string plan = "I will probe " + Chip(request.device) + ", mode byte";
    if (request.first != 0 || request.last != kLastRegister) {
        plan += ", registers " + CHexByte(request.first) + " to " + CHexByte(request.last);
    }
    return plan + (request.sequential ? ", in one sequential read." : ".");
}

constexpr char kCommand[] = "dump";

std::size_t RowOf(std::size_t reg) {
    return reg - reg % kDumpColumns;
}

void PrintRows(const CommandContext& context, const DumpCells& cells, const DumpRequest& request,
               std::size_t fromRow, std::size_t toRow) {
    for (std::size_t row = fromRow; row <= toRow; row += kDumpColumns) {
        context.out << DumpRow(cells, row, request.first, request.last);
    }
}

// One write of FIRST, then every register read in a row: the EEPROM's sequential read.
int DumpSequential(const CommandContext& context, const DumpRequest& request) {
    auto bus = NewTransaction(context);
    std::vector<std::uint8_t> bytes;
    const std::size_t count = static_cast<std::size_t>(request.last - request.first) + 1;
    const bool done = transaction::ReadRegister(bus, request.device, request.first, count, bytes);
    if (!done && bus.WasInterrupted()) {
        return Abandon(context, bus, kCommand);
    }
    DumpCells cells{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        cells[request.first + i] = bytes[i];
    }
    context.out << DumpHeader();
    PrintRows(context, cells, request, RowOf(request.first), RowOf(request.last));
    return done ? kExitOk : Abandon(context, bus, kCommand, "sequential read");
}

// Every register a read-byte transaction of its own; a row goes out as soon as it is read.
int DumpEach(const CommandContext& context, const DumpRequest& request) {
    DumpCells cells{};
    std::size_t failed = 0;
    std::string firstFailure;
    context.out << DumpHeader();
    for (std::size_t row = RowOf(request.first); row <= request.last; row += kDumpColumns) {
        for (std::size_t reg = std::max<std::size_t>(row, request.first);
             reg < row + kDumpColumns && reg <= request.last; ++reg) {
            auto bus = NewTransaction(context);
            std::vector<std::uint8_t> bytes;
            const auto regByte = static_cast<std::uint8_t>(reg);
            if (transaction::ReadRegister(bus, request.device, regByte, 1, bytes)) {
                cells[reg] = bytes.front();
                continue;
            }
            if (bus.WasInterrupted()) {
                return Abandon(context, bus, kCommand);
            }
            if (failed++ == 0) {
                firstFailure =
                    "register " + CHexByte(regByte) + ": " + DescribeStepFailure(bus.Failure());
            }
            bus.Release();
        }
        PrintRows(context, cells, request, row, row);
        context.out.flush();
    }
    if (failed > 0) {
        const std::size_t count = static_cast<std::size_t>(request.last - request.first) + 1;
        ErrorLine(context) << kCommand << ": " << failed << " of " << count
                           << " registers failed (marked XX; first " << firstFailure << ")\n";
        return kExitBusFailure;
    }
    return kExitOk;
}

}  // namespace

// Prints the i2cdump grid; exit 1 when any register failed (XX).
int Run(const CommandContext& context, const DumpRequest& request) {
    return request.sequential ? DumpSequential(context, request) : DumpEach(context, request);
}

namespace {

DumpRequest ParseDump(const CommandWords& words) {
    CheckCount("dump", words, 1, 3, "dump ADDR [FIRST LAST]");
    if (words.operands.size() == 2) {
        throw UsageError("dump: FIRST needs LAST (dump ADDR [FIRST LAST])");
    }
    DumpRequest request;
    request.device = ParseAddressOperand("dump", words);
    request.sequential = words.Has('s');
    if (words.operands.size() == 3) {
        request.first = ParseRegister("dump", "FIRST", words.operands[1]);
        request.last = ParseRegister("dump", "LAST", words.operands[2]);
        if (request.first > request.last) {
            throw UsageError("dump: FIRST " + CHexByte(request.first) + " is after LAST " +
                             CHexByte(request.last));
        }
    }
    return request;
}

}  // namespace

extern const CommandEntry kDumpEntry{
    .name = "dump",
    .synopsis = "dump [-y] [-a] [-s] [--ten-bit] ADDR [FIRST LAST]",
    .help = R"(the registers FIRST..LAST (default 0x00..0xff) in i2cdump's
grid with the text column; cells outside the range are blank,
XX marks a register whose read failed (exit 1). Each register
is read in a transaction of its own, as get does; -s reads
them in one: start, address+W, FIRST, repeated start,
address+R, read with ACK up to LAST, NACK on LAST, stop (the
eeprom's sequential read).
  vorn-cli dump -y -s 0x50           (eeprom: all 256 bytes)
  vorn-cli dump -y 0x68 0x00 0x3f    (rtc: time, control, RAM)
)",
    .parse = ParseDumpRequest,
};

ParsedCommand ParseDumpRequest(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords("dump", words, kDumpFlags);
    return {ParseDump(split), split.Has('y')};
}

std::optional<Question> QuestionFor(const DumpRequest& request) {
    return Question{DumpPlan(request), false};
}

std::vector<std::string> WordsOf(const DumpRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    if (request.sequential) {
        words.emplace_back("-s");
    }
    words.push_back(CHexNumber(request.device.value));
    words.push_back(CHexByte(request.first));
    words.push_back(CHexByte(request.last));
    return words;
}

}  // namespace vorn::cli
