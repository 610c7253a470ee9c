// vorn-cli: the command-line front end of the VORN 2-Wire utility.
#include <iostream>
#include <string>
#include <vector>

#include "cli/CliMain.h"

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    return vorn::cli::RunCli(args, std::cout, std::cerr);
}
