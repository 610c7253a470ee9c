// dump: registers FIRST..LAST in i2cdump's grids: bytes (one transaction each, or -s one
// sequential read), words, or i2c blocks of up to 32.
#include <algorithm>
#include <cctype>
#include <string>
#include <vector>

#include "cli/BusNumber.h"
#include "cli/BusSteps.h"
#include "cli/CommandWords.h"
#include "cli/DumpGrid.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/JsonReport.h"
#include "cli/NumberParse.h"
#include "cli/RegisterRequests.h"
#include "cli/UsageError.h"
#include "cli/commands/Commands.h"
#include "transaction/AddressProbe.h"
#include "transaction/RegisterOps.h"
#include "transaction/SmbusOps.h"

namespace vorn::cli {
namespace {

// Turns dump's words into a checked DumpRequest, reads the registers it names and prints them as a
// grid, with the same values in the JSON report when one is kept. Run picks one of three paths:
// DumpSequential for one long read, DumpWordGrid for mode w, DumpBytes for the other modes. The
// two grid paths make their reads through DumpReads, which counts silent reads, keeps the first
// failure and gives the exit status. They rely on the rules ParseDump enforces, such as FIRST not
// after LAST. The registration at the end hands the parser, question, run and canonical words to
// the command registry.
constexpr char kCommand[] = "dump";

// The name used both in the question and in the JSON "mode" field. Byte leaves the switch for the
// return at the end; with no default label a compiler can warn when a new mode lacks a case.
const char* ModeName(DumpMode mode) {
    switch (mode) {
        case DumpMode::Word:
            return "word";
        case DumpMode::Block:
            return "i2c block";
        case DumpMode::Consecutive:
            return "consecutive byte";
        case DumpMode::EvenWord:
            return "word on even registers";
        case DumpMode::Byte:
            break;
    }
    return "byte";
}

// The registers are named only when they are not the full 0x00..0xff. With 0x00 to 0x3f and -s the
// text ends "registers 0x00 to 0x3f, in one sequential read."
std::string DumpPlan(const DumpRequest& request) {
    std::string plan = "I will probe " + Chip(request.device) + ", mode " + ModeName(request.mode) +
                       (request.pec ? " with PEC" : "");
    if (request.first != 0 || request.last != kLastRegister) {
        plan +=
            ", registers " + HexLiteralByte(request.first) + " to " + HexLiteralByte(request.last);
    }
    return plan + (request.sequential ? ", in one sequential read." : ".");
}

// The first register of the grid row that holds reg: 0x13 gives 0x10 with 16 columns, and 0x1b
// gives 0x18 with eight.
std::size_t RowOf(std::size_t reg, std::size_t columns = kDumpColumns) {
    return reg - reg % columns;
}

// Needs first <= last, which ParseDump enforces. The result is a size_t because the full range has
// 256 registers, one more than a byte can hold.
std::size_t Count(const DumpRequest& request) {
    return static_cast<std::size_t>(request.last - request.first) + 1;
}

// fromRow and toRow are both starts of rows, as RowOf gives them, and both are printed. DumpRow
// gets the range as well, so that it can tell cells outside it from registers without a value.
void PrintRows(const CommandContext& context, const DumpCells& cells, const DumpRequest& request,
               std::size_t fromRow, std::size_t toRow) {
    for (std::size_t row = fromRow; row <= toRow; row += kDumpColumns) {
        context.out << DumpRow(cells, row, request.first, request.last);
    }
}

// Only mode w takes its values from words; the other modes use cells, so a caller passes an empty
// array for the one it does not fill.
void FillJson(const CommandContext& context, const DumpRequest& request, const DumpCells& cells,
              const DumpWords& words) {
    if (context.json == nullptr) {
        return;
    }
    nlohmann::json& result = context.json->Result();
    result["mode"] = ModeName(request.mode);
    result["first"] = request.first;
    result["last"] = request.last;
    nlohmann::json registers = nlohmann::json::array();
    // reg is wider than a byte so that the loop ends after LAST 0xff; a byte would wrap to 0 and
    // never pass it.
    for (std::size_t reg = request.first; reg <= request.last; ++reg) {
        // A register that failed or was never read stays null, so the array has one entry for each
        // register of the range.
        nlohmann::json value = nullptr;
        if (request.mode == DumpMode::Word && words[reg]) {
            value = *words[reg];
        } else if (request.mode != DumpMode::Word && cells[reg]) {
            value = *cells[reg];
        }
        registers.push_back({{"register", reg}, {"value", value}});
    }
    result["registers"] = std::move(registers);
}

// One write of FIRST, then every register read in a row: the EEPROM's sequential read.
int DumpSequential(const CommandContext& context, const DumpRequest& request) {
    auto bus = NewTransaction(context);
    std::vector<std::uint8_t> bytes;
    const bool done =
        transaction::ReadRegister(bus, request.device, request.first, Count(request), bytes);
    // An interruption by the user prints no grid. A device that is gone, like an ordinary failure,
    // goes on below, so that the bytes that did arrive are still shown.
    if (!done && bus.WasInterrupted() && !DeviceGone(context)) {
        return Abandon(context, bus, kCommand);
    }
    DumpCells cells{};
    // On a failure bytes holds only those read before the failing step; the cells after them stay
    // empty. The index stays within the grid because at most LAST - FIRST + 1 bytes are asked for.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        cells[request.first + i] = bytes[i];
    }
    FillJson(context, request, cells, {});
    context.out << DumpHeader();
    PrintRows(context, cells, request, RowOf(request.first), RowOf(request.last));
    // The failure is reported after the grid and the JSON values are out, so a partial read still
    // exits with an error.
    return done ? kExitOk : Abandon(context, bus, kCommand, "sequential read");
}

// The reads of a dump one transaction at a time, and the rule that ends it when the adapter
// has stopped answering altogether (as a scan ends).
class DumpReads {
  public:
    // m_counted is a copy of the context whose exchange hook adds up the bytes received, then
    // calls the caller's own hook if there is one. The hook holds this, so a DumpReads must stay
    // where it was built: a copied one would count into the first object.
    explicit DumpReads(const CommandContext& context) : m_context(context), m_counted(context) {
        m_counted.exchanged = [this](const ExchangeRecord& exchange) {
            m_received += exchange.received;
            if (m_context.exchanged) {
                m_context.exchanged(exchange);
            }
        };
    }

