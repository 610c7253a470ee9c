// Every #include of the programs' sources against the layer graph, and the check itself on small
// trees that break it.
#include "tests/layers/LayerGraph.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/support/CaseName.h"

namespace vorn::test {
namespace {

namespace fs = std::filesystem;

// Runs the include check on the project's real source tree, where a single violation fails the
// test, and then on small throwaway trees whose outcome is known. Each table row becomes one file
// in a fresh temporary directory, next to a file under tests/ that the check must pass over. The
// row then expects either no violation or exactly one with a given start. Failures print the
// violations one per line, so the log shows what to correct.
std::string Lines(const std::vector<std::string>& lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\n";
    }
    return text;
}

TEST(LayerGraphTest, EveryIncludeOfTheSourcesFollowsTheGraph) {
    const std::vector<std::string> violations = LayerViolations(VORN_SOURCE_ROOT);
    EXPECT_TRUE(violations.empty()) << Lines(violations);
}

struct IncludeCase {
    const char* name;
    // The leading folders decide the layer, so the path must start with a folder of the graph
    // unless the row tests an unknown one.
    const char* file;     // below the tree's root
    const char* include;  // the line the file holds
    // Only the start is compared, so most rows stop before the list of allowed folders and need no
    // change when that list grows.
    const char* found;    // the start of the one violation, "" for none
};

// The order of the checks shows in the session terminals rows: python/ may not include serial/ at
// all and gets the "may include" message, while adapter/ may, and so reaches the check for the
// layer's own header. AdapterOnThePlatform holds only while serial/platform/ is matched before
// serial/.
const IncludeCase kIncludeCases[] = {
    {"FrontEndOnTheAdapter", "cli/Good.cpp", "#include \"adapter/BusAdapter.h\"", ""},
    {"FrontEndOnATransaction", "i2cdev/Good.cpp", "#include <transaction/Transfer.h>", ""},
    {"PreloadOnTheI2cDevCore", "i2c/preload/Good.cpp", "#include \"i2cdev/Client.h\"", ""},
    {"I2cDevCoreCallingBack", "i2cdev/Bad.cpp", "#include \"i2c/FreeBus.h\"",
     "i2cdev/Bad.cpp:1: includes i2c/FreeBus.h: i2cdev/ may include"},
    {"LayerOnItsOwnFolder", "serial/Own.cpp", "#include \"serial/SessionTerminals.h\"", ""},
    {"SystemAndLibraryHeaders", "ui/Own.cpp", "#include <QWidget>\n#include <vector>", ""},
    {"EveryoneOnBase", "sim/Own.cpp", "#include \"base/UniqueFd.h\"", ""},
    {"FrontEndPastTheAdapter", "cli/Bad.cpp", "#include \"serial/CommPort.h\"",
     "cli/Bad.cpp:1: includes serial/CommPort.h: cli/ may include"},
    {"FrontEndOnTheSessionTerminals", "python/Bad.cpp",
     "  #  include \"serial/SessionTerminals.h\"",
     "python/Bad.cpp:1: includes serial/SessionTerminals.h: python/ may include"},
    {"AdapterOnTheSessionTerminals", "adapter/Bad.cpp", "#include \"serial/SessionTerminals.h\"",
     "adapter/Bad.cpp:1: includes serial/SessionTerminals.h: the serial layer's own header"},
    {"AdapterOnThePlatform", "adapter/Bad.h", "#include <serial/platform/PlatformPort.h>",
     "adapter/Bad.h:1: includes serial/platform/PlatformPort.h: adapter/ may include"},
    {"SerialCallingBack", "serial/Bad.cpp", "#include \"adapter/BusAdapter.h\"",
     "serial/Bad.cpp:1: includes adapter/BusAdapter.h: serial/ may include"},
    {"PlatformCallingBack", "serial/platform/Bad.cpp", "#include \"serial/CommPort.h\"",
     "serial/platform/Bad.cpp:1: includes serial/CommPort.h: serial/platform/ may include"},
    {"TransactionOnAFrontEnd", "transaction/Bad.cpp", "#include \"cli/UsageError.h\"",
     "transaction/Bad.cpp:1: includes cli/UsageError.h"},
    {"SimulatorOnTheAdapter", "sim/Bad.cpp", "#include \"adapter/AdapterProtocol.h\"",
     "sim/Bad.cpp:1: includes adapter/AdapterProtocol.h: sim/ may include base/"},
    {"BaseOnAnything", "base/Bad.h", "#include \"serial/CommPort.h\"",
     "base/Bad.h:1: includes serial/CommPort.h: base/ may include nothing outside itself"},
    {"FolderOutsideTheGraph", "newlayer/Thing.cpp", "#include \"base/HexText.h\"",
     "newlayer/Thing.cpp: in no folder of the layer graph"},
};

class LayerGraphCaseTest : public testing::TestWithParam<IncludeCase> {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X's, so the pattern has to be a modifiable
        // string.
        std::string pattern = (fs::temp_directory_path() / "vorn-layers-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
    }
    void TearDown() override {
        // The overload with an error code does not throw, so a directory that can't be removed
        // does not change the test's result.
        std::error_code ignored;
        fs::remove_all(m_root, ignored);
    }
    fs::path m_root;
};

TEST_P(LayerGraphCaseTest, FindsExactlyTheIncludeThatBreaksTheGraph) {
    const IncludeCase& c = GetParam();
    const fs::path file = m_root / c.file;
    fs::create_directories(file.parent_path());
    // The unnamed stream is closed at the end of the statement, so the line is on disk before the
    // check reads it.
    std::ofstream(file) << c.include << "\n";
    // Folders that are no layer are never read.
    fs::create_directories(m_root / "tests/cli");
    // Were this file read, it would add a violation of its own, as tests/ is no folder of the
    // graph: rows expecting none would get one, and rows expecting one would get two.
    std::ofstream(m_root / "tests/cli/AnyTest.cpp") << "#include \"serial/SessionTerminals.h\"\n";

    const std::vector<std::string> violations = LayerViolations(m_root);
    if (std::string(c.found).empty()) {
        EXPECT_TRUE(violations.empty()) << Lines(violations);
    } else {
        // An assertion rather than an expectation, because front() on an empty vector is
        // undefined.
        ASSERT_EQ(violations.size(), 1u) << Lines(violations);
        EXPECT_TRUE(violations.front().starts_with(c.found)) << violations.front();
    }
}

using vorn::test::PrintTo;
INSTANTIATE_TEST_SUITE_P(Cases, LayerGraphCaseTest, testing::ValuesIn(kIncludeCases), CaseName());

}  // namespace
}  // namespace vorn::test
