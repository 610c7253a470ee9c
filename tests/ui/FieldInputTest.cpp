// What the keyboard and the clipboard can put into the fields: a paste that does not fit is
// refused whole (the Menu key in every control: MenuKeyTest.cpp).
#include <gtest/gtest.h>

#include <QApplication>
#include <QClipboard>
#include <QSignalSpy>
#include <QTest>

#include "tests/support/CaseName.h"
#include "tests/support/DialogHarness.h"

namespace vorn::ui::test {
namespace {

using vorn::test::PrintTo;

struct PasteCase {
    const char* name;
    const char* before;  // the field's text, the cursor at its end
    const char* pasted;
    const char* after;
    bool refused;
};

const PasteCase kPastes[] = {
    {"SixteenDigitsFit", "", "0102030405060708", "0102030405060708", false},
    {"TwentyDigitsAreRefusedWhole", "", "0102030405060708090a", "", true},
    {"TooManyAfterWhatIsThereAlready", "0102", "03040506070809", "0102", true},
    {"WhatFitsAfterWhatIsThere", "0102", "030405060708", "0102030405060708", false},
};

class DataFieldPaste : public testing::TestWithParam<PasteCase> {};

TEST_P(DataFieldPaste, TakesAllOrNothing) {
    const PasteCase& c = GetParam();
    DialogHarness harness;
    for (const char* identifier : {"IDC_WRITE_DATA1", "IDC_WRITE_DATA2"}) {
        QLineEdit* field = harness.Field(identifier);
        field->setText(QString::fromLatin1(c.before));
        field->end(false);
        QApplication::clipboard()->setText(QString::fromLatin1(c.pasted));
        QSignalSpy rejected(field, &QLineEdit::inputRejected);  // what beeps
        field->paste();
        EXPECT_EQ(field->text(), QString::fromLatin1(c.after)) << identifier;
        EXPECT_EQ(rejected.count(), c.refused ? 1 : 0) << identifier;
    }
}

INSTANTIATE_TEST_SUITE_P(Pastes, DataFieldPaste, testing::ValuesIn(kPastes),
                         vorn::test::CaseName());

TEST(DataFieldTyping, StopsAtEightBytesAndRefusesTheSeventeenthDigit) {
    DialogHarness harness;
    QLineEdit* field = harness.Field("IDC_WRITE_DATA1");
    QSignalSpy rejected(field, &QLineEdit::inputRejected);
    QTest::keyClicks(field, QStringLiteral("0102030405060708F"));
    EXPECT_EQ(field->text(), QStringLiteral("0102030405060708"));
    EXPECT_EQ(rejected.count(), 1);
}

}  // namespace
}  // namespace vorn::ui::test
