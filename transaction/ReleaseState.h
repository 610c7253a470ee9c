// What the bus operations so far leave on the bus, and the release that lets go of it.
#pragma once

#include <cstdint>
#include <functional>

#include "adapter/BusAdapter.h"

namespace vorn::transaction {

// Told of every exchange with the adapter as soon as it is over (a front end's trace).
using ExchangeObserver = std::function<void(const ExchangeRecord&)>;

// Whether a start is owed its stop, whether the addressed device may still be sending, and
// whether a write message is under way. Each operation is told here after it went out, whatever
// its outcome, and Release ends what is left: BusTransaction keeps one, and so does a front end
// that drives the adapter one operation at a time (vorn-cli raw).
class ReleaseState {
  public:
    // A start or repeated start went out (perhaps only partly): a stop is owed from here on.
    void Started();
    // The address byte after a start: a device that acknowledged its read address starts
    // sending; one that acknowledged its write address begins a write message.
    void Addressed(bool read, bool acknowledged);
    // An address byte written as data (its direction bit need not be the message's): with the
    // write bit a write message begins; the device is not taken to be sending.
    void AddressByteWritten(std::uint8_t byte);
    // A data byte written.
    void Wrote() { m_deviceSending = false; }
    // A read begins: the write message, if any, is over.
    void Reading() { m_inWriteMessage = false; }
    // A byte read; acknowledged: the master asked for more, so the device may go on sending.
    void Read(bool acknowledged);
    // A stop or a bus reset went out: nothing is owed any more.
    void Stopped();
    // A write message cut part-way: no stop, which would make the device store the part already
    // sent; the next start drops it.
    void CutShort() { m_cutShort = true; }

    bool OwesStop() const { return m_owesStop; }
    bool DeviceSending() const { return m_deviceSending; }
    // A write address was acknowledged and only data bytes followed.
    bool InWriteMessage() const { return m_inWriteMessage; }

    // The stop owed, if any; true when none was owed or it succeeded (the adapter's
    // LastExchange() says how it failed). Where the device may still be sending, one byte is read
    // without acknowledge first: an acknowledged slave goes on driving the data line and can hold
    // it low, so that the stop never happens. Every exchange is told to observer.
    bool Release(CBusAdapter& bus, const ExchangeObserver& observer);

  private:
    bool m_owesStop = false;
    bool m_deviceSending = false;
    bool m_inWriteMessage = false;
    bool m_cutShort = false;
};

}  // namespace vorn::transaction
