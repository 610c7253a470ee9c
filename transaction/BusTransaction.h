// One transaction on the bus built step by step, with the first failure kept as data.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <vector>

#include "adapter/BusAdapter.h"
#include "transaction/DeviceAddress.h"
#include "transaction/ReleaseState.h"
#include "transaction/StepFailure.h"

namespace vorn::transaction {

// Asked before every step: how many times the work has been asked to end so far (signals,
// KeyboardInterrupts). 0 goes on; 1 ends the transaction, but a write message under way is
// finished first and stopped, so that a device that stores at the stop (an EEPROM's page)
// gets the whole message or none of it; kEndNow or more ends it at once, even mid-message.
// A check that returns bool gives 0 or 1.
using InterruptCheck = std::function<int()>;
inline constexpr int kEndNow = 2;

// The start and write address of the next read byte data, sent ahead behind the read and stop
// of the one before it; the next transaction judges their replies as its own.
struct OpenedAhead {
    bool sent = false;
    DeviceAddress device;
    std::vector<ExchangeRecord> records;  // their replies, in order; fewer where one was lost
};

// Every step asks the interrupt check first and does nothing once it ended the transaction. A
// step that fails (or is interrupted) returns false; the caller then releases the bus with
// Release.
//
// A start answered "bus held" (a device left sending by an earlier session keeps the data line
// low) is met with the adapter's bus reset and made once more; only when the bus is still held
// does the start fail (Failure().held).
class BusTransaction {
  public:
    explicit BusTransaction(CBusAdapter& bus, InterruptCheck interrupted = {},
                            ExchangeObserver observer = {})
        : m_bus(bus), m_interrupted(std::move(interrupted)), m_observer(std::move(observer)) {}

    // A start, or a repeated start while the transaction is open; a held bus is reset once.
    bool Start();
    // The address phase after a start. A 10-bit read sends 11110xx0, the low byte, a repeated
    // start and 11110xx1, or 11110xx1 alone when this device was the last one addressed.
    bool Address(const DeviceAddress& device, bool read);
    // step names the byte for the failure (step.byte is set to byte).
    bool Write(std::uint8_t byte, Step step);
    // last: not acknowledged, so that the device lets go of the data line.
    bool Read(std::uint8_t& byte, bool last, const Step& step);

    // The adapter sends commands ahead of their replies (its window is open).
    bool Windowed() const { return m_bus.Windowed(); }
    enum class RunOutcome : std::uint8_t { Done, Failed, FellBack };
    // bytes.size() reads in a row, every one acknowledged but the last one when nackLast; step
    // names the first (its index counts on). With the adapter's window open the reads go out
    // ahead of their replies (no read depends on another's value); else each is a Read. Failed:
    // a read failed (Failure() says which) or the check ended it. FellBack: the window lost a
    // reply, the bytes and the device's place are uncertain, and the adapter is in lockstep:
    // the caller releases the bus and does the whole transaction again.
    RunOutcome ReadRun(std::span<std::uint8_t> bytes, bool nackLast, Step step);
    // SMBus's read byte data: start, write address, reg, repeated start, read address, one byte
    // read without acknowledge, stop; the outcome, Failure() and what Release() does are those
    // of the steps one by one. With the adapter's window open only the address bytes are waited
    // for (a failed one ends the transaction): the start and the write address go out together,
    // then reg, the repeated start and the read address, then the read and the stop, and with
    // openNext the start and write address of the next read byte data of the device behind them
    // (into ahead, which the next transaction is given). A held start is reset once and the
    // read made again from there; a lost reply releases the bus and makes the read again.
    bool ReadByteData(const DeviceAddress& device, std::uint8_t reg, std::uint8_t& byte,
                      OpenedAhead& ahead, bool openNext);
    // An opening sent ahead that no read byte data used: the stop that ends it (none where its
    // start found the bus held and so opened nothing).
    bool CloseOpening(OpenedAhead& ahead);

    // The stop that ends the transaction; it is owed no longer, whatever its outcome. After a
    // write message that an end request let finish, the stop still goes out (and succeeds as
    // any stop), and WasInterrupted() is true from then on.
    bool Stop();

    // The stop that releases the bus after a failure or an interruption, when one is owed;
    // false when it failed (the adapter's LastExchange() says how). Where the device may still
    // be sending (its read address acknowledged, or the last byte read acknowledged), one byte
    // is read without acknowledge first: an acknowledged slave goes on driving the data line
    // and can hold it low, so that the stop never happens. A write message cut short by
    // kEndNow gets no stop: the stop would make the device store the part already sent.
    bool Release();

    // The first failing step; meaningless while every step succeeded or after an interruption.
    const StepFailure& Failure() const { return m_failure; }
    // The interrupt check ended the transaction: it stopped there, not at a failure.
    bool WasInterrupted() const { return m_wasInterrupted; }
    // The write step that kEndNow kept from going out in the middle of a write message (the
    // step and those after it were never sent), for the front end to say what was left.
    const std::optional<Step>& CutShort() const { return m_cutShort; }

  private:
    // inWriteMessage: the step is a byte of a write message already under way, which a first
    // end request lets finish.
    bool CheckInterrupt(bool inWriteMessage = false);
    bool Fail(const Step& step, bool wasWrite);
    bool FailAt(const Step& step, bool wasWrite, const ExchangeRecord& exchange);
    // A start of kind found the bus held: one bus reset, then the start once more.
    bool StartAfterHeld(StepKind kind);
    bool AddressPhase(const DeviceAddress& device, bool read);
    // Something asked the transaction to end, without deciding anything yet.
    bool EndAsked() const;
    // The steps of ReadByteData one by one, from its start, its register byte, or its read.
    bool ReadByteDataSteps(const DeviceAddress& device, std::uint8_t reg, std::uint8_t& byte);
    bool ReadByteDataFromRegister(const DeviceAddress& device, std::uint8_t reg,
                                  std::uint8_t& byte);
    bool ReadByteDataFromRead(std::uint8_t& byte);
    // The read and the stop in one go, with openNext the next opening behind them.
    bool ReadAndStopAhead(const DeviceAddress& device, std::uint8_t reg, std::uint8_t& byte,
                          OpenedAhead& ahead, bool openNext);
    // The opening of a read byte data sent ahead: its replies judged, the release told.
    enum class Opening : std::uint8_t { Addressed, Failed, Lost, Held };
    Opening JudgeOpening(const DeviceAddress& device,
                         std::span<const ExchangeRecord> records);
    void Observe(std::span<const ExchangeRecord> records) const;
    // Passes the adapter's record of the exchange just made to the observer; returns ok.
    bool Observed(bool ok);

    CBusAdapter& m_bus;
    InterruptCheck m_interrupted;
    ExchangeObserver m_observer;
    bool m_wasInterrupted = false;
    // An end request came while a write message was under way: it ends at the message's end.
    bool m_endDeferred = false;
    std::optional<Step> m_cutShort;
    // The stop owed, the device that may be sending, the write message under way.
    ReleaseState m_release;
    // The 10-bit device addressed in full since the stop: it answers 11110xx1 alone.
    std::optional<std::uint16_t> m_tenBitAddressed;
    StepFailure m_failure;
};

}  // namespace vorn::transaction
