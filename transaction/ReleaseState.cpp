// The bus state each operation leaves, and the release after a run that ended early.
#include "transaction/ReleaseState.h"

namespace vorn::transaction {

void ReleaseState::Started() {
    m_owesStop = true;
    m_deviceSending = false;
    m_inWriteMessage = false;
}

void ReleaseState::Addressed(bool read, bool acknowledged) {
    m_deviceSending = acknowledged && read;
    m_inWriteMessage = acknowledged && !read;
}

void ReleaseState::AddressByteWritten(std::uint8_t byte) {
    m_deviceSending = false;
    m_inWriteMessage = (byte & 1U) == 0;
}

void ReleaseState::Read(bool acknowledged) {
    m_deviceSending = acknowledged;
    m_inWriteMessage = false;
}

void ReleaseState::Stopped() {
    m_owesStop = false;
    m_deviceSending = false;
    m_inWriteMessage = false;
}

bool ReleaseState::Release(CBusAdapter& bus, const ExchangeObserver& observer) {
    if (!m_owesStop) {
        return true;
    }
    const bool sending = m_deviceSending;
    const bool cutShort = m_cutShort;
    Stopped();
    m_cutShort = false;
    if (cutShort) {
        return true;
    }
    const auto observed = [&](bool ok) {
        if (observer) {
            observer(bus.LastExchange());
        }
        return ok;
    };
    if (sending) {
        // The byte is thrown away; only the NACK matters. Its failure is not the release's: the
        // stop's reply says whether the bus is free.
        std::uint8_t ignored = 0;
        observed(bus.ReadByte(ignored, protocol::kNack));
    }
    return observed(bus.SendStop());
}

}  // namespace vorn::transaction
