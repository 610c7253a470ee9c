// BusCalls straight on an i2c-dev client, counting the transfers that reached it.
#pragma once

#include "i2cd/BusCalls.h"
#include "i2cdev/Client.h"

namespace vorn::i2cd {

// Passes each call unchanged to the client and returns its result, so tests can compare results
// and see how many transfers were tried. The client is held by reference and must outlive this
// object. Setting is not counted, as it is no transfer.
class ClientCalls final : public BusCalls {
  public:
    explicit ClientCalls(i2cdev::Client& client) : m_client(client) {}

    int Setting(unsigned long request, unsigned long value) override {
        return m_client.Ioctl(request, value);
    }
    int Rdwr(const i2c_rdwr_ioctl_data& transfer) override {
        // Counted before the call, so a transfer that fails counts too.
        ++m_transfers;
        return m_client.Rdwr(transfer);
    }
    int Smbus(const i2c_smbus_ioctl_data& call) override {
        ++m_transfers;
        return m_client.Smbus(call);
    }
    ssize_t Read(void* buffer, std::size_t count) override {
        ++m_transfers;
        return m_client.Read(buffer, count);
    }
    ssize_t Write(const void* buffer, std::size_t count) override {
        ++m_transfers;
        return m_client.Write(buffer, count);
    }
    int Transfers() const { return m_transfers; }

  private:
    i2cdev::Client& m_client;
    int m_transfers = 0;
};

}  // namespace vorn::i2cd
