// What every bus command works with: the adapter, the two output streams, the interrupt flag.
#pragma once

#include <functional>
#include <ostream>
#include <string_view>

#include "adapter/BusAdapter.h"

namespace vorn::cli {

class JsonReport;

inline constexpr std::string_view kErrorPrefix = "vorn-cli: ";

struct CommandContext {
    CBusAdapter& bus;
    std::ostream& out;
    std::ostream& err;
    // The signal that asks the command to stop, 0 while none; looked at between bus operations.
    std::function<int()> pendingSignal = [] { return 0; };
    // How many such signals came (a second one ends even a write message at once); unset, one
    // while a signal is pending.
    std::function<int()> signalCount = {};
    // Told of every exchange with the adapter as soon as it is over: --trace and --json.
    std::function<void(const ExchangeRecord&)> exchanged = {};
    // With --json: where the command puts its result (out then goes nowhere).
    JsonReport* json = nullptr;
};

// True once the command is to end where it is: a signal came, or the output can no longer be
// written. The bus is then released with a stop where one is owed.
inline bool MustStop(const CommandContext& context) {
    return context.pendingSignal() != 0 || !context.out.good();
}

// How many times the command was asked to end: signals, or the output lost (one).
inline int EndRequests(const CommandContext& context) {
    if (!context.signalCount) {
        return MustStop(context) ? 1 : 0;
    }
    const int signals = context.signalCount();
    return signals > 0 ? signals : (context.out.good() ? 0 : 1);
}

// Starts a line on err with the program's prefix.
inline std::ostream& ErrorLine(const CommandContext& context) {
    return context.err << kErrorPrefix;
}

// Tells the observers of the exchange the adapter has just made; for commands that call the
// adapter themselves rather than through a transaction.
inline void Exchanged(const CommandContext& context) {
    if (context.exchanged) {
        context.exchanged(context.bus.LastExchange());
    }
}

}  // namespace vorn::cli
