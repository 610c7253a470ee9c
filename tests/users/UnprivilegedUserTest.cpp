// The built programs as an ordinary user would run them: vorn-sim serves its terminal as the
// user `nobody`, and vorn-cli and the dialog, run as that user one after another, each find the
// adapter. Root ignores a terminal's exclusive-use flag, so runs as root cannot show a flag that
// one run leaves behind for the next.
#include <grp.h>
#include <pwd.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "tests/support/ChildProcess.h"
#include "tests/support/PortEnvironment.h"

namespace vorn {
namespace {

using std::chrono::seconds;

constexpr char kSetpriv[] = "/usr/bin/setpriv";
constexpr char kUser[] = "nobody";
constexpr char kGroup[] = "nogroup";
constexpr seconds kRunLimit{30};
constexpr int kRuns = 3;

std::vector<std::string> AsUser(std::vector<std::string> argv) {
    std::vector<std::string> command{kSetpriv, std::string("--reuid=") + kUser,
                                     std::string("--regid=") + kGroup, "--clear-groups"};
    command.insert(command.end(), argv.begin(), argv.end());
    return command;
}

// Why the programs cannot be run as the user here; nullopt when they can.
std::optional<std::string> WhyNotAsUser(const std::vector<std::string>& programs) {
    if (::geteuid() != 0) {
        return "only root can run the programs as another user";
    }
    if (::access(kSetpriv, X_OK) != 0) {
        return std::string(kSetpriv) + " is not installed";
    }
    if (::getpwnam(kUser) == nullptr || ::getgrnam(kGroup) == nullptr) {
        return std::string("there is no user ") + kUser + " or group " + kGroup;
    }
    for (const std::string& program : programs) {
        test::ChildProcess probe(AsUser({"/usr/bin/test", "-x", program}));
        if (probe.RunToEnd(kRunLimit).status != 0) {
            return program + " cannot be run by " + kUser + " (a folder on its way is closed)";
        }
    }
    return std::nullopt;
}

// Copies of the built programs in a folder of their own that every user may enter: the build
// tree may lie below a folder the user cannot (root's home, a CI workspace).
class StagedPrograms {
  public:
    StagedPrograms() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vorn-user-XXXXXX").string();
        if (::mkdtemp(pattern.data()) != nullptr) {
            m_dir = pattern;
            std::filesystem::permissions(m_dir, std::filesystem::perms::owner_all |
                                                    std::filesystem::perms::group_read |
                                                    std::filesystem::perms::group_exec |
                                                    std::filesystem::perms::others_read |
                                                    std::filesystem::perms::others_exec);
        }
    }
    ~StagedPrograms() {
        if (!m_dir.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(m_dir, ignored);
        }
    }
    StagedPrograms(const StagedPrograms&) = delete;
    StagedPrograms& operator=(const StagedPrograms&) = delete;

    // The copy's path; the original where no folder could be made.
    std::string Stage(const std::string& program) const {
        if (m_dir.empty()) {
            return program;
        }
        const std::filesystem::path copy = m_dir / std::filesystem::path(program).filename();
        std::filesystem::copy_file(program, copy,
                                   std::filesystem::copy_options::overwrite_existing);
        std::filesystem::permissions(copy, std::filesystem::perms::owner_all |
                                               std::filesystem::perms::group_read |
                                               std::filesystem::perms::group_exec |
                                               std::filesystem::perms::others_read |
                                               std::filesystem::perms::others_exec);
        return copy.string();
    }

  private:
    std::filesystem::path m_dir;
};

// vorn-sim started as the user, so that its terminal belongs to that user as a real port would
// belong to the user's group; COM1 points at it, the other ports at nothing, and the lock
// directory is the user's to write.
class AsOrdinaryUser : public testing::Test {
  protected:
    void SetUp() override {
        if (::geteuid() == 0) {
            m_simPath = m_staged.Stage(VORN_SIM_PATH);
            m_cliPath = m_staged.Stage(VORN_CLI_PATH);
#ifdef VORN_UI_PATH
            m_uiPath = m_staged.Stage(VORN_UI_PATH);
#endif
        }
        std::vector<std::string> programs{m_simPath, m_cliPath};
#ifdef VORN_UI_PATH
        programs.emplace_back(m_uiPath);
#endif
        if (const auto reason = WhyNotAsUser(programs)) {
            GTEST_SKIP() << *reason;
        }
        const passwd* user = ::getpwnam(kUser);
        const group* userGroup = ::getgrnam(kGroup);
        ASSERT_EQ(::chown(m_ports.LockDir().c_str(), user->pw_uid, userGroup->gr_gid), 0);
        m_sim.emplace(AsUser({m_simPath}));
        const std::optional<std::string> path = m_sim->ReadLine(std::chrono::seconds(10));
        ASSERT_TRUE(path.has_value()) << "vorn-sim printed no terminal";
        m_ports.Set(1, *path);
    }

    // Lock files made while a program held the port are gone once it has ended.
    void ExpectNoLockLeft() const {
        EXPECT_TRUE(std::filesystem::is_empty(m_ports.LockDir())) << "a lock file was left";
    }

    StagedPrograms m_staged;
    std::string m_simPath = VORN_SIM_PATH;
    std::string m_cliPath = VORN_CLI_PATH;
#ifdef VORN_UI_PATH
    std::string m_uiPath = VORN_UI_PATH;
#endif
    test::PortEnvironment m_ports;
    std::optional<test::ChildProcess> m_sim;
};

TEST_F(AsOrdinaryUser, VornCliFindsTheAdapterRunAfterRun) {
    for (int run = 1; run <= kRuns; ++run) {
        test::ChildProcess cli(AsUser({m_cliPath, "scan", "--list"}));
        const test::ChildEnd end = cli.RunToEnd(kRunLimit);
        EXPECT_EQ(end.status, 0) << "run " << run << ": " << end.err;
        EXPECT_EQ(end.out, "The Following Addresses Were Found: 90h a0h d0h \n") << "run " << run;
    }
    ExpectNoLockLeft();
}

#ifdef VORN_UI_PATH
TEST_F(AsOrdinaryUser, TheDialogFindsTheAdapterRunAfterRun) {
    // Offscreen, every message box reported and dismissed, the dialog ended once it is shown;
    // Qt's runtime folder is the user's own for the test (the user has no login session).
    const std::filesystem::path runtime = m_ports.LockDir() + "-runtime";
    std::filesystem::create_directory(runtime);
    const passwd* user = ::getpwnam(kUser);
    ASSERT_EQ(::chown(runtime.c_str(), user->pw_uid, user->pw_gid), 0);
    std::filesystem::permissions(runtime, std::filesystem::perms::owner_all);
    ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    ::setenv("VORN_UI_TRACE", "1", 1);
    ::setenv("VORN_UI_QUIT_ON_SHOW", "1", 1);
    for (int run = 1; run <= kRuns; ++run) {
        test::ChildProcess dialog(AsUser({m_uiPath}));
        const test::ChildEnd end = dialog.RunToEnd(kRunLimit);
        EXPECT_EQ(end.status, 0) << "run " << run << ": " << end.err;
        EXPECT_NE(end.err.find("shown"), std::string::npos) << "run " << run << ": " << end.err;
        EXPECT_EQ(end.err.find("VORN Board Not Found"), std::string::npos)
            << "run " << run << ": " << end.err;
    }
    ExpectNoLockLeft();
    std::filesystem::remove_all(runtime);
}
#endif

}  // namespace
}  // namespace vorn
