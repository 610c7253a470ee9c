// vorn-cli's side of a bus transaction: the signal as its interrupt, failures in words.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandContext.h"
#include "transaction/BusTransaction.h"
#include "transaction/StepWords.h"

namespace vorn::cli {

// A transaction on context's bus that stops at a pending signal, at lost output and once the
// serial device is gone.
transaction::BusTransaction NewTransaction(const CommandContext& context);

using transaction::DescribeStep;
using transaction::DescribeStepFailure;

// True when the adapter's last exchange failed on the serial device itself (unplugged: EIO).
bool DeviceGone(const CommandContext& context);

// Reports the failure as "vorn-cli: <command>: <where>: <step>: <why>" unless a signal or lost
// output ended the transaction, releases the bus with a stop when one is owed and the device is
// still there, and returns the exit status: 128 + the signal, else 1.
int Abandon(const CommandContext& context, transaction::BusTransaction& bus,
            std::string_view command, std::string_view where = {});

}  // namespace vorn::cli
