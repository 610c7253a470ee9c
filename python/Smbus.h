// The SMBus object: smbus2's calls as the i2c-dev core's I2C_SMBUS and I2C_RDWR on one open of
// the shared board, with smbus2's argument rules checked before anything is sent.
#pragma once

#include <chrono>

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include <linux/i2c-dev.h>
#include <linux/i2c.h>

#include <pybind11/pybind11.h>

#include "base/UniqueFd.h"
#include "python/BoardSession.h"
#include "python/I2cMsg.h"

namespace vorn::python {

// vorn.SEARCH: the bus that is the board on whichever of COM1..COM4 it answers.
struct SearchPorts {};

class Smbus {
  public:
    // bus None opens nothing (open() does it later). wait: how long an open waits for a board
    // another process holds.
    // window: commands ahead of their replies for the process's board (0: as it is).
    Smbus(pybind11::handle bus, bool force, std::chrono::milliseconds wait = {}, int window = 0);

    void Open(pybind11::handle bus);
    // Ends the calls of other threads with ValueError; the last open of the process gives the
    // board back.
    void Close();

    // smbus2's SMBus.fd: None while closed, else a descriptor of this open's own on which read(),
    // write() and ioctl() fail: the board's i2c-dev calls are this object's methods (or those of
    // a /dev/i2c-N under vorn-i2c).
    pybind11::object Fd() const;
    // I2C_FUNCS as smbus2's I2cFunc; I2cFunc(0) while closed.
    unsigned long Funcs() const;
    bool Pec() const;
    void EnablePec(bool enable);
    std::optional<std::string> PortName() const;
    pybind11::object Ident() const;

    // One I2C_SMBUS call to address (checked and remembered, as smbus2 does): the reply in data.
    void Call(pybind11::handle address, std::uint8_t readWrite, std::uint8_t command,
              std::uint32_t size, i2c_smbus_data* data);
    void Rdwr(std::span<I2cMsg* const> messages);

    // smbus2's SMBus.force: kept and given back, it changes nothing here.
    bool Force() const { return m_force; }
    void SetForce(bool force) { m_force = force; }
    // The address of the last call, none before the first.
    std::optional<std::uint8_t> Address() const { return m_address; }

  private:
    std::shared_ptr<BoardSession> Board() const;

    bool m_force = false;
    std::optional<std::uint8_t> m_address;

    std::shared_ptr<BoardSession> m_board;
    base::UniqueFd m_fd;
    std::chrono::milliseconds m_wait{0};
    int m_window = 0;
};

}  // namespace vorn::python
