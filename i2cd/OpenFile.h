// One open of the node: an i2cdev::Client of its own (address, 10-bit, PEC), made again with
// these settings when the board came back after a loss; EIO for every call while it is away.
#pragma once

#include <cstdint>
#include <memory>

#include "i2cd/BusCalls.h"
#include "i2cd/DaemonBoard.h"

namespace vorn::i2cd {

class OpenFile final : public BusCalls {
  public:
    explicit OpenFile(DaemonBoard& board);
    ~OpenFile() override;
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;

    int Setting(unsigned long request, unsigned long value) override;
    int Rdwr(const i2c_rdwr_ioctl_data& transfer) override;
    int Smbus(const i2c_smbus_ioctl_data& call) override;
    ssize_t Read(void* buffer, std::size_t count) override;
    ssize_t Write(const void* buffer, std::size_t count) override;

    // The board went: the client lets go of it.
    void DropClient() { m_client.reset(); }

  private:
    // The client of the board as it is now, or nullptr while it is away.
    i2cdev::Client* Current();
    // Runs call(client), EIO while away; a failure on a vanished device loses the board.
    template <typename Call>
    auto Run(Call&& call) -> decltype(call(std::declval<i2cdev::Client&>()));

    DaemonBoard& m_board;
    std::unique_ptr<i2cdev::Client> m_client;
    std::uint64_t m_generation = 0;
    // This open's settings, which outlive its client across a loss.
    unsigned long m_address = 0;
    bool m_tenBit = false;
    bool m_pec = false;
};

}  // namespace vorn::i2cd
