// Where a running vorn listens for a second start: only in a runtime folder private to the user.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <filesystem>

#include "tests/support/CaseName.h"
#include "ui/WindowHandOver.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

constexpr long kPid = 4711;

// Sets a variable for the length of a test and puts back what was there.
class ScopedVariable {
  public:
    ScopedVariable(const char* name, const QByteArray& value)
        : m_name(name), m_had(qEnvironmentVariableIsSet(name)), m_old(qgetenv(name)) {
        if (value.isNull()) {
            qunsetenv(name);
        } else {
            qputenv(name, value);
        }
    }
    ~ScopedVariable() {
        if (m_had) {
            qputenv(m_name, m_old);
        } else {
            qunsetenv(m_name);
        }
    }
    ScopedVariable(const ScopedVariable&) = delete;
    ScopedVariable& operator=(const ScopedVariable&) = delete;

  private:
    const char* m_name;
    bool m_had;
    QByteArray m_old;
};

enum class Folder { Private, OpenToGroup, OpenToAll, LinkToPrivate, Relative, Unset };

struct PlaceCase {
    const char* name;
    Folder folder;
    bool usable;
};

class HandOverPlace : public testing::TestWithParam<PlaceCase> {};

TEST_P(HandOverPlace, IsAPrivateFolderOfTheUserOrNone) {
    QTemporaryDir scratch;
    ASSERT_TRUE(scratch.isValid());
    const QString runtime = scratch.filePath(QStringLiteral("runtime"));
    ASSERT_TRUE(QDir().mkdir(runtime));
    ASSERT_EQ(::chmod(runtime.toLocal8Bit().constData(), 0700), 0);
    QByteArray value = runtime.toLocal8Bit();
    switch (GetParam().folder) {
        case Folder::OpenToGroup:
            ASSERT_EQ(::chmod(value.constData(), 0770), 0);
            break;
        case Folder::OpenToAll:
            ASSERT_EQ(::chmod(value.constData(), 01777), 0);
            break;
        case Folder::LinkToPrivate: {
            const QString link = scratch.filePath(QStringLiteral("link"));
            std::filesystem::create_symlink(runtime.toStdString(), link.toStdString());
            value = link.toLocal8Bit();
            break;
        }
        case Folder::Relative:
            value = "runtime";
            break;
        case Folder::Unset:
            value = QByteArray();
            break;
        case Folder::Private:
            break;
    }
    const ScopedVariable variable("XDG_RUNTIME_DIR", value);
    const QString path = HandOverSocketPath(kPid);
    if (GetParam().usable) {
        EXPECT_EQ(path, runtime + QStringLiteral("/vorn-4711.socket"));
    } else {
        EXPECT_TRUE(path.isEmpty()) << path.toStdString();
        EXPECT_FALSE(AskToComeForward(kPid));
    }
}

INSTANTIATE_TEST_SUITE_P(Folders, HandOverPlace,
                         testing::Values(PlaceCase{"Private", Folder::Private, true},
                                         PlaceCase{"OpenToGroup", Folder::OpenToGroup, false},
                                         PlaceCase{"OpenToAll", Folder::OpenToAll, false},
                                         PlaceCase{"LinkToPrivate", Folder::LinkToPrivate, false},
                                         PlaceCase{"Relative", Folder::Relative, false},
                                         PlaceCase{"Unset", Folder::Unset, false}),
                         vorn::test::CaseName());

}  // namespace
}  // namespace vorn::ui::test
