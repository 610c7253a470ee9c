// How the command vorn-i2c runs is linked, read from its ELF file without running it: whether
// a dynamic loader (and so LD_PRELOAD) will stand before it, and the libraries it names.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace vorn::i2c {

struct ProgramLinkage {
    bool dynamic = false;              // it names an ELF interpreter
    std::vector<std::string> needed;   // its DT_NEEDED names, in order
};

// The file execvp would run for command: a name with a slash as it is, else the first
// executable file of that name in PATH; nullopt when there is none.
std::optional<std::filesystem::path> FindProgram(const std::string& command);

// The linkage of a 64-bit ELF file; nullopt for anything else (a script, another format, a file
// that cannot be read), of which nothing is said.
std::optional<ProgramLinkage> ReadLinkage(const std::filesystem::path& program);

// True for a sanitizer's runtime (libasan.so.8, libtsan.so.2, libclang_rt.asan-x86_64.so, ...):
// it must come first in the loader's list, before any preloaded library.
bool IsSanitizerRuntime(const std::string& library);

// LD_PRELOAD for the command: the library after every sanitizer runtime already named (and
// after the one the program itself needs, which comes first), before everything else named.
std::string PreloadList(const std::string& library, const std::string& before,
                        const std::optional<ProgramLinkage>& linkage);

}  // namespace vorn::i2c