    enum class Outcome { Read, Failed, Interrupted };

    // count bytes from reg in one transaction: reg written first, or with consecutive the
    // device sends from wherever it points (a receive byte).
    // more: another register of the dump follows this one.
    Outcome Read(std::size_t reg, std::size_t count, std::vector<std::uint8_t>& bytes,
                 bool more = false) {
        // Counted afresh for each read, so that the check for silence below looks at this
        // transaction alone.
        m_received = 0;
        auto bus = NewTransaction(m_counted);
        const auto regByte = static_cast<std::uint8_t>(reg);
        transaction::SmbusCheck check;
        if (ReadOne(bus, regByte, count, more, bytes, check)) {
            // One good read ends a run of silent ones; only silence in a row makes the dump give
            // up.
            m_silentInARow = 0;
            return Outcome::Read;
        }
        // Looked at before the failure is counted: an interrupted read is not a failed register.
        // The caller takes the exit status from Status() and decides whether a grid is still to be
        // finished.
        if (bus.WasInterrupted()) {
            m_status = Abandon(m_context, bus, kCommand);
            return Outcome::Interrupted;
        }
        // Only the first failure is put into words, for Finish's summary. A failed SMBus check
        // explains more than a bus step, so it goes first where there is one. The text is made
        // before Release, while bus still tells which step failed.
        if (m_failed++ == 0) {
            m_firstFailure = "register " + HexLiteralByte(regByte) + ": " +
                             (check.kind != transaction::SmbusCheck::Kind::None
                                  ? DescribeCheck(check)
                                  : DescribeStepFailure(bus.Failure()));
        }
        bus.Release();
        // Evaluated after Release, so a byte received while releasing the bus counts as a sign of
        // life too. A failure with at least one byte received sets the run back to 0: the adapter
        // still answers, even if the device does not.
        m_silentInARow = m_received == 0 ? m_silentInARow + 1 : 0;
        if (AdapterStopped() && !m_stoppedAfter) {
            // The first register that no read was tried for: when the read of 0x20 with count 1 is
            // the one that gives up, this is 0x21.
            m_stoppedAfter = reg + count;
        }
        return Outcome::Failed;
    }

