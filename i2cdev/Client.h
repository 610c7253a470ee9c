// One open of the board as a Linux I2C bus, as one descriptor of /dev/i2c-N is one: the
// selected address and flags, and the i2c-dev ioctls, read() and write() on the shared board.
//
// Every front end that speaks i2c-dev (the preload library, the Python module) goes through
// this class, so that both give the same bytes and the same errors:
//
//   i2cdev::BoardOpening opening;
//   std::unique_ptr<i2cdev::Client> client = i2cdev::Client::Open({port, interrupted}, opening);
//   if (!client) { opening.error: ENOENT, EACCES, EBUSY, ENODEV or EINTR; opening.reason }
//   client->Ioctl(I2C_SLAVE, 0x50);                         // 0 or -errno, as the kernel's
//   i2c_smbus_data data{};
//   i2c_smbus_ioctl_data call{I2C_SMBUS_READ, 0x10, I2C_SMBUS_BYTE_DATA, &data};
//   std::string why;
//   int result = client->Smbus(call, &why);                 // 0: data.byte; -EREMOTEIO, why
//   client->Rdwr(messages, &why);                           // messages carried out, or -errno
//   client->Close();                                        // or let it go
//
// Results are the kernel's: 0 (or a count) on success, -errno on failure (the fault codes are
// in FaultCodes.h and MessageRunner.h), and where given a line that says what failed.
// Caller memory: every pointer a call is given (ioctl's argument, the messages, their buffers,
// the SMBus data, read()'s and write()'s buffer) is read and written as i2c-dev copies from and
// to user memory (CallerMemory.h): a bad address gives -EFAULT, never a fault, and no pointer
// needs any alignment. Where i2c-dev finds a bad buffer only after the transfer (a read's), the
// transfer has been on the wire.
// A board that stops answering (kSilentExchangesToGiveUp) fails every later transfer with -EIO.
//
// Threads: any call from any thread. All transactions of the process, on every client, run one
// at a time. Close() waits for a call under way on this client; calls after it give -EBADF.
// The Client object itself must outlive the calls made on it.
// Locks: Open and every call may wait for the board (the search, another thread's transaction)
// and ask the interruption check meanwhile; the Python module calls them with the GIL released,
// and its check takes the GIL back for itself.
// Interruption: the check given to Open (or SetInterruptCheck) is asked before each exchange
// with the board and says how many times the caller was asked to end (a bool check: once).
// Once, the transaction ends as after a failure (a read under way ends with a byte not
// acknowledged, then the stop) and the call gives -EINTR; but a write message under way is
// carried out whole and stopped first (a call whose last message it was succeeds). Twice
// (transaction::kEndNow), even a write message ends at once, without a stop, and the words
// say what was left of it.
// A start that finds the bus held by a device resets the bus once and starts again; a bus
// still held gives -EBUSY.
// fork: in the child, a Client inherited from the parent gives -ENODEV and its Close() touches
// nothing; the child may Open anew, which succeeds once the parent has given the board back.
#pragma once

#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <sys/types.h>

#include <atomic>
#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>

#include "i2cdev/SharedBoard.h"
#include "transaction/AddressProbe.h"

namespace vorn::i2cdev {

// What the board can do, as I2C_FUNCS reports it: plain I2C with 10-bit addresses, NOSTART and
// the protocol mangling flags, and every SMBus transaction emulated, PEC included.
inline constexpr unsigned long kFunctionality = I2C_FUNC_I2C | I2C_FUNC_10BIT_ADDR |
                                                I2C_FUNC_PROTOCOL_MANGLING | I2C_FUNC_NOSTART |
                                                I2C_FUNC_SMBUS_EMUL_ALL;

// The longest read() or write() and I2C_RDWR message, as the kernel's i2c-dev has it.
inline constexpr std::size_t kMaxMessageLength = 8192;

// A board that let this many exchanges in a row go without a byte has stopped answering (the
// scan gives up after as many silent probes): every later transfer fails at once with EIO, so
// that a tool on a dead board ends in seconds instead of waiting out each exchange.
inline constexpr int kSilentExchangesToGiveUp = transaction::kSilentProbesToGiveUp;
inline constexpr const char* kStoppedWords =
    "the board has stopped answering (4 exchanges in a row without a reply); close the bus and "
    "open it again";

inline bool BoardStopped(const CBusAdapter& adapter) {
    return adapter.LastExchange().silentInARow >= kSilentExchangesToGiveUp;
}

class Client {
  public:
    // Joins the process's board; the first open of the process searches (BoardRef::Acquire).
    // nullptr when there is no board, opening saying why.
    static std::unique_ptr<Client> Open(const BoardRequest& request, BoardOpening& opening);

