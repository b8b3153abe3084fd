// Files whose whole path is longer than the system's calls take (PATH_MAX). A host may open
// the module by a short relative name from deep in folders, and the module's INI file beside
// it is then named by a longer absolute path; such a file is reached through its folder,
// opened a piece of the path at a time, and its name in that folder.
#pragma once

namespace corvane::platform {

// Opens the folder PATH names its file in, for use as the folder of the *at calls only
// (O_PATH: no read permission is needed, as none is to name a file in it): in one call when the
// folder's path is short enough, else a piece of whole names at a time. NAME is set to the file's
// name inside PATH ("." when PATH ends in '/'). Returns the descriptor, or -1 with errno set.
// Calls through posixCalls (posix_calls.h).
int openFolderOf(const char* path, const char** name);

}  // namespace corvane::platform
