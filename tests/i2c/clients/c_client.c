/* A C program on /dev/i2c-N as C programs use it: libi2c's SMBus calls, raw I2C_RDWR, read()
 * and write(), dup and fcntl, and the descriptor itself. It prints what it got, one line per
 * step, for the test to compare. Usage: c_client BUS */
#include <errno.h>
#include <fcntl.h>
#include <i2c/smbus.h>
#include <linux/i2c-dev.h>
#include <linux/i2c.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

/* Runs a fixed sequence of steps on one bus, in which later steps read back what earlier ones
   wrote at 0x08 and 0x09. The address set with I2C_SLAVE belongs to the open file, so the SMBus
   calls, read(), write() and a duplicated descriptor use the last one set, while I2C_RDWR names an
   address in each message. Only a failed open ends the run early, with status 1. */
static void PrintBytes(const char* what, const unsigned char* bytes, int count) {
    printf("%s", what);
    for (int i = 0; i < count; ++i) {
        printf(" %02x", bytes[i]);
    }
    printf("\n");
}

int main(int argc, char** argv) {
    if (argc != 2) {
        return 2;
    }
    char path[32];
    snprintf(path, sizeof path, "/dev/i2c-%s", argv[1]);
    const int fd = open(path, O_RDWR);
    if (fd < 0) {
        printf("open: %s\n", strerror(errno));
        return 1;
    }
    struct stat status;
    /* A failed fcntl gives -1, which has every bit set, so the sign is tested before FD_CLOEXEC. */
    const int flags = fcntl(fd, F_GETFD);
    printf("descriptor: %s, %s, %s\n", fd >= 3 ? "above the standard streams" : "low",
           fstat(fd, &status) == 0 ? "fstat works" : "fstat fails",
           flags >= 0 && (flags & FD_CLOEXEC) ? "close-on-exec" : "inherited by exec");

    unsigned long funcs = 0;
    ioctl(fd, I2C_FUNCS, &funcs);
    printf("funcs: i2c %s, 10-bit %s, block read %s\n", funcs & I2C_FUNC_I2C ? "yes" : "no",
           funcs & I2C_FUNC_10BIT_ADDR ? "yes" : "no",
           funcs & I2C_FUNC_SMBUS_READ_BLOCK_DATA ? "yes" : "no");

    ioctl(fd, I2C_SLAVE, 0x68);
    i2c_smbus_write_byte_data(fd, 0x08, 0x5a);
    printf("byte data: %02x\n", i2c_smbus_read_byte_data(fd, 0x08));
    const unsigned char block[] = {0x11, 0x22, 0x33};
    i2c_smbus_write_block_data(fd, 0x09, sizeof block, block);
    unsigned char got[I2C_SMBUS_BLOCK_MAX];
    /* A failed read returns a negative count, and PrintBytes then prints the label alone. */
    PrintBytes("block:", got, i2c_smbus_read_block_data(fd, 0x09, got));
    /* The block write sent its count ahead of the data, so a chip that stores bytes in sequence
       holds 5a 03 11 22 33 from 0x08 on. */
    PrintBytes("i2c block:", got, i2c_smbus_read_i2c_block_data(fd, 0x08, 5, got));

    unsigned char reg = 0x08;
    unsigned char two[2] = {0, 0};
    struct i2c_msg messages[] = {{0x68, 0, 1, &reg}, {0x68, I2C_M_RD, 2, two}};
    struct i2c_rdwr_ioctl_data transfer = {messages, 2};
    printf("rdwr: %d messages,", ioctl(fd, I2C_RDWR, &transfer));
    PrintBytes("", two, 2);

    const unsigned char pointer = 0x0a;
    unsigned char one = 0;
    /* The register pointer must be sent before the read, and C leaves the order of printf's
       arguments open, so the write has a statement of its own. */
    const ssize_t written = write(fd, &pointer, 1);
    printf("write: %zd, read: %zd,", written, read(fd, &one, 1));
    PrintBytes("", &one, 1);

    /* The copy gets number 10 or higher and shares the open file, so address 0x68 still applies
       after fd is closed. */
    const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 10);
    close(fd);
    printf("after close, the copy: %02x\n", i2c_smbus_read_byte_data(copy, 0x08));
    ioctl(copy, I2C_SLAVE, 0x51);
    errno = 0;
    const int absent = i2c_smbus_read_byte(copy);
    printf("absent: %d %s\n", absent, strerror(errno));
    const int unknown = ioctl(copy, 0x0709, 0);
    printf("unknown ioctl: %d %s\n", unknown, strerror(errno));
    close(copy);
    const int closed = i2c_smbus_read_byte(copy);
    printf("closed: %d %s\n", closed, strerror(errno));

    /* Every other path and descriptor as without the library, errno included. */
    const int missing = open("/dev/i2c-nothing", O_RDWR);
    /* Saved at once, since the calls that follow may overwrite errno. */
    const int missingErrno = errno;
    const int badClose = close(4321);
    const int badCloseErrno = errno;
    const int null = open("/dev/null", O_RDWR);
    char byte = 0;
    printf("others: %d %s, %d %s, /dev/null reads %zd\n", missing, strerror(missingErrno), badClose,
           strerror(badCloseErrno), read(null, &byte, 1));
    close(null);
    return 0;
}