    ~Client() { Close(); }
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // I2C_SLAVE, I2C_SLAVE_FORCE, I2C_TENBIT, I2C_PEC, I2C_FUNCS, I2C_RDWR, I2C_SMBUS,
    // I2C_RETRIES, I2C_TIMEOUT, with arg as ioctl(2) passes it (a value or a pointer); -ENOTTY
    // for any other request, -EFAULT for a pointer that cannot be read or written.
    int Ioctl(unsigned long request, unsigned long arg, std::string* what = nullptr);

    // I2C_RDWR: at most I2C_RDWR_IOCTL_MAX_MSGS messages of at most kMaxMessageLength bytes;
    // the messages carried out (all), or -errno, the read buffers then untouched. The struct
    // itself is the caller's own; the messages and buffers it points to are caller memory.
    int Rdwr(const i2c_rdwr_ioctl_data& transfer, std::string* what = nullptr);
    // I2C_SMBUS for the selected address, with the PEC when I2C_PEC is on; call.data is caller
    // memory, of which only the bytes the size uses are read and written, as i2c-dev does.
    int Smbus(const i2c_smbus_ioctl_data& call, std::string* what = nullptr);
    // read() and write(): one message to the selected address, at most kMaxMessageLength bytes
    // (more are cut to it); the bytes moved, or -errno.
    ssize_t Read(void* buffer, std::size_t count, std::string* what = nullptr);
    ssize_t Write(const void* buffer, std::size_t count, std::string* what = nullptr);

    // Runs work(adapter) alone on the board, for raw access beside the i2c-dev calls; 0, or
    // -EBADF (closed) / -ENODEV (inherited across fork) without running it.
    template <typename Work>
    int WithBoard(Work&& work) {
        return Call([&](CBusAdapter& adapter) {
            std::forward<Work>(work)(adapter);
            return 0;
        });
    }

    void SetInterruptCheck(transaction::InterruptCheck interrupted);
    // Gives this client's reference back; the last one of the process gives the board back.
    void Close();

    std::uint16_t Address() const { return m_address; }
    bool TenBit() const { return m_tenBit; }
    bool Pec() const { return m_pec; }
    std::string PortName() const { return m_board.PortName(); }

  private:
    explicit Client(BoardRef board, transaction::InterruptCheck interrupted)
        : m_board(std::move(board)), m_interrupted(std::move(interrupted)) {}

    int SetAddress(unsigned long address);
    int Messages(i2c_msg* messages, std::size_t count, std::string* what);
    // Runs an i2c-dev transfer, work(adapter) -> int, with Call; on a board that has stopped
    // answering it fails at once with -EIO and runs nothing.
    template <typename Work>
    int Transact(std::string* what, Work&& work) {
        return Call([&](CBusAdapter& adapter) {
            if (BoardStopped(adapter)) {
                if (what != nullptr) {
                    *what = kStoppedWords;
                }
                return -EIO;
            }
            return work(adapter);
        });
    }
    // Runs work(adapter) -> int with this client's call lock and the board's bus lock held.
    template <typename Work>
    int Call(Work&& work) {
        if (m_closed) {
            return -EBADF;
        }
        if (!m_board.IsValid()) {
            return -ENODEV;  // before the lock: a thread of the parent may have held it at fork
        }
        std::lock_guard lock(m_callMutex);
        int result = -EBADF;
        if (!m_closed && !m_board.Run([&](CBusAdapter& adapter) { result = work(adapter); })) {
            result = -ENODEV;
        }
        return result;
    }

    BoardRef m_board;
    std::mutex m_callMutex;  // held for a call's whole length, and to close
    std::atomic<bool> m_closed{false};
    transaction::InterruptCheck m_interrupted;
    std::atomic<std::uint16_t> m_address{0};
    std::atomic<bool> m_tenBit{false};
    std::atomic<bool> m_pec{false};
};

}  // namespace vorn::i2cdev