    // An opening the last read sent ahead for a read that was not made.
    void Close() {
        auto bus = NewTransaction(m_counted);
        bus.CloseOpening(m_opened);
    }

    // To be called before the first Read, which takes the address, PEC and the choice of receive
    // bytes from here.
    void SetDevice(const DumpRequest& request) {
        m_device = request.device;
        m_pec = request.pec;
        m_consecutive = request.mode == DumpMode::Consecutive;
    }
    bool AdapterStopped() const { return m_silentInARow >= transaction::kSilentProbesToGiveUp; }
    int Status() const { return m_status; }

    // The summary on standard error; the exit status.
    int Finish(const DumpRequest& request, std::size_t failedRegisters) const {
        // When the read that gave up was the last of the dump, nothing was left unread and the
        // line is dropped. After LAST 0xff the value is 256, which the cast to a byte would show
        // as 0x00.
        if (m_stoppedAfter && *m_stoppedAfter <= request.last) {
            ErrorLine(m_context) << kCommand << ": the adapter stopped answering ("
                                 << transaction::kSilentProbesToGiveUp
                                 << " reads in a row without a byte back): registers from "
                                 << HexLiteralByte(static_cast<std::uint8_t>(*m_stoppedAfter))
                                 << " on were not read\n";
        }
        // The count comes from the caller and includes the registers skipped after the adapter
        // stopped, so the summary agrees with the cells left without a value.
        if (failedRegisters == 0) {
            return kExitOk;
        }
        ErrorLine(m_context) << kCommand << ": " << failedRegisters << " of "
                             << Counted(Count(request), "register") << " failed (marked XX; first "
                             << m_firstFailure << ")\n";
        return kExitBusFailure;
    }

  private:
    // A read byte data sends its next one's start and address behind its own read.
    bool ReadOne(transaction::BusTransaction& bus, std::uint8_t reg, std::size_t count,
                 bool more, std::vector<std::uint8_t>& bytes, transaction::SmbusCheck& check) {
        // Only a single byte with a register number and no PEC can use the read that opens the
        // next one ahead. This also takes in a block dump's last piece when it is one register
        // long: 0x00..0x20 is a block of 32, then one byte read.
        if (m_consecutive || count != 1 || m_pec) {
            const auto command = m_consecutive ? std::nullopt : std::optional(reg);
            return transaction::ReadSmbus(bus, m_device, command, count, {.pec = m_pec}, bytes,
                                          check);
        }
        // This path has no SMBus check, so check is cleared and Read describes the failed bus step
        // instead.
        check = {};
        std::uint8_t byte = 0;
        const bool done = bus.ReadByteData(m_device, reg, byte, m_opened, more);
        // One byte on success and none on failure, so that bytes never holds a value that was not
        // read.
        bytes.assign(done ? 1 : 0, byte);
        return done;
    }

