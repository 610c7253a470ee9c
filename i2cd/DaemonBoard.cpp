// The board's presence, the anchor that holds it, and the search after a loss.
#include "i2cd/DaemonBoard.h"

#include <chrono>

#include "base/HexText.h"
#include "i2cd/OpenFile.h"

namespace vorn::i2cd {
namespace {

// Between searches while the board is away: a replugged USB adapter is back within a second.
constexpr std::chrono::milliseconds kSearchPause{1000};

}  // namespace

DaemonBoard::DaemonBoard(i2cdev::BoardRequest request, Say say)
    : m_request(std::move(request)), m_say(std::move(say)) {}

DaemonBoard::~DaemonBoard() {
    Stop();
}

bool DaemonBoard::Take(i2cdev::BoardOpening& opening) {
    std::unique_ptr<i2cdev::Client> client = i2cdev::Client::Open(m_request, opening);
    if (!client) {
        return false;
    }
    std::lock_guard lock(m_mutex);
    m_anchor = std::move(client);
    ++m_generation;
    m_present = true;
    return true;
}

std::unique_ptr<i2cdev::Client> DaemonBoard::OpenClient() {
    if (!m_present) {
        return nullptr;
    }
    i2cdev::BoardOpening opening;
    // The anchor holds the board, so this joins it without a search.
    return i2cdev::Client::Open(m_request, opening);
}

void DaemonBoard::Lost() {
    if (!m_present.exchange(false)) {
        return;
    }
    for (OpenFile* file : m_files) {
        file->DropClient();
    }
    std::unique_ptr<i2cdev::Client> anchor;
    {
        std::lock_guard lock(m_mutex);
        m_lostPort = m_anchor ? m_anchor->PortName() : std::string();
        anchor = std::move(m_anchor);
    }
    anchor.reset();  // the last reference: the port and its lock are given back
    if (m_say) {
        m_say("the board on " + base::EscapeText(m_lostPort) +
              " is gone; every call fails with EIO until it is back");
    }
    if (m_search.joinable()) {
        m_search.join();  // a search that ended with the board found, before this loss
    }
    m_search = std::thread([this] { SearchUntilFound(); });
}

void DaemonBoard::SearchUntilFound() {
    for (;;) {
        {
            std::lock_guard lock(m_mutex);
            if (m_stopping) {
                return;
            }
        }
        i2cdev::BoardOpening opening;
        std::unique_ptr<i2cdev::Client> client = i2cdev::Client::Open(m_request, opening);
        std::unique_lock lock(m_mutex);
        if (m_stopping) {
            lock.unlock();
            return;  // client goes here, with the board
        }
        if (client) {
            m_anchor = std::move(client);
            ++m_generation;
            m_present = true;
            const std::string port = m_anchor->PortName();
            lock.unlock();
            if (m_say) {
                m_say("the board is back on " + base::EscapeText(port));
            }
            return;
        }
        m_wake.wait_for(lock, kSearchPause, [this] { return m_stopping; });
    }
}

void DaemonBoard::Stop() {
    {
        std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_all();
    if (m_search.joinable()) {
        m_search.join();
    }
    m_present = false;
    for (OpenFile* file : m_files) {
        file->DropClient();
    }
    std::unique_ptr<i2cdev::Client> anchor;
    {
        std::lock_guard lock(m_mutex);
        anchor = std::move(m_anchor);
    }
}

std::string DaemonBoard::PortName() const {
    std::lock_guard lock(m_mutex);
    return m_anchor ? m_anchor->PortName() : std::string();
}

std::string DaemonBoard::Ident() const {
    std::lock_guard lock(m_mutex);
    std::string ident;
    if (m_anchor) {
        m_anchor->WithBoard([&](CBusAdapter& adapter) {
            const auto bytes = adapter.Ident();
            ident.assign(bytes.begin(), bytes.end());
        });
    }
    return base::EscapeText(ident);
}

void DaemonBoard::Attach(OpenFile* file) {
    m_files.insert(file);
}

void DaemonBoard::Detach(OpenFile* file) {
    m_files.erase(file);
}

}  // namespace vorn::i2cd
