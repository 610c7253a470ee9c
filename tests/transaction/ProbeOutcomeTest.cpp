// What a probe's exchanges make of its address, the scan's rule for giving up on the adapter, and
// the found list's words.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/support/CaseName.h"
#include "transaction/AddressProbe.h"
#include "transaction/ScanText.h"

namespace vorn::transaction {
namespace {

using test::PrintTo;

// One exchange of a probe as it went: nothing back (-), the success code (+), another full reply
// (x), or a full reply with more bytes behind it (s, stale).
ExchangeRecord Exchange(char how) {
    ExchangeRecord record;
    record.replyLength = 1;
    record.received = how == '-' ? 0 : how == 's' ? 2 : 1;
    record.succeeded = how == '+';
    record.stale = how == 's';
    return record;
}

// Start, address byte, stop.
AddressProbe Probe(const char* exchanges) {
    AddressProbe probe;
    probe.start = Exchange(exchanges[0]);
    probe.addressByte = Exchange(exchanges[1]);
    probe.stop = Exchange(exchanges[2]);
    return probe;
}

struct OutcomeCase {
    const char* name;
    const char* exchanges;
    ProbeOutcome outcome;
};

class Outcome : public testing::TestWithParam<OutcomeCase> {};

TEST_P(Outcome, AnAddressCountsOnlyBetweenAConfirmedStartAndStop) {
    EXPECT_EQ(Probe(GetParam().exchanges).Outcome(), GetParam().outcome);
}

INSTANTIATE_TEST_SUITE_P(
    Probes, Outcome,
    testing::Values(OutcomeCase{"Acknowledged", "+++", ProbeOutcome::Present},
                    OutcomeCase{"NotAcknowledged", "+x+", ProbeOutcome::Absent},
                    OutcomeCase{"StartAnsweredWrongly", "x++", ProbeOutcome::NotUnderstood},
                    OutcomeCase{"StopAnsweredWrongly", "++x", ProbeOutcome::NotUnderstood},
                    OutcomeCase{"WrongStartSilentAddress", "x-+", ProbeOutcome::NotUnderstood},
                    OutcomeCase{"StartUnanswered", "-++", ProbeOutcome::NoReply},
                    OutcomeCase{"StopUnanswered", "++-", ProbeOutcome::NoReply},
                    OutcomeCase{"AddressByteUnanswered", "+-+", ProbeOutcome::NoReply},
                    OutcomeCase{"AddressByteStale", "+s+", ProbeOutcome::NoReply}),
    test::CaseName());

// The rule over probes that answered (A), went silent (S), got a reply to everything but the
// address byte (U), or got a wrong reply to their start (W).
struct WatchCase {
    const char* name;
    const char* probes;
    int unanswered;
    int notUnderstood;
    bool stopped;
};

AddressProbe WatchProbe(char kind) {
    switch (kind) {
        case 'S':
            return Probe("---");
        case 'U':
            return Probe("+-+");
        case 'W':
            return Probe("x+x");
        default:
            return Probe("+x+");
    }
}

class Watch : public testing::TestWithParam<WatchCase> {};

TEST_P(Watch, CountsWhatIsUnknownAndStopsOnlyOnAddressBytesUnansweredInARow) {
    ScanWatch watch;
    for (const char* kind = GetParam().probes; *kind != '\0'; ++kind) {
        watch.Add(WatchProbe(*kind));
    }
    EXPECT_EQ(watch.Unanswered(), GetParam().unanswered);
    EXPECT_EQ(watch.NotUnderstood(), GetParam().notUnderstood);
    EXPECT_EQ(watch.AdapterStopped(), GetParam().stopped);
}

INSTANTIATE_TEST_SUITE_P(
    Rule, Watch,
    testing::Values(WatchCase{"AllAnswered", "AAAAAA", 0, 0, false},
                    WatchCase{"ThreeSilentInARow", "ASSSA", 3, 0, false},
                    WatchCase{"FourSilentInARow", "ASSSS", 4, 0, true},
                    WatchCase{"SilenceBrokenByAnAnswer", "SSSASSS", 6, 0, false},
                    WatchCase{"AddressBytesUnansweredAlone", "UUUU", 4, 0, true},
                    WatchCase{"SilentAndUnansweredMixed", "SUSU", 4, 0, true},
                    WatchCase{"NonsenseNeverStops", "WWWWWW", 0, 6, false}),
    test::CaseName());

TEST(ScanText, TheFoundListInTheStatusLinesWords) {
    EXPECT_EQ(FoundAddressesText({}), "No Addresses Found");
    const std::vector<std::uint8_t> edges{0x00, 0xFE};
    EXPECT_EQ(FoundAddressesText(edges), "The Following Addresses Were Found: 00h feh ");
}

}  // namespace
}  // namespace vorn::transaction