    const CommandContext& m_context;
    // The context the reads run with; messages and Abandon use m_context.
    CommandContext m_counted;
    // Kept here rather than in Read because each Read makes its own transaction: the opening sent
    // by one is used up by the next, or by Close.
    transaction::OpenedAhead m_opened;
    DeviceAddress m_device;
    bool m_pec = false;
    bool m_consecutive = false;
    int m_received = 0;
    int m_silentInARow = 0;
    std::size_t m_failed = 0;
    // A size_t, not a byte, since the register after 0xff is 256.
    std::optional<std::size_t> m_stoppedAfter;
    std::string m_firstFailure;
    int m_status = kExitOk;
};

// c: FIRST alone (a send byte), so that the device's pointer stands there for the reads.
bool WriteFirst(const CommandContext& context, const DumpRequest& request, int& status) {
    // status is written only on failure; the caller then returns it before any grid is printed.
    auto bus = NewTransaction(context);
    const std::uint8_t first[] = {request.first};
    if (transaction::WriteSmbus(bus, request.device, std::nullopt, first, {.pec = request.pec})) {
        return true;
    }
    status = Abandon(context, bus, kCommand, "write of FIRST");
    return false;
}

// How many registers one transaction of the mode reads.
std::size_t RegistersPerRead(DumpMode mode) {
    // Word falls under 1 as well, though its grid steps through the registers itself.
    switch (mode) {
        case DumpMode::Block:
            return kMaxBlockLength;
        case DumpMode::EvenWord:
            return transaction::kWordBytes;
        case DumpMode::Byte:
        case DumpMode::Word:
        case DumpMode::Consecutive:
            break;
    }
    return 1;
}

// Bytes: a read-byte transaction per register (b), a block read of up to 32 (i), a receive byte
// each (c), or a word read at each even register (W); a row goes out as soon as it is read.
// Once the serial device is gone the rows not yet read are shown as failed.
int DumpBytes(const CommandContext& context, const DumpRequest& request) {
    if (int status = kExitOk;
        request.mode == DumpMode::Consecutive && !WriteFirst(context, request, status)) {
        return status;
    }
    DumpReads reads(context);
    reads.SetDevice(request);
    DumpCells cells{};
    std::size_t failed = 0;
    const std::size_t unit = RegistersPerRead(request.mode);
    context.out << DumpHeader();
    std::size_t nextRow = RowOf(request.first);
    bool gone = false;
    // reg goes up by a whole unit and is wider than a byte, so a step past 0xff ends the loop
    // instead of wrapping.
    for (std::size_t reg = request.first; reg <= request.last && !gone; reg += unit) {
        // The last read is cut to what is left: 0x00..0x2f in blocks takes 32 registers, then 16.
        const std::size_t count = std::min<std::size_t>(unit, request.last - reg + 1);
        std::vector<std::uint8_t> bytes;
        const bool more = reg + unit <= request.last;
        // Once the adapter has stopped, the remaining registers are counted as failed without
        // touching the bus, which spares a time-out for each.
        switch (reads.AdapterStopped() ? DumpReads::Outcome::Failed
                                       : reads.Read(reg, count, bytes, more)) {
            case DumpReads::Outcome::Read:
                for (std::size_t i = 0; i < count; ++i) {
                    cells[reg + i] = bytes[i];
                }
                break;
            case DumpReads::Outcome::Failed:
                // A failed read counts for all its registers, and bytes that arrived before the
                // failure are not put into cells: one bad block marks all 32.
                failed += count;
                break;
            case DumpReads::Outcome::Interrupted:
                if (!DeviceGone(context)) {
                    return reads.Status();
                }
                gone = true;
                // Leaves the switch and goes on with the for loop, whose condition then ends it;
                // the rows still open are printed below.
                continue;
        }
        // Every row whose registers in range have all been read.
        while (nextRow <= request.last &&
               std::min<std::size_t>(nextRow + kDumpColumns - 1, request.last) < reg + count) {
            // With FIRST 0x05 in blocks, the first read ends before 0x25: rows 0x00 and 0x10 are
            // complete and go out, while row 0x20 waits for the next block.
            PrintRows(context, cells, request, nextRow, nextRow);
            nextRow += kDumpColumns;
        }
        context.out.flush();
    }
    // Runs after failures too, but not when the device is gone, as there is nothing left to send
    // to.
    if (!gone) {
        reads.Close();
    }
    // True only after the loop broke off because the device was gone; otherwise every row has been
    // printed.
    if (nextRow <= request.last) {
        PrintRows(context, cells, request, nextRow, RowOf(request.last));
    }
    FillJson(context, request, cells, {});
    return gone ? reads.Status() : reads.Finish(request, failed);
}

// Words: a read-word transaction per register, eight a row.
int DumpWordGrid(const CommandContext& context, const DumpRequest& request) {
    DumpReads reads(context);
    reads.SetDevice(request);
    DumpWords words{};
    std::size_t failed = 0;
    context.out << DumpWordHeader();
    bool gone = false;
    // Rows start at a multiple of eight and registers at FIRST: 0x0a begins in row 0x08, whose
    // first two cells lie outside the range.
    for (std::size_t row = RowOf(request.first, kDumpWordColumns); row <= request.last;
         row += kDumpWordColumns) {
        for (std::size_t reg = std::max<std::size_t>(row, request.first);
             reg < row + kDumpWordColumns && reg <= request.last && !gone; ++reg) {
            std::vector<std::uint8_t> bytes;
            // Words are read two bytes at a time and so never open the next read ahead; that is
            // why no Close follows the loop here.
            switch (reads.AdapterStopped() ? DumpReads::Outcome::Failed
                                           : reads.Read(reg, transaction::kWordBytes, bytes)) {
                case DumpReads::Outcome::Read:
                    words[reg] = transaction::WordFromBytes(bytes[0], bytes[1]);
                    break;
                case DumpReads::Outcome::Failed:
                    ++failed;
                    break;
                case DumpReads::Outcome::Interrupted:
                    if (!DeviceGone(context)) {
                        // The row being read is not printed; the rows before it already are.
                        return reads.Status();
                    }
                    // Ends the inner loop only. The outer one goes on without reading, so that the
                    // grid keeps all its rows.
                    gone = true;  // the rows read so far, and the rest as failed
                    break;
            }
        }
        context.out << DumpWordRow(words, row, request.first, request.last);
        context.out.flush();
    }
    FillJson(context, request, {}, words);
    return gone ? reads.Status() : reads.Finish(request, failed);
}

}  // namespace

