// vorn-cli: the command-line front end of the VORN 2-Wire utility.
#include <unistd.h>

#include <iostream>
#include <string>
#include <vector>

#include "base/StandardStreams.h"
#include "cli/CliMain.h"
#include "cli/OutputBuffer.h"

// Opens the standard streams before anything uses them, exiting with 1 if that fails, then passes
// the arguments after the program name to RunCli, whose result becomes the exit status.
int main(int argc, char** argv) {
    if (!vorn::base::OpenStandardStreams()) {
        return 1;
    }
    const std::vector<std::string> args(argv + 1, argv + argc);
    const vorn::cli::Console console{std::cin, isatty(STDIN_FILENO) != 0};
    vorn::cli::OutputBuffer stdoutBuffer(STDOUT_FILENO);
    std::ostream out(&stdoutBuffer);
    return vorn::cli::RunCli(args, out, std::cerr, console);
}
