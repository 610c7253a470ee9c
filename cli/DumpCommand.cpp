// dump: registers FIRST..LAST in the i2cdump grid, one transaction each or one sequential read.
#include <algorithm>
#include <string>
#include <vector>

#include "cli/BusSteps.h"
#include "cli/DumpGrid.h"
#include "cli/ExitCodes.h"
#include "cli/Formatting.h"
#include "cli/RegisterCommands.h"
#include "transaction/RegisterOps.h"

namespace vorn::cli {
namespace {

// Reads a span of registers into a table of optional bytes and prints it row by row; a cell left
// empty shows as failed. The sequential way makes one transaction and prints after it, while the
// other makes one per register and prints each row as it fills. An interruption ends either way
// through Abandon, whereas a failed single read only marks its cell and is counted for the closing
// error line.
constexpr char kCommand[] = "dump";

std::size_t RowOf(std::size_t reg) {
    // Rounds down to the row's first register: 0x13 - 3 = 0x10.
    return reg - reg % kDumpColumns;
}

void PrintRows(const CommandContext& context, const DumpCells& cells, const DumpRequest& request,
               std::size_t fromRow, std::size_t toRow) {
    // toRow is included. The size_t counter lets the step after row 0xf0 reach 256 and end the
    // loop, where a byte would wrap to 0.
    for (std::size_t row = fromRow; row <= toRow; row += kDumpColumns) {
        context.out << DumpRow(cells, row, request.first, request.last);
    }
}

// One write of FIRST, then every register read in a row: the EEPROM's sequential read.
int DumpSequential(const CommandContext& context, const DumpRequest& request) {
    auto bus = NewTransaction(context);
    std::vector<std::uint8_t> bytes;
    // Both ends count, so 0x10 to 0x1f gives 15 + 1 = 16, and the full span gives 256, which a
    // byte could not hold.
    const std::size_t count = static_cast<std::size_t>(request.last - request.first) + 1;
    const bool done = transaction::ReadRegister(bus, request.device, request.first, count, bytes);
    if (!done && bus.WasInterrupted()) {
        return Abandon(context, bus, kCommand);
    }
    DumpCells cells{};
    // After a failed read only the bytes that did arrive are filled in; the registers behind them
    // stay empty and print as XX.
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
        // The first row may start inside the grid: with first 0x13, row 0x10 begins reading at
        // 0x13.
        for (std::size_t reg = std::max<std::size_t>(row, request.first);
             reg < row + kDumpColumns && reg <= request.last; ++reg) {
            auto bus = NewTransaction(context);
            std::vector<std::uint8_t> bytes;
            const auto regByte = static_cast<std::uint8_t>(reg);
            if (transaction::ReadRegister(bus, request.device, regByte, 1, bytes)) {
                cells[reg] = bytes.front();
                continue;
            }
            // The row under way is dropped here, but the rows before it have already been flushed.
            if (bus.WasInterrupted()) {
                return Abandon(context, bus, kCommand);
            }
            // Only the first failure's text is kept; later ones just raise the count.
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

int RunDump(const CommandContext& context, const DumpRequest& request) {
    return request.sequential ? DumpSequential(context, request) : DumpEach(context, request);
}

}  // namespace vorn::cli
