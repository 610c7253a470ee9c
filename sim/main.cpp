// vorn-sim: runs a virtual adapter board until SIGINT, SIGTERM or SIGHUP.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <exception>
#include <initializer_list>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>

#include "base/StandardStreams.h"
#include "sim/SimArguments.h"
#include "sim/SlaveLink.h"
#include "sim/VirtualAdapter.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// Sent by the serving thread to the waiting one when it has failed.
constexpr int kServerEnded = SIGUSR1;

// Signals the program ends at, each unless it was inherited as ignored (nohup's SIGHUP, the
// SIGINT of a background job), and the one the serving thread ends the wait with.
sigset_t EndSignals() {
    sigset_t signals;
    sigemptyset(&signals);
    for (const int signal : {SIGINT, SIGTERM, SIGHUP}) {
        struct sigaction current {};
        if (sigaction(signal, nullptr, &current) == 0 && current.sa_handler != SIG_IGN) {
            sigaddset(&signals, signal);
        }
    }
    sigaddset(&signals, kServerEnded);
    return signals;
}

int Serve(vorn::sim::SimConfig config) {
    // The signals are taken by sigwait below, never by the serving thread.
    const sigset_t signals = EndSignals();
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

    // A failure of the serving thread (the log cannot be written) ends the program as a
    // signal would, and is reported once the thread has ended.
    std::exception_ptr failure;
    const pthread_t waiting = pthread_self();
    std::jthread server([&adapter, &failure, waiting](std::stop_token stop) {
        try {
            adapter.Run(stop);
        } catch (...) {
            failure = std::current_exception();
            pthread_kill(waiting, kServerEnded);
        }
    });
    int received = 0;
    sigwait(&signals, &received);
    server.request_stop();
    server.join();
    if (failure) {
        std::rethrow_exception(failure);
    }
    return kExitOk;
}

}  // namespace

int main(int argc, char* argv[]) {
    if (!vorn::base::OpenStandardStreams()) {
        return kExitFailure;
    }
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
