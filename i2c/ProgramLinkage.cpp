// The ELF program headers and dynamic section, read as the loader reads them.
#include "i2c/ProgramLinkage.h"

#include <elf.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

namespace vorn::i2c {
namespace {

namespace fs = std::filesystem;

template <typename T>
bool ReadAt(std::ifstream& file, std::uint64_t offset, T& value) {
    file.seekg(static_cast<std::streamoff>(offset));
    return static_cast<bool>(file.read(reinterpret_cast<char*>(&value), sizeof value));
}

bool IsExecutableFile(const fs::path& path) {
    std::error_code error;
    return fs::is_regular_file(path, error) && ::access(path.c_str(), X_OK) == 0;
}

// The file offset of a virtual address, through the loadable segments.
std::optional<std::uint64_t> FileOffset(const std::vector<Elf64_Phdr>& headers,
                                        std::uint64_t address) {
    for (const Elf64_Phdr& header : headers) {
        if (header.p_type == PT_LOAD && address >= header.p_vaddr &&
            address < header.p_vaddr + header.p_filesz) {
            return address - header.p_vaddr + header.p_offset;
        }
    }
    return std::nullopt;
}

std::vector<std::string> Words(const std::string& list) {
    std::vector<std::string> words;
    std::string word;
    for (const char c : list) {
        if (c == ':' || c == ' ') {
            if (!word.empty()) {
                words.push_back(word);
            }
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) {
        words.push_back(word);
    }
    return words;
}

}  // namespace

std::optional<fs::path> FindProgram(const std::string& command) {
    if (command.find('/') != std::string::npos) {
        return IsExecutableFile(command) ? std::optional<fs::path>(command) : std::nullopt;
    }
    const char* path = std::getenv("PATH");
    std::stringstream folders(path != nullptr ? path : "/usr/local/bin:/usr/bin:/bin");
    for (std::string folder; std::getline(folders, folder, ':');) {
        const fs::path candidate = fs::path(folder.empty() ? "." : folder) / command;
        if (IsExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

std::optional<ProgramLinkage> ReadLinkage(const fs::path& program) {
    std::ifstream file(program, std::ios::binary);
    Elf64_Ehdr elf{};
    if (!file || !ReadAt(file, 0, elf) || std::memcmp(elf.e_ident, ELFMAG, SELFMAG) != 0 ||
        elf.e_ident[EI_CLASS] != ELFCLASS64 || elf.e_phentsize != sizeof(Elf64_Phdr)) {
        return std::nullopt;
    }
    std::vector<Elf64_Phdr> headers(elf.e_phnum);
    for (std::size_t i = 0; i < headers.size(); ++i) {
        if (!ReadAt(file, elf.e_phoff + i * sizeof(Elf64_Phdr), headers[i])) {
            return std::nullopt;
        }
    }
    ProgramLinkage linkage;
    std::vector<Elf64_Dyn> dynamic;
    for (const Elf64_Phdr& header : headers) {
        linkage.dynamic |= header.p_type == PT_INTERP;
        if (header.p_type == PT_DYNAMIC) {
            dynamic.resize(header.p_filesz / sizeof(Elf64_Dyn));
            for (std::size_t i = 0; i < dynamic.size(); ++i) {
                if (!ReadAt(file, header.p_offset + i * sizeof(Elf64_Dyn), dynamic[i])) {
                    dynamic.resize(i);
                    break;
                }
            }
        }
    }
    std::optional<std::uint64_t> strings;
    for (const Elf64_Dyn& entry : dynamic) {
        if (entry.d_tag == DT_STRTAB) {
            strings = FileOffset(headers, entry.d_un.d_ptr);
        }
    }
    for (const Elf64_Dyn& entry : dynamic) {
        if (entry.d_tag == DT_NULL) {
            break;
        }
        if (entry.d_tag == DT_NEEDED && strings) {
            file.clear();
            file.seekg(static_cast<std::streamoff>(*strings + entry.d_un.d_val));
            std::string name;
            std::getline(file, name, '\0');
            if (file) {
                linkage.needed.push_back(name);
            }
        }
    }
    return linkage;
}

bool IsSanitizerRuntime(const std::string& library) {
    const std::string name = fs::path(library).filename().string();
    for (const char* runtime : {"libasan.so", "libtsan.so", "liblsan.so", "libubsan.so",
                                "libhwasan.so", "libclang_rt."}) {
        if (name.starts_with(runtime)) {
            return true;
        }
    }
    return false;
}

std::string PreloadList(const std::string& library, const std::string& before,
                        const std::optional<ProgramLinkage>& linkage) {
    std::vector<std::string> entries = Words(before);
    std::size_t place = 0;
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (IsSanitizerRuntime(entries[i])) {
            place = i + 1;
        }
    }
    // A program built with a sanitizer refuses to start unless its runtime comes first.
    if (place == 0 && linkage) {
        for (const std::string& needed : linkage->needed) {
            if (IsSanitizerRuntime(needed)) {
                entries.insert(entries.begin(), needed);
                place = 1;
                break;
            }
        }
    }
    entries.insert(entries.begin() + static_cast<std::ptrdiff_t>(place), library);
    std::string list;
    for (const std::string& entry : entries) {
        list += (list.empty() ? "" : ":") + entry;
    }
    return list;
}

}  // namespace vorn::i2c
