// The POSIX calls through which the profile layer and the flight recorder reach the file
// system, in one table of function pointers that holds the real calls. A test puts a stand-in
// into one entry to make that call fail as a full disk, a failing drive or a folder removed
// underneath would, without root, and puts the real table back afterwards
// (posixCalls = posixDefaults). Only Load, Dispose and the recorder's writer thread read it,
// never a frame; a test changes it only while no writer thread runs.
//
// Include this header before any system header: it asks for 64-bit file offsets and inode
// numbers in a 32-bit build too (without them readdir stops with EOVERFLOW at the first entry
// of a large file system), and every file that sees the table must see the same struct stat.
#pragma once

#ifndef _FILE_OFFSET_BITS
#define _FILE_OFFSET_BITS 64
#endif
#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>  // renameat

static_assert(sizeof(off_t) == 8, "platform/posix_calls.h must come before any system header");

namespace corvane::platform {

struct PosixCalls {
    int (*open)(const char* path, int flags, mode_t mode);
    int (*openat)(int folderFd, const char* path, int flags, mode_t mode);
    int (*close)(int fd);
    ssize_t (*read)(int fd, void* buffer, size_t size);
    ssize_t (*write)(int fd, const void* data, size_t size);
    int (*fsync)(int fd);
    int (*stat)(const char* path, struct stat* info);
    int (*fstat)(int fd, struct stat* info);
    int (*fstatat)(int folderFd, const char* path, struct stat* info, int flags);
    ssize_t (*readlinkat)(int folderFd, const char* path, char* buffer, size_t size);
    int (*faccessat)(int folderFd, const char* path, int mode, int flags);
    int (*fchown)(int fd, uid_t owner, gid_t group);
    int (*fchmod)(int fd, mode_t mode);
    int (*flock)(int fd, int operation);
    int (*renameat)(int fromFolderFd, const char* from, int toFolderFd, const char* to);
    int (*unlink)(const char* path);
    int (*unlinkat)(int folderFd, const char* name, int flags);
    int (*mkdir)(const char* path, mode_t mode);
    int (*dup)(int fd);
    DIR* (*opendir)(const char* path);
    DIR* (*fdopendir)(int fd);
    dirent* (*readdir)(DIR* folder);
    int (*closedir)(DIR* folder);
    int (*ftruncate)(int fd, off_t size);
};

// open and openat take their mode as a variadic argument, hence the wrappers.
inline constexpr PosixCalls posixDefaults{
    [](const char* path, int flags, mode_t mode) { return ::open(path, flags, mode); },
    [](int folderFd, const char* path, int flags, mode_t mode) { return ::openat(folderFd, path, flags, mode); },
    ::close,
    ::read,
    ::write,
    ::fsync,
    ::stat,
    ::fstat,
    ::fstatat,
    ::readlinkat,
    ::faccessat,
    ::fchown,
    ::fchmod,
    ::flock,
    ::renameat,
    ::unlink,
    ::unlinkat,
    ::mkdir,
    ::dup,
    ::opendir,
    ::fdopendir,
    ::readdir,
    ::closedir,
    ::ftruncate,
};

// Plain data, initialised before any code runs.
inline constinit PosixCalls posixCalls = posixDefaults;

}  // namespace corvane::platform
