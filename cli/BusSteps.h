// vorn-cli's side of a bus transaction: the signal as its interrupt, failures in words.
#pragma once

#include <string>
#include <string_view>

#include "cli/CommandContext.h"
#include "transaction/BusTransaction.h"
#include "transaction/SmbusOps.h"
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

// Reports a transaction whose steps all went through but whose check failed (a PEC that does
// not match, a block count out of range) as "vorn-cli: <command>: <where>: <why>"; exit 1.
int ReportCheck(const CommandContext& context, std::string_view command,
                const transaction::SmbusCheck& check, std::string_view where = {});
// "PEC mismatch (read 0x12, expected 0x34)", "block count 0x40 is not 1 to 32".
std::string DescribeCheck(const transaction::SmbusCheck& check);

}  // namespace vorn::cli
