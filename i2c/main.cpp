// vorn-i2c: runs a command with the board as /dev/i2c-N, through the preload library.
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "adapter/CommandWindow.h"
#include "i2c/BusVariables.h"
#include "i2c/FreeBus.h"
#include "i2c/ProgramLinkage.h"
#include "i2c/WrapperOptions.h"

namespace {

namespace fs = std::filesystem;
using namespace vorn::i2c;

// Parses the command line, prepares the environment and replaces this process with the command.
// main answers usage errors, help and version itself and hands the rest to Run, which finds the
// library, settles the bus number and sets the variables that execvp passes on. Nothing is forked,
// so Run returns only on failure.
constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;
// 126 and 127 are what a shell gives for the same two cases.
constexpr int kExitCannotRun = 126;
constexpr int kExitNotFound = 127;

// The library beside the program, where the build tree and every installation put it.
fs::path PreloadLibrary() {
    std::error_code error;
    const fs::path self = fs::read_symlink("/proc/self/exe", error);
    return fs::weakly_canonical(self.parent_path() / VORN_PRELOAD_FROM_BINDIR, error);
}

int Run(const WrapperOptions& options) {
    const fs::path library = PreloadLibrary();
    if (library.empty() || !fs::exists(library)) {
        std::cerr << "vorn-i2c: the preload library is missing: " << library.string() << "\n";
        return kExitFailure;
    }
    const fs::path dev = MachineDevDirectory();
    const unsigned long bus = options.bus.value_or(LowestFreeBus(dev));
    const std::string busPath = "/dev/i2c-" + std::to_string(bus);
    if (options.bus && MachineHasBus(dev, bus)) {
        std::cerr << "vorn-i2c: " << busPath << " is an adapter of this machine; "
                  << options.command[0] << " sees the board in its place\n";
    }
    if (options.verbose) {
        std::cerr << "vorn-i2c: the board is " << busPath << "\n";
    }
    const std::optional<fs::path> program = FindProgram(options.command[0]);
    const std::optional<ProgramLinkage> linkage =
        program ? ReadLinkage(*program) : std::nullopt;
    if (linkage && !linkage->dynamic) {
        // No loader, so no preload: the program would see the machine's buses, or none.
        std::cerr << "vorn-i2c: " << options.command[0]
                  << " is statically linked: vorn-i2c cannot reach it (see vorn-i2cd)\n";
    }
    const char* before = std::getenv("LD_PRELOAD");
    ::setenv("LD_PRELOAD",
             PreloadList(library.string(), before != nullptr ? before : "", linkage).c_str(), 1);
    ::setenv(kBusVariable, std::to_string(bus).c_str(), 1);
    if (options.port) {
        ::setenv(kPortVariable, options.port->c_str(), 1);
    }
    if (options.window) {
        ::setenv(vorn::kWindowVariable, std::to_string(*options.window).c_str(), 1);
    }
    if (options.waitMs) {
        ::setenv(kWaitVariable, std::to_string(*options.waitMs).c_str(), 1);
    }
    std::vector<char*> argv;
    for (const std::string& word : options.command) {
        argv.push_back(const_cast<char*>(word.c_str()));
    }
    argv.push_back(nullptr);
    ::execvp(argv[0], argv.data());
    const int error = errno;
    std::cerr << "vorn-i2c: " << options.command[0] << ": " << std::strerror(error) << "\n";
    return error == ENOENT ? kExitNotFound : kExitCannotRun;
}

}  // namespace

int main(int argc, char** argv) {
    const ParsedWrapper parsed = ParseWrapperOptions({argv + 1, argv + argc});
    if (const auto* problem = std::get_if<std::string>(&parsed)) {
        std::cerr << "vorn-i2c: " << *problem << "\n"
                  << "Usage: vorn-i2c [--port NAME] [--bus N] [--wait SECONDS] [--window N] [-v]\n"
                     "                COMMAND [ARG...]\n";
        return kExitUsage;
    }
    if (const auto* action = std::get_if<WrapperAction>(&parsed)) {
        if (*action == WrapperAction::Help) {
            std::cout << WrapperHelp();
        } else {
            std::cout << "vorn-i2c " VORN_VERSION "\n";
        }
        return std::cout.flush() ? 0 : kExitFailure;
    }
    return Run(std::get<WrapperOptions>(parsed));
}
