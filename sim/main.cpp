// vorn-sim: runs a virtual adapter board until SIGINT or SIGTERM.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "sim/SimArguments.h"
#include "sim/SlaveLink.h"
#include "sim/VirtualAdapter.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

int Serve(vorn::sim::SimConfig config) {
    // The signals are taken by sigwait below, never by the serving thread.
    sigset_t signals;
    sigemptyset(&signals);
    sigaddset(&signals, SIGINT);
    sigaddset(&signals, SIGTERM);
    pthread_sigmask(SIG_BLOCK, &signals, nullptr);

    // A long run must not keep every event in memory; the log file has them.
    config.keepLog = false;
    const auto linkPath = config.linkPath;
    vorn::sim::VirtualAdapter adapter(std::move(config));
    std::optional<vorn::sim::SlaveLink> link;
    if (linkPath) {
        link.emplace(*linkPath, adapter.SlavePath());
    }
    std::cout << adapter.SlavePath() << std::endl;

    std::jthread server([&adapter](std::stop_token stop) { adapter.Run(stop); });
    int received = 0;
    sigwait(&signals, &received);
    server.request_stop();
    server.join();
    return kExitOk;
}

}  // namespace

int main(int argc, char* argv[]) {
    const auto parsed = vorn::sim::ParseSimArguments(argc, argv);
    if (const auto* error = std::get_if<vorn::sim::ParseError>(&parsed)) {
        std::cerr << "vorn-sim: " << error->message << "\nTry 'vorn-sim --help'.\n";
        return kExitUsage;
    }
    const auto& arguments = std::get<vorn::sim::SimArguments>(parsed);
    switch (arguments.action) {
        case vorn::sim::SimAction::Help:
            std::cout << vorn::sim::SimUsage();
            return kExitOk;
        case vorn::sim::SimAction::Version:
            std::cout << vorn::sim::kSimVersion << '\n';
            return kExitOk;
        case vorn::sim::SimAction::Run:
            break;
    }
    try {
        return Serve(arguments.config);
    } catch (const std::exception& e) {
        std::cerr << "vorn-sim: " << e.what() << '\n';
        return kExitFailure;
    }
}