int Run(const CommandContext& context, const DumpRequest& request) {
    // Tested before the mode: ParseDump lets -s through only with plain bytes and no PEC.
    if (request.sequential) {
        return DumpSequential(context, request);
    }
    return request.mode == DumpMode::Word ? DumpWordGrid(context, request)
                                          : DumpBytes(context, request);
}

namespace {

constexpr char kUsage[] = "dump ADDR [FIRST LAST] [MODE]";

// -r FIRST-LAST, as i2cdump spells the range.
void ParseRangeOption(const std::string& text, DumpRequest& request) {
    const std::size_t dash = text.find('-');
    // Both ends must be there: "-0x3f" and "0x00-" are refused here. The split is at the first
    // dash, so "0x00-0x3f" gives 0x00 and 0x3f.
    if (dash == std::string::npos || dash == 0 || dash + 1 == text.size()) {
        throw UsageError("dump: bad range '" + text + "' for -r (FIRST-LAST, e.g. 0x00-0x3f)");
    }
    request.first = ParseRegister(kCommand, "FIRST", text.substr(0, dash));
    request.last = ParseRegister(kCommand, "LAST", text.substr(dash + 1));
}

DumpRequest ParseDump(const CommandWords& words) {
    // Comes first because the next line steps past the address and needs at least one operand.
    CheckCount(kCommand, words, 1, 4, kUsage);
    std::vector<std::string> operands(words.operands.begin() + 1, words.operands.end());
    DumpRequest request;
    request.device = ParseAddressOperand(kCommand, words);
    request.sequential = words.Has('s');
    // Behind the address, one operand is a MODE, two are FIRST LAST, and three are FIRST LAST
    // MODE; so any count but two ends in a MODE.
    if (!operands.empty() && operands.size() != 2) {
        const std::string& text = operands.back();
        // A lone operand that does not begin with a letter is more likely a FIRST without its LAST
        // than a bad mode, and gets the message for that.
        if (operands.size() == 1 &&
            (text.empty() || std::isalpha(static_cast<unsigned char>(text.front())) == 0)) {
            throw UsageError("dump: FIRST needs LAST, or a MODE (" + std::string(kUsage) +
                             "), got '" + text + "'");
        }
        const ModeWord mode =
            ParseMode(kCommand, text, "bwWic", "bwc",
                      "b byte, w word, W word on even registers, i I2C block, c consecutive byte");
        constexpr std::string_view kLetters = "bwicW";  // in the order of DumpMode
        // The position in kLetters is the enumerator's value: 'i' is at 2, which is
        // DumpMode::Block. A new mode must be added at the same place in both, and in kModes of
        // WordsOf.
        request.mode = static_cast<DumpMode>(kLetters.find(mode.letter));
        request.pec = mode.pec;
        CheckPecAddress(kCommand, request.device, request.pec);
        operands.pop_back();
    }
    const auto range = words.values.find('r');
    if (operands.size() == 2) {
        if (range != words.values.end()) {
            throw UsageError("dump: the range is given twice (-r and FIRST LAST)");
        }
        request.first = ParseRegister(kCommand, "FIRST", operands[0]);
        request.last = ParseRegister(kCommand, "LAST", operands[1]);
    } else if (!operands.empty()) {
        throw UsageError("dump: FIRST needs LAST (" + std::string(kUsage) + ")");
    }
    if (range != words.values.end()) {
        ParseRangeOption(range->second, request);
    }
    // Checked once both ways of giving the range are read. Count, the loops and the cell indexes
    // depend on it.
    if (request.first > request.last) {
        throw UsageError("dump: FIRST " + HexLiteralByte(request.first) + " is after LAST " +
                         HexLiteralByte(request.last));
    }
    if (request.sequential && (request.mode != DumpMode::Byte || request.pec)) {
        throw UsageError("dump: -s reads bytes in one read; it does not go with a MODE but b");
    }
    // Keeps every read of mode W a full pair: 0x10..0x1f is eight words, while 0x10..0x10 would
    // leave half of one.
    if (request.mode == DumpMode::EvenWord && (request.first % 2 != 0 || request.last % 2 == 0)) {
        throw UsageError(
            "dump: mode W reads words at even registers: FIRST must be even and "
            "LAST odd");
    }
    return request;
}

}  // namespace

