// One open's calls on the board as it is now.
#include "i2cd/OpenFile.h"

#include <cerrno>

namespace vorn::i2cd {

// Carries one open's calls to a client that fits the board as it is now. The calls go through Run,
// which gets the client from Current, answers -EIO without one, and after a failure finds out
// whether the device itself is gone. Accepted settings are kept here as well as in the client, so
// that Current can give them to the next one. The object is attached to the board for its whole
// life, so the board must outlive it.
OpenFile::OpenFile(DaemonBoard& board) : m_board(board) {
    m_board.Attach(this);
}

OpenFile::~OpenFile() {
    m_board.Detach(this);
}

i2cdev::Client* OpenFile::Current() {
    if (!m_board.Present()) {
        return nullptr;
    }
    // A client from an earlier generation is not used again: one made at 1 is replaced once the
    // board is at 2.
    if (!m_client || m_generation != m_board.Generation()) {
        m_client.reset();
        // Read before the client is opened: should the number change meanwhile, the older one is
        // stored and the next call makes the client anew.
        const std::uint64_t generation = m_board.Generation();
        std::unique_ptr<i2cdev::Client> client = m_board.OpenClient();
        if (!client) {
            return nullptr;
        }
        // Settings first, the address last: it is checked against the 10-bit setting.
        client->Ioctl(I2C_TENBIT, m_tenBit ? 1 : 0);
        client->Ioctl(I2C_PEC, m_pec ? 1 : 0);
        client->Ioctl(I2C_SLAVE, m_address);
        m_client = std::move(client);
        m_generation = generation;
    }
    return m_client.get();
}

template <typename Call>
auto OpenFile::Run(Call&& call) -> decltype(call(std::declval<i2cdev::Client&>())) {
    i2cdev::Client* client = Current();
    if (client == nullptr) {
        return -EIO;
    }
    const auto result = call(*client);
    // A failure alone does not lose the board; only a system error in the last exchange does.
    if (result < 0) {
        bool gone = false;
        client->WithBoard(
            [&](CBusAdapter& adapter) { gone = adapter.LastExchange().sysError != 0; });
        if (gone) {
            m_board.Lost();  // drops this open's client too; the result stands
        }
    }
    return result;
}

int OpenFile::Setting(unsigned long request, unsigned long value) {
    const int result = Run([&](i2cdev::Client& client) { return client.Ioctl(request, value); });
    // Only accepted values are remembered, so a refused address does not replace the one in use.
    if (result == 0) {
        switch (request) {
            case I2C_SLAVE:
            case I2C_SLAVE_FORCE:
                m_address = value;
                break;
            case I2C_TENBIT:
                m_tenBit = value != 0;
                break;
            case I2C_PEC:
                m_pec = value != 0;
                break;
            // Retries and timeout reach the client but are not kept: one made after a loss starts
            // with its own.
            default:
                break;
        }
    }
    return result;
}

int OpenFile::Rdwr(const i2c_rdwr_ioctl_data& transfer) {
    return Run([&](i2cdev::Client& client) { return client.Rdwr(transfer); });
}

int OpenFile::Smbus(const i2c_smbus_ioctl_data& call) {
    return Run([&](i2cdev::Client& client) { return client.Smbus(call); });
}

ssize_t OpenFile::Read(void* buffer, std::size_t count) {
    return Run([&](i2cdev::Client& client) { return client.Read(buffer, count); });
}

ssize_t OpenFile::Write(const void* buffer, std::size_t count) {
    return Run([&](i2cdev::Client& client) { return client.Write(buffer, count); });
}

}  // namespace vorn::i2cd
