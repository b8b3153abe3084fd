// The scripts a command line names. A folder stands for the *.scn files in it, sorted by name
// (and in every folder below it with --recursive), so that `--check layouts` runs a folder of
// layouts anywhere. On Windows, where the command prompt hands `*` and `?` to the program as
// typed, a name with them in its last part stands for the files that match, sorted
// (`--check layouts\*.scn`); elsewhere the shell has done that already.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane::sim {

#if defined(_WIN32)
constexpr bool expandWildcards = true;
#else
constexpr bool expandWildcards = false;
#endif

// ARGS with folders, and with WILDCARDS the names with * or ?, replaced by the scripts they
// stand for. A name that matches nothing stays as it is, so that its run says it cannot be
// read; a folder without a script is an error (Failure, exit status 2).
std::vector<std::string> expandScriptArguments(const std::vector<std::string>& args, bool recursive,
                                               bool wildcards = expandWildcards);

// Whether NAME matches PATTERN: * any run of characters, ? any one; letters in either case
// (file names on Windows are not case-sensitive).
bool matchesWildcard(std::string_view pattern, std::string_view name);

}  // namespace corvane::sim
