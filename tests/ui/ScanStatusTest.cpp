// The status line and the address field during and after a scan: the address reached, each found
// address in turn, and the whole list where the line is too short for it.
#include <gtest/gtest.h>

#include <QSignalSpy>
#include <QTest>
#include <QTimer>
#include <vector>

#include "tests/support/DialogHarness.h"
#include "tests/ui/ScanBoards.h"

namespace vorn::ui::test {
namespace {

const QString kHeading = QStringLiteral("The Following Addresses Were Found: ");

// A board at the real byte time: the scan takes a while, and the status line follows it.
TEST(Scan, OnASlowBoardTheStatusLineShowsTheAddressReached) {
    sim::SimConfig slow;
    slow.pace = true;
    DialogHarness harness(slow);
    harness.Dialog().show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&harness.Dialog()));
    QStringList seen;  // what an observer of the screen reads, sampled from the dialog's loop
    QTimer sampler;
    QObject::connect(&sampler, &QTimer::timeout, [&] {
        const QString status = harness.Text("IDC_STATUS");
        if (seen.isEmpty() || seen.back() != status) {
            seen << status;
        }
    });
    sampler.start(1);
    harness.Click("IDC_FIND_DEVICES");
    sampler.stop();
    ASSERT_GE(seen.size(), 3) << "the status line stood still during the scan";
    int last = -1;
    for (const QString& status : seen.mid(1)) {
        if (!status.startsWith(QStringLiteral("Scanning: "))) {
            break;
        }
        const int address = status.mid(10, 2).toInt(nullptr, 16);
        EXPECT_GT(address, last) << status.toStdString();
        last = address;
    }
    EXPECT_GT(last, 0);
    EXPECT_EQ(harness.Text("IDC_STATUS"), kHeading + QStringLiteral("90h a0h d0h "));
}

TEST(Scan, AddressFieldTakesEachFoundAddressInTurn) {
    DialogHarness harness(Devices({{"eeprom", 0x10}, {"rtc", 0x20}}));
    QSignalSpy addressChanges(harness.Field("IDC_ADDRESS"), &QLineEdit::textChanged);
    harness.Click("IDC_FIND_DEVICES");
    ASSERT_EQ(addressChanges.count(), 2);
    EXPECT_EQ(addressChanges.at(0).at(0).toString(), QStringLiteral("10"));
    EXPECT_EQ(addressChanges.at(1).at(0).toString(), QStringLiteral("20"));
}

}  // namespace
}  // namespace vorn::ui::test

namespace vorn::ui::test {
namespace {

TEST(Scan, TheWholeListIsInTheStatusLinesTooltipAndAccessibleDescription) {
    // 24 devices: more than the status line shows.
    std::vector<sim::DevicePlacement> devices;
    QString list = QStringLiteral("The Following Addresses Were Found: ");
    for (int a = 0x10; a < 0x10 + 24 * 2; a += 2) {
        devices.push_back({"sensor", static_cast<std::uint8_t>(a)});
        list += QString::asprintf("%02xh ", a);
    }
    DialogHarness harness(Devices(devices));
    harness.Click("IDC_FIND_DEVICES");
    QLineEdit* status = harness.Field("IDC_STATUS");
    ASSERT_EQ(status->text(), list);
    EXPECT_GT(status->fontMetrics().horizontalAdvance(list), status->width());
    EXPECT_EQ(status->toolTip(), list);
    EXPECT_EQ(status->accessibleDescription(), list);
}

}  // namespace
}  // namespace vorn::ui::test
