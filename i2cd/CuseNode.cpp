// cuse_lowlevel glue: one request at a time on the daemon's own loop, so that a signal is seen
// between requests and the node goes only after the one under way was answered.
#define FUSE_USE_VERSION 35
#include "i2cd/CuseNode.h"

#include <cuse_lowlevel.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/uio.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <vector>

#include "i2cd/IoctlAnswer.h"
#include "i2cd/OpenFile.h"

namespace vorn::i2cd {
namespace {

struct NodeFile;

struct NodeContext {
    DaemonBoard* board;
    const NodeSettings* settings;
    bool made = false;
    std::set<NodeFile*> files;
};

// One open of the node and who made it (a release comes from the kernel, not from a process).
struct NodeFile {
    NodeFile(DaemonBoard& board, long pid) : file(board), opener(pid) {}
    OpenFile file;
    long opener;
};

NodeContext& ContextOf(fuse_req_t req) {
    return *static_cast<NodeContext*>(fuse_req_userdata(req));
}

NodeFile& NodeFileOf(const fuse_file_info* fi) {
    return *reinterpret_cast<NodeFile*>(static_cast<std::uintptr_t>(fi->fh));
}

OpenFile& FileOf(const fuse_file_info* fi) {
    return NodeFileOf(fi).file;
}

void InitDone(void* userdata) {
    auto& context = *static_cast<NodeContext*>(userdata);
    context.made = true;
    if (context.settings->ready) {
        context.settings->ready();
    }
}

void Open(fuse_req_t req, fuse_file_info* fi) {
    NodeContext& context = ContextOf(req);
    if (!context.board->Present()) {
        fuse_reply_err(req, EIO);
        return;
    }
    const fuse_ctx* caller = fuse_req_ctx(req);
    auto file = std::make_unique<NodeFile>(*context.board, static_cast<long>(caller->pid));
    fi->fh = reinterpret_cast<std::uintptr_t>(file.get());
    fi->direct_io = 1;
    fi->nonseekable = 1;
    if (context.settings->verbose) {
        std::fprintf(stderr, "vorn-i2cd: opened by process %ld (uid %ld)\n", file->opener,
                     static_cast<long>(caller->uid));
    }
    if (fuse_reply_open(req, fi) == 0) {
        context.files.insert(file.release());  // deleted by Release(), or at the end
    }
}

void Release(fuse_req_t req, fuse_file_info* fi) {
    NodeContext& context = ContextOf(req);
    NodeFile* file = &NodeFileOf(fi);
    if (context.settings->verbose) {
        std::fprintf(stderr, "vorn-i2cd: closed the open of process %ld\n", file->opener);
    }
    context.files.erase(file);
    delete file;
    fuse_reply_err(req, 0);
}

void Read(fuse_req_t req, size_t size, off_t, fuse_file_info* fi) {
    const ReadAnswer answer = AnswerRead(FileOf(fi), size);
    if (answer.result < 0) {
        fuse_reply_err(req, static_cast<int>(-answer.result));
        return;
    }
    fuse_reply_buf(req, reinterpret_cast<const char*>(answer.data.data()), answer.data.size());
}

void Write(fuse_req_t req, const char* buf, size_t size, off_t, fuse_file_info* fi) {
    const ssize_t result =
        AnswerWrite(FileOf(fi), {reinterpret_cast<const std::uint8_t*>(buf), size});
    if (result < 0) {
        fuse_reply_err(req, static_cast<int>(-result));
        return;
    }
    fuse_reply_write(req, static_cast<size_t>(result));
}

std::vector<iovec> Iovecs(const std::vector<CallerSpan>& spans) {
    std::vector<iovec> iov;
    iov.reserve(spans.size());
    for (const CallerSpan& span : spans) {
        iov.push_back(
            {reinterpret_cast<void*>(static_cast<std::uintptr_t>(span.address)), span.length});
    }
    return iov;
}

void Ioctl(fuse_req_t req, int cmd, void* arg, fuse_file_info* fi, unsigned flags,
           const void* inBuf, size_t inSize, size_t outSize) {
    const CallerAbi abi =
        (flags & FUSE_IOCTL_COMPAT) != 0 ? CallerAbi::Compat32 : CallerAbi::Native;
    const IoctlAnswer answer =
        AnswerIoctl(FileOf(fi), static_cast<unsigned int>(cmd),
                    static_cast<std::uint64_t>(reinterpret_cast<std::uintptr_t>(arg)),
                    {static_cast<const std::uint8_t*>(inBuf), inSize}, outSize, abi);
    if (answer.retry) {
        const std::vector<iovec> in = Iovecs(answer.in);
        const std::vector<iovec> out = Iovecs(answer.out);
        fuse_reply_ioctl_retry(req, in.data(), in.size(), out.data(), out.size());
    } else if (answer.result < 0) {
        fuse_reply_err(req, -answer.result);
    } else {
        fuse_reply_ioctl(req, answer.result, answer.data.data(), answer.data.size());
    }
}

}  // namespace

CuseDevice OpenCuse() {
    CuseDevice device;
    device.fd = ::open("/dev/cuse", O_RDWR | O_CLOEXEC);
    if (device.fd >= 0) {
        return device;
    }
    device.error = errno;
    switch (device.error) {
        case ENOENT:
        case ENODEV:
        case ENXIO:
            device.why = "this kernel has no CUSE (/dev/cuse is missing; modprobe cuse, as root)";
            break;
        case EACCES:
        case EPERM:
            device.why = "/dev/cuse is not open to this user (run vorn-i2cd as root)";
            break;
        default:
            device.why =
                std::string("/dev/cuse could not be opened (") + std::strerror(device.error) + ")";
            break;
    }
    return device;
}

NodeEnd ServeNode(int cuseFd, const NodeSettings& settings, DaemonBoard& board,
                  const EndSignals& signals) {
    NodeContext context{&board, &settings, false, {}};
    const std::string devName = "DEVNAME=i2c-" + std::to_string(settings.bus);
    const char* devInfo[] = {devName.c_str()};
    cuse_info info{};
    info.dev_info_argc = 1;
    info.dev_info_argv = devInfo;
    info.flags = CUSE_UNRESTRICTED_IOCTL;
    cuse_lowlevel_ops ops{};
    ops.init_done = InitDone;
    ops.open = Open;
    ops.release = Release;
    ops.read = Read;
    ops.write = Write;
    ops.ioctl = Ioctl;

    char program[] = "vorn-i2cd";
    char* argv[] = {program, nullptr};
    fuse_args args = FUSE_ARGS_INIT(1, argv);
    fuse_session* session = cuse_lowlevel_new(&args, &info, &ops, &context);
    fuse_opt_free_args(&args);  // the parse may have copied them
    if (session == nullptr) {
        ::close(cuseFd);
        return NodeEnd::Refused;
    }
    // libfuse takes an open channel as /dev/fd/N, and closes it with the session.
    const std::string channel = "/dev/fd/" + std::to_string(cuseFd);
    if (fuse_session_mount(session, channel.c_str()) != 0) {
        fuse_session_destroy(session);
        ::close(cuseFd);
        return NodeEnd::Refused;
    }

    NodeEnd end = NodeEnd::KernelEnded;
    fuse_buf buffer{};
    while (!EndSignals::Received()) {
        pollfd fds[2] = {{cuseFd, POLLIN, 0}, {signals.WakeFd(), POLLIN, 0}};
        if (::poll(fds, 2, -1) < 0) {
            continue;  // EINTR: the loop asks for the signal
        }
        if ((fds[0].revents & (POLLIN | POLLERR | POLLHUP)) == 0) {
            continue;
        }
        const int received = fuse_session_receive_buf(session, &buffer);
        if (received == -EINTR || received == -EAGAIN) {
            continue;
        }
        if (received <= 0) {
            end = context.made ? NodeEnd::KernelEnded : NodeEnd::Refused;
            break;
        }
        fuse_session_process_buf(session, &buffer);
    }
    if (EndSignals::Received()) {
        end = NodeEnd::Signal;
    }
    std::free(buffer.mem);
    fuse_session_destroy(session);  // closes /dev/cuse: the node goes
    // Descriptors still open elsewhere get ENODEV from the kernel from here on.
    for (NodeFile* file : context.files) {
        delete file;
    }
    return end;
}

}  // namespace vorn::i2cd
