// smbus2's calls on the i2c-dev core: the address selected, then one I2C_SMBUS or I2C_RDWR.
#include "python/Smbus.h"

#include <fcntl.h>

#include <cerrno>
#include <string>

#include "python/Arguments.h"
#include "python/BusErrors.h"

namespace vorn::python {
namespace {

namespace py = pybind11;

constexpr unsigned kMaxAddress7 = 0x7F;
constexpr int kLowestOwnFd = 3;  // never one of the standard streams

// A descriptor that stands for the open and can do nothing: read(), write() and ioctl() on it
// fail (EBADF), so that code which drives smbus2's fd itself learns at once that it reaches no
// bus here, where a /dev/null would take its writes and report them done.
base::UniqueFd OwnDescriptor() {
    const base::UniqueFd null(::open("/dev/null", O_PATH | O_CLOEXEC));
    if (!null) {
        ThrowOsError(errno, "/dev/null");
    }
    base::UniqueFd own(::fcntl(null.Get(), F_DUPFD_CLOEXEC, kLowestOwnFd));
    if (!own) {
        ThrowOsError(errno, "/dev/null");
    }
    return own;
}

}  // namespace

Smbus::Smbus(py::handle bus, bool force, std::chrono::milliseconds wait, int window)
    : m_force(force), m_wait(wait), m_window(window) {
    if (!bus.is_none()) {
        Open(bus);
    }
}

void Smbus::Open(py::handle bus) {
    const std::optional<std::string> port =
        py::isinstance<SearchPorts>(bus) ? std::nullopt : PortArgument(bus);
    Close();
    auto board = std::make_shared<BoardSession>(port, Holder::Smbus, m_wait, m_window);
    m_fd = OwnDescriptor();
    m_board = std::move(board);
}

void Smbus::Close() {
    // The calls of other threads hold the session until they have ended with ValueError.
    if (const std::shared_ptr<BoardSession> board = std::move(m_board)) {
        m_fd.Reset();
        board->Close();
    }
}

std::shared_ptr<BoardSession> Smbus::Board() const {
    if (!m_board) {
        throw py::value_error("I/O operation on a closed SMBus");
    }
    return m_board;
}

py::object Smbus::Fd() const {
    return m_board ? py::object(py::int_(m_fd.Get())) : py::object(py::none());
}

unsigned long Smbus::Funcs() const {
    unsigned long funcs = 0;
    if (m_board) {
        m_board->Client().Ioctl(I2C_FUNCS, reinterpret_cast<unsigned long>(&funcs));
    }
    return funcs;
}

bool Smbus::Pec() const {
    return m_board && m_board->Client().Pec();
}

void Smbus::EnablePec(bool enable) {
    const std::shared_ptr<BoardSession> board = Board();
    if ((Funcs() & I2C_FUNC_SMBUS_PEC) == 0) {
        ThrowOsError(EOPNOTSUPP, "SMBUS_PEC is not a feature");
    }
    board->Client().Ioctl(I2C_PEC, enable ? 1 : 0);
}

std::optional<std::string> Smbus::PortName() const {
    return m_board ? std::optional(m_board->PortName()) : std::nullopt;
}

py::object Smbus::Ident() const {
    return m_board ? py::object(m_board->Ident()) : py::object(py::none());
}

void Smbus::Call(py::handle address, std::uint8_t readWrite, std::uint8_t command,
                 std::uint32_t size, i2c_smbus_data* data) {
    const auto device = static_cast<std::uint8_t>(IntArgument(address, "i2c_addr", kMaxAddress7));
    const std::shared_ptr<BoardSession> board = Board();
    m_address = device;
    const i2c_smbus_ioctl_data call{readWrite, command, size, data};
    board->Transact([&](i2cdev::Client& client, std::string* what) {
        const int selected = client.Ioctl(I2C_SLAVE, device, what);
        return selected < 0 ? selected : client.Smbus(call, what);
    });
}

void Smbus::Rdwr(std::span<I2cMsg* const> messages) {
    const std::shared_ptr<BoardSession> board = Board();
    // The core's messages point into buffers of their own; the bytes read come back to the
    // i2c_msg objects once the transfer went through.
    std::vector<std::vector<std::uint8_t>> buffers;
    std::vector<i2c_msg> plan;
    buffers.reserve(messages.size());
    for (const I2cMsg* message : messages) {
        buffers.push_back(message->WireBuffer());
        plan.push_back({message->addr, message->flags, static_cast<__u16>(message->WireLength()),
                        buffers.back().data()});
    }
    const i2c_rdwr_ioctl_data transfer{plan.data(), static_cast<__u32>(plan.size())};
    board->Transact(
        [&](i2cdev::Client& client, std::string* what) { return client.Rdwr(transfer, what); });
    for (std::size_t i = 0; i < messages.size(); ++i) {
        messages[i]->TakeRead(buffers[i]);
    }
}

}  // namespace vorn::python
