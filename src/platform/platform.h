// The few operating-system services the module needs: its own file path, whether a file
// exists, and the profile (INI) functions. On Windows these are the kernel's own functions;
// elsewhere they are small stand-ins with the same behaviour (profile_posix.cpp).
#pragma once

#include <cstdint>

#ifndef _WIN32
#include <climits>
#endif

namespace corvane::platform {

// Room for the longest path the platform hands out, its zero byte and a few characters more
// (an extension that grows): the classic limit on Windows (260 UTF-16 units, each at most three
// bytes of the UTF-8 the module keeps paths in). Elsewhere a host may open the module by a
// relative name from a working folder deeper than PATH_MAX, and the module's absolute path is
// then longer than any one call takes (posix_paths.h reaches such files): room for four times
// that.
#ifdef _WIN32
inline constexpr uint32_t pathBufferSize = 3 * 260 + 8;
#else
inline constexpr uint32_t pathBufferSize = 4 * PATH_MAX + 8;
#endif

// Paths are UTF-8 on Windows (the platform layer speaks to the system in UTF-16) and the file
// system's own bytes elsewhere.

// The full path of the module's own file, ended by a zero byte; false if it cannot be had
// (the buffer then holds an empty text). Asked once, at attach: on Linux a module opened by a
// relative name is placed against the working directory of that moment.
bool moduleFilePath(char* buffer, uint32_t size);

// True if a file or folder of that name exists.
bool fileExists(const char* path);

// The integer value of KEY in SECTION of the profile file at PATH; DEFAULTVALUE when the file,
// the section, the key or the value is missing.
int32_t getProfileInt(const char* section, const char* key, int32_t defaultValue, const char* path);

// Copies the text of KEY (DEFAULTVALUE when missing) into BUFFER, cut to SIZE - 1 characters and
// ended by a zero byte; returns the number of characters copied.
uint32_t getProfileString(const char* section, const char* key, const char* defaultValue, char* buffer, uint32_t size,
                          const char* path);

// Sets KEY in SECTION to VALUE, creating the file, the section and the key line as needed and
// leaving every other line as it was. False if the file could not be written; the old file is
// then left whole.
bool writeProfileString(const char* section, const char* key, const char* value, const char* path);

// While one of these lives, the profile reads take each file from memory after the first read
// of it, so that reading every key of a settings file opens it once. It is meant for a Load's
// reading of one file, on the one thread that reads at that time: the reads see the file as
// it stood at the first read, a write through these functions drops what was kept, and the
// next batch reads the file anew. A batch inside another does nothing. On Windows it does
// nothing: the platform's functions read the file themselves.
class ProfileReadBatch {
public:
    ProfileReadBatch();
    ~ProfileReadBatch();
    ProfileReadBatch(const ProfileReadBatch&) = delete;
    ProfileReadBatch& operator=(const ProfileReadBatch&) = delete;

private:
    bool outermost_ = false;
};

struct ProfileEntry {
    const char* key;
    const char* value;
};

// Sets the COUNT keys of ENTRIES in SECTION, in order, to the same result as COUNT calls of
// writeProfileString. On Linux the file is read and replaced once for all of them; on Windows
// each key goes to the platform's own function. False if any key was not written.
bool writeProfileStrings(const char* section, const ProfileEntry* entries, uint32_t count, const char* path);

}  // namespace corvane::platform
