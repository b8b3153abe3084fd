// Stand-ins for the POSIX file calls of platform/posix_calls.h that fail the way a full disk,
// a failing drive or a folder removed underneath would, so that every failure path of the
// profile layer and of the flight recorder is tested without root. Include this header first.
#pragma once

#include "platform/posix_calls.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstddef>
#include <type_traits>

namespace corvane::testing_faults {

using platform::posixCalls;
using platform::posixDefaults;

// Any call of the table failing with ERROR: -1, or no folder for opendir and its kin.
template <int Error, typename R, typename... Args>
R failing(Args...) {
    errno = Error;
    if constexpr (std::is_pointer_v<R>) {
        return nullptr;
    } else {
        return R(-1);
    }
}

// A disk with ROOM bytes left: a write that does not fit writes what does (a short write), the
// next one fails with diskError (ENOSPC for a full disk, EIO for a failing drive); cutting a
// file back gives its bytes back. Counts the writes tried after a failure before the file was
// cut back, by whichever thread writes.
inline std::atomic<size_t> room{0};
inline std::atomic<int> diskError{ENOSPC};
inline std::atomic<int> writesAfterFailure{0};
inline std::atomic<bool> diskFailed{false};

inline ssize_t writeWithinRoom(int fd, const void* data, size_t size) {
    if (diskFailed.load()) ++writesAfterFailure;
    const size_t fits = std::min(size, room.load());
    if (fits == 0) {
        diskFailed = true;
        errno = diskError.load();
        return -1;
    }
    const ssize_t n = posixDefaults.write(fd, data, fits);
    if (n > 0) room -= static_cast<size_t>(n);
    return n;
}

inline int truncateWithinRoom(int fd, off_t size) {
    struct stat info {};
    if (posixDefaults.fstat(fd, &info) != 0) return -1;
    const int result = posixDefaults.ftruncate(fd, size);
    if (result == 0 && info.st_size > size) {
        room += static_cast<size_t>(info.st_size - size);
        diskFailed = false;
    }
    return result;
}

// Installs writeWithinRoom and truncateWithinRoom for a disk with BYTES left that fails with
// ERROR.
inline void diskWithRoom(size_t bytes, int error) {
    room = bytes;
    diskError = error;
    posixCalls.write = writeWithinRoom;
    posixCalls.ftruncate = truncateWithinRoom;
}

// The table as a test changed it while alive, the real calls again afterwards. Swap entries
// before a writer thread starts and let this go after it was joined.
class SwappedCalls {
public:
    SwappedCalls() {
        writesAfterFailure = 0;
        diskFailed = false;
    }
    ~SwappedCalls() { posixCalls = posixDefaults; }
    SwappedCalls(const SwappedCalls&) = delete;
    SwappedCalls& operator=(const SwappedCalls&) = delete;
};

}  // namespace corvane::testing_faults
