// What a bus left open is given to let go of it: the stop a start is owed, after one byte read
// with NACK where a device may still be sending, and nothing where nothing is owed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "tests/adapter/AdapterOnBoard.h"
#include "tests/support/CaseName.h"
#include "transaction/ReleaseState.h"

namespace vorn::transaction {
namespace {

using vorn::test::PrintTo;

struct ReleaseCase {
    const char* name;
    // The operations before the release, each told to the state: S start, W/R the EEPROM's
    // write/read address (acknowledged), r the read address of an absent device, d a data byte,
    // a/n a byte read with ACK/NACK, P stop, x the write message cut short.
    std::string_view operations;
    std::vector<std::string> released;  // the commands of the release
};

const ReleaseCase kReleases[] = {
    {"NothingBeforeAStart", "", {}},
    {"NothingAfterTheStop", "SWdP", {}},
    {"AStartAloneGetsItsStop", "S", {"a3 00"}},
    {"AWriteMessageGetsItsStop", "SWd", {"a3 00"}},
    {"AnAcknowledgedReadAddressGetsANackFirst", "SR", {"a2 00", "a3 00"}},
    {"AByteReadWithAckGetsANackFirst", "SRa", {"a2 00", "a3 00"}},
    {"AByteReadWithNackEndedTheSending", "SRn", {"a3 00"}},
    {"AReadAddressNotAcknowledgedGetsTheStopAlone", "Sr", {"a3 00"}},
    {"AWriteMessageCutShortGetsNoStop", "SWdx", {}},
};

class Release : public test::AdapterOnBoard, public testing::WithParamInterface<ReleaseCase> {
  protected:
    void Perform(ReleaseState& state, char operation) {
        std::uint8_t byte = 0;
        switch (operation) {
            case 'S':
                m_adapter->SendStart();
                state.Started();
                return;
            case 'W':
            case 'R':
            case 'r': {
                const bool read = operation != 'W';
                const std::uint8_t address = operation == 'r' ? 0xA3 : (read ? 0xA1 : 0xA0);
                state.Addressed(read, m_adapter->WriteByte(address));
                return;
            }
            case 'd':
                m_adapter->WriteByte(0x00);
                state.Wrote();
                return;
            case 'a':
            case 'n':
                m_adapter->ReadByte(byte, operation == 'a' ? protocol::kAck : protocol::kNack);
                state.Read(operation == 'a');
                return;
            case 'P':
                m_adapter->SendStop();
                state.Stopped();
                return;
            case 'x':
                state.CutShort();
                return;
        }
        FAIL() << "no operation '" << operation << "'";
    }
};

TEST_P(Release, SendsWhatTheBusIsOwedOnceAndTellsTheObserver) {
    const ReleaseCase& c = GetParam();
    Start();
    ReleaseState state;
    for (const char operation : c.operations) {
        Perform(state, operation);
    }
    const auto sent = static_cast<std::size_t>(std::count_if(
        c.operations.begin(), c.operations.end(), [](char operation) { return operation != 'x'; }));
    const std::size_t before = CommandsOnceThereAre(sent).size();
    std::size_t observed = 0;
    EXPECT_TRUE(state.Release(*m_adapter, [&observed](const ExchangeRecord& record) {
        ++observed;
        EXPECT_TRUE(record.succeeded);
    }));
    EXPECT_FALSE(state.OwesStop());
    EXPECT_TRUE(state.Release(*m_adapter, {}));  // owed nothing more
    m_adapter->SendStart();                      // a marker: everything before it is logged
    const std::vector<std::string> all = CommandsOnceThereAre(before + c.released.size() + 1);
    std::vector<std::string> released;
    for (std::size_t i = before; i + 1 < all.size(); ++i) {
        released.push_back(all[i].substr(4, all[i].find(" ->") - 4));
    }
    EXPECT_EQ(released, c.released);
    EXPECT_EQ(observed, c.released.size());
    const std::vector<std::string> log = m_board->LogLines();
    EXPECT_EQ(std::count(log.begin(), log.end(), "stop-while-sending"), 0)
        << "the board saw a stop while its device was sending";
}

INSTANTIATE_TEST_SUITE_P(ReleaseState, Release, testing::ValuesIn(kReleases), test::CaseName());

}  // namespace
}  // namespace vorn::transaction
