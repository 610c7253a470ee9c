// What the signal tests share: the signals that end vorn-cli, their test names, and the check of
// how a signalled child ended.
#pragma once

#include <gtest/gtest.h>

#include <array>
#include <csignal>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"

namespace vorn::faults {

inline constexpr std::array kEndingSignals{SIGINT, SIGTERM, SIGHUP, SIGPIPE};

// SIGINT for SIGINT's case.
std::string SignalName(const testing::TestParamInfo<int>& info);

// Waits for the child's end after the signal: it must exit by itself with 128 + the signal.
// err, where given, gets what it wrote on standard error.
void ExpectEndedBy(vorn::test::ChildProcess& cli, int signal, std::string* err = nullptr);

std::vector<std::string>::const_iterator Find(const std::vector<std::string>& log,
                                              const std::string& line);

}  // namespace vorn::faults
