// Front ends -> (i2cdev/ ->) transaction/ -> adapter/ -> serial/ -> serial/platform/; sim/ apart;
// base/ for all.
#include "tests/layers/LayerGraph.h"

#include <algorithm>
#include <fstream>
#include <optional>
#include <set>
#include <string_view>

namespace vorn::test {

namespace {

namespace fs = std::filesystem;

struct Layer {
    std::string_view folder;
    std::set<std::string_view> mayInclude;  // besides its own folder
};

// Longest folder first, so that serial/platform/ is not taken for serial/.
const std::vector<Layer>& Layers() {
    static const std::vector<Layer> layers = {
        {"serial/platform", {"base"}},
        {"serial", {"serial/platform", "base"}},
        {"adapter", {"serial", "base"}},
        {"transaction", {"adapter", "base"}},
        {"cli", {"transaction", "adapter", "base"}},
        {"ui", {"transaction", "adapter", "base"}},
        // The board as /dev/i2c-N: the i2c-dev semantics over transactions, and the front ends
        // over them (the preload library and vorn-i2c, the Python module's SMBus).
        {"i2cdev", {"transaction", "adapter", "base"}},
        {"i2c", {"i2cdev", "transaction", "adapter", "base"}},
        {"python", {"i2cdev", "transaction", "adapter", "base"}},
        // vorn-i2cd: the same core behind a CUSE node, with vorn-i2c's bus-number rules.
        {"i2cd", {"i2c", "i2cdev", "transaction", "adapter", "base"}},
        {"sim", {"base"}},
        {"base", {}},
    };
    return layers;
}

// Headers a layer keeps for itself although their folder is open to the layer above.
const std::set<std::string_view> kSerialOwn = {"serial/SessionTerminals.h"};
constexpr std::string_view kSerial = "serial";

// Folders with sources that are no layer of the programs (tools/: programs the build runs).
const std::set<std::string_view> kNoLayer = {"tests",   "bench", "fuzz", "packaging",
                                             "scripts", "res",   "tools"};

bool IsSource(const fs::path& file) {
    const std::string extension = file.extension().string();
    return extension == ".h" || extension == ".cpp";
}

std::optional<std::string_view> LayerOf(std::string_view path) {
    for (const Layer& layer : Layers()) {
        if (path.starts_with(layer.folder) && path.size() > layer.folder.size() &&
            path[layer.folder.size()] == '/') {
            return layer.folder;
        }
    }
    return std::nullopt;
}

const Layer& Named(std::string_view folder) {
    return *std::find_if(Layers().begin(), Layers().end(),
                         [&](const Layer& layer) { return layer.folder == folder; });
}

// The path of an #include line, quoted or in angle brackets; nullopt for any other line.
std::optional<std::string> IncludedPath(std::string_view line) {
    const auto skipBlanks = [&line] {
        line.remove_prefix(std::min(line.find_first_not_of(" \t"), line.size()));
    };
    skipBlanks();
    if (!line.starts_with('#')) {
        return std::nullopt;
    }
    line.remove_prefix(1);
    skipBlanks();
    constexpr std::string_view kInclude = "include";
    if (!line.starts_with(kInclude)) {
        return std::nullopt;
    }
    line.remove_prefix(kInclude.size());
    skipBlanks();
    if (line.empty() || (line.front() != '"' && line.front() != '<')) {
        return std::nullopt;
    }
    const char close = line.front() == '"' ? '"' : '>';
    const std::size_t end = line.find(close, 1);
    if (end == std::string_view::npos) {
        return std::nullopt;
    }
    return std::string(line.substr(1, end - 1));
}

std::string Allowed(const Layer& layer) {
    std::string words;
    for (const std::string_view folder : layer.mayInclude) {
        words += (words.empty() ? "" : ", ") + std::string(folder) + "/";
    }
    return words.empty() ? "nothing outside itself" : words;
}

void CheckFile(const fs::path& root, const fs::path& file, std::vector<std::string>& violations) {
    const std::string name = fs::relative(file, root).generic_string();
    const std::optional<std::string_view> folder = LayerOf(name);
    if (!folder) {
        violations.push_back(name + ": in no folder of the layer graph");
        return;
    }
    const Layer& layer = Named(*folder);
    std::ifstream in(file);
    std::string line;
    for (int number = 1; std::getline(in, line); ++number) {
        const std::optional<std::string> included = IncludedPath(line);
        if (!included) {
            continue;
        }
        const std::optional<std::string_view> target = LayerOf(*included);
        if (!target || *target == layer.folder) {
            continue;  // the standard library, the system, Qt... or the folder's own header
        }
        const std::string where = name + ":" + std::to_string(number) + ": includes " + *included;
        if (!layer.mayInclude.contains(*target)) {
            violations.push_back(where + ": " + std::string(layer.folder) + "/ may include " +
                                 Allowed(layer));
        } else if (kSerialOwn.contains(*included) && layer.folder != kSerial) {
            violations.push_back(where + ": the serial layer's own header");
        }
    }
}

}  // namespace

std::vector<std::string> LayerViolations(const fs::path& sourceRoot) {
    std::vector<std::string> violations;
    for (const fs::directory_entry& top : fs::directory_iterator(sourceRoot)) {
        const std::string topName = top.path().filename().string();
        if (!top.is_directory() || topName.starts_with('.') || topName.starts_with("build") ||
            kNoLayer.contains(topName)) {
            continue;
        }
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(top.path())) {
            if (entry.is_regular_file() && IsSource(entry.path())) {
                CheckFile(sourceRoot, entry.path(), violations);
            }
        }
    }
    std::sort(violations.begin(), violations.end());
    return violations;
}

}  // namespace vorn::test
