/* What a C program may do to /dev/i2c-N beyond the i2c-dev calls, one line per step for the
 * test to compare: bad pointers (EFAULT, never a crash), stdio on the bus, the node as stat, the
 * compatibility stat and scandir see it, lseek and the vectored and positioned calls, and a
 * dup2 onto the library's own descriptor. Usage: edge_client BUS */
#define _GNU_SOURCE
#include <dirent.h>
#include <errno.h>
#include <fcntl.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/uio.h>
#include <unistd.h>

#if defined(__x86_64__) && !defined(__SANITIZE_ADDRESS__)
/* The stat older binaries call: glibc 2.33 and later keep it for them alone. (An
 * AddressSanitizer build cannot be loaded with the reference.) */
extern int XstatCompat(int, const char*, struct stat*);
__asm__(".symver XstatCompat, __xstat@GLIBC_2.2.5");
#define HAVE_XSTAT 1
#endif

static const char* Name(int result) {
    return result >= 0 ? "ok" : strerrorname_np(errno);
}

/* A write whose outcome the read after it shows. */
static void Put(int fd, const unsigned char* bytes, size_t count) {
    if (write(fd, bytes, count) < 0) {
        printf("write: %s\n", strerror(errno));
    }
}

static int OnlyBus(const struct dirent* entry) {
    return strncmp(entry->d_name, "i2c-", 4) == 0;
}

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    char path[32];
    snprintf(path, sizeof path, "/dev/i2c-%s", argv[1]);
    const int fd = open(path, O_RDWR);
    if (fd < 0 || ioctl(fd, I2C_SLAVE, 0x68) < 0) {
        printf("open: %s\n", strerror(errno));
        return 1;
    }
    const long page = sysconf(_SC_PAGESIZE);
    unsigned char* bad = mmap(NULL, (size_t)page, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    struct i2c_rdwr_ioctl_data badMessages = {(struct i2c_msg*)bad, 1};
    struct iovec badSegment = {bad, 1};
    struct stat status;
    printf(
        "bad pointers: read %s, write %s, funcs %s, rdwr %s, messages %s, smbus %s, "
        "readv %s, iovec %s, stat %s\n",
        Name((int)read(fd, bad, 1)), Name((int)write(fd, bad, 1)), Name(ioctl(fd, I2C_FUNCS, bad)),
        Name(ioctl(fd, I2C_RDWR, bad)), Name(ioctl(fd, I2C_RDWR, &badMessages)),
        Name(ioctl(fd, I2C_SMBUS, bad)), Name((int)readv(fd, &badSegment, 1)),
        Name((int)readv(fd, (struct iovec*)bad, 1)), Name(stat(path, (struct stat*)bad)));

    unsigned char reg = 0x08;
    unsigned char got[3] = {0, 0, 0};
    const unsigned char values[] = {0x08, 0x5a, 0x6b};
    struct iovec out[] = {{(void*)values, 3}};
    struct iovec in[] = {{got, 1}, {got + 1, 2}};
    const ssize_t written = writev(fd, out, 1);
    Put(fd, &reg, 1);
    const ssize_t readBack = readv(fd, in, 2);
    printf("vectored: writev %zd, readv %zd: %02x %02x %02x\n", written, readBack, got[0], got[1],
           got[2]);
    errno = 0;
    const off_t seek = lseek(fd, 0, SEEK_SET);
    const char* seekError = strerrorname_np(errno);
    Put(fd, &reg, 1);
    printf("positioned: lseek %lld %s, pread %zd, pwrite %zd\n", (long long)seek, seekError,
           pread(fd, got, 1, 100), pwrite(fd, &reg, 1, 100));

    FILE* stream = fopen(path, "r+");
    int streamFd = stream ? fileno(stream) : -1;
    ioctl(streamFd, I2C_SLAVE, 0x68);
    fwrite(&reg, 1, 1, stream);
    const int flushed = fflush(stream);
    unsigned char byte = 0;
    const size_t streamed = fread(&byte, 1, 1, stream);
    printf("stdio: fileno %s, fflush %d, fread %zu: %02x, fseek %s\n",
           streamFd > 2 && streamFd != fd ? "a descriptor of its own" : "none", flushed, streamed,
           byte, fseek(stream, 0, SEEK_SET) == 0 ? "ok" : strerrorname_np(errno));
    fclose(stream);

    struct stat node;
    const int fstatResult = fstat(fd, &node);
    const int statResult = stat(path, &status);
    printf("node: stat %s %u:%u, fstat %s\n",
           statResult == 0 && S_ISCHR(status.st_mode) ? "character device" : "other",
           major(status.st_rdev), minor(status.st_rdev),
           fstatResult == 0 && S_ISCHR(node.st_mode) ? "character device" : "other");
#ifdef HAVE_XSTAT
    memset(&status, 0, sizeof status);
    printf("compat stat: %s\n", XstatCompat(1, path, &status) == 0 && S_ISCHR(status.st_mode)
                                    ? "character device"
                                    : "other");
#else
    printf("compat stat: not in this build\n");
#endif
    struct dirent** entries = NULL;
    const int listed = scandir("/dev", &entries, OnlyBus, alphasort);
    printf("scandir /dev:");
    for (int i = 0; i < listed; ++i) {
        printf(" %s", entries[i]->d_name);
        free(entries[i]);
    }
    printf("\n");
    free(entries);

    /* The library's own descriptor, the port, is the highest open one: a dup2 onto it. */
    int highest = -1;
    for (int candidate = 3; candidate < 4096; ++candidate) {
        if (fcntl(candidate, F_GETFD) >= 0) {
            highest = candidate;
        }
    }
    const char* closeOwn = Name(close(highest));
    const int null = open("/dev/null", O_RDONLY);
    dup2(null, highest);
    reg = 0x08;
    Put(fd, &reg, 1);
    const ssize_t after = read(fd, &byte, 1);
    printf("the library's descriptor, %s: close %s; after dup2 onto it: read %zd, close %s\n",
           highest > 100 ? "high" : "low", closeOwn, after, Name(close(highest)));
    return 0;
}