ParsedCommand ParseDumpWords(std::span<const std::string> words) {
    const CommandWords split = SplitCommandWords(kCommand, words, kDumpFlags, "r");
    return {ParseDump(split), split.Has('y')};
}

ParsedCommand ParseDumpRequest(std::span<const std::string> words) {
    return ParseWithoutBusNumber(kCommand, words, "r", ParseDumpWords);
}

// Not marked as a write in any mode, so a dump is not refused for want of a terminal.
std::optional<Question> QuestionFor(const DumpRequest& request) {
    return Question{DumpPlan(request), false};
}

// The range and the mode are written out even when they are the defaults, and a range given with
// -r comes back as operands: -r 0x10-0x1f 0x50 becomes 0x50 0x10 0x1f b. -y is not part of the
// request and is left out.
std::vector<std::string> WordsOf(const DumpRequest& request) {
    std::vector<std::string> words;
    AddRangeFlag(request.device, words);
    if (request.sequential) {
        words.emplace_back("-s");
    }
    words.push_back(HexLiteralNumber(request.device.value));
    words.push_back(HexLiteralByte(request.first));
    words.push_back(HexLiteralByte(request.last));
    // In the order of DumpMode, whose value is the index.
    constexpr const char* kModes[] = {"b", "w", "i", "c", "W"};
    words.push_back(std::string(kModes[static_cast<int>(request.mode)]) + (request.pec ? "p" : ""));
    return words;
}

// QuestionFor, Run and WordsOf are overloaded for Request as well; the types of the definition's
// fields select the ones that take a DumpRequest. needsAdapter keeps its default, so the dump runs
// only once the adapter was found.
const CommandRegistration<DumpRequest> kRegistration{{
    .entry =
        {
            .name = "dump",
            .order = 70,
            .synopsis =
                "dump [-y] [-a] [-s] [-r FIRST-LAST] [-f] [--ten-bit] ADDR [FIRST LAST] [MODE]",
            .help = R"(the registers FIRST..LAST (default 0x00..0xff; -r 0x10-0x1f as
i2cdump spells it) in i2cdump's grids; cells outside the range
are blank, XX marks a register whose read failed (exit 1). MODE:
  b  bytes with the text column, each register read in a
     transaction of its own, as get does (the default); -s reads
     them in one: start, address+W, FIRST, repeated start,
     address+R, read with ACK up to LAST, NACK on LAST, stop
     (the eeprom's sequential read)
  w  words, a read-word transaction per register, eight a row
  W  bytes as b, a read-word transaction at each even register
     (FIRST even, LAST odd), for eeproms
  i  bytes as b, read in i2c blocks of up to 32 registers
  c  bytes as b: FIRST written alone (send byte), then a receive
     byte per register, for devices whose pointer moves on by
     itself (eeproms); the write can disturb a device that has
     no pointer
A p after b, w or c (bp, ...) reads and checks every
transaction's PEC byte (SMBus packet error checking). -f is
taken as i2cdump takes it and does nothing.
Once the adapter has stopped answering altogether (several
reads in a row without a byte back) the dump ends there.
  vorn-cli dump -y -s 0x50           (eeprom: all 256 bytes)
  vorn-cli dump -y -r 0x00-0x3f 0x68 (rtc: time, control, RAM)
  vorn-cli dump -y 0x48 0 3 w        (sensor: its four registers)
  vorn-cli dump -y 0x50 i            (eeprom, in 32-byte blocks)
)",
            .parse = ParseDumpRequest,
        },
    .question = QuestionFor,
    .run = Run,
    .words = WordsOf,
}};

}  // namespace vorn::cli
