// The caller's memory, named by an address that may be unmapped, read-only or unaligned: copied
// as the kernel's copy_from_user and copy_to_user copy it, so that a bad address gives -EFAULT
// and never a fault of the process, and no access assumes an alignment.
#pragma once

#include <cstddef>

namespace vorn::i2cdev {

// 0, or -EFAULT when any of the count bytes at from cannot be read (nothing else is promised of
// to then). A count of 0 copies nothing and succeeds, whatever the address.
int CopyFromCaller(void* to, const void* from, std::size_t count);
// 0, or -EFAULT when any of the count bytes at to cannot be written (some may have been).
int CopyToCaller(void* to, const void* from, std::size_t count);

template <typename T>
int ReadFromCaller(T& value, const void* from) {
    return CopyFromCaller(&value, from, sizeof value);
}

template <typename T>
int WriteToCaller(void* to, const T& value) {
    return CopyToCaller(to, &value, sizeof value);
}

}  // namespace vorn::i2cdev
