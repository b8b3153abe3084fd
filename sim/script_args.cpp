#include "script_args.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <set>
#include <system_error>

#include "host_os.h"
#include "session.h"

namespace fs = std::filesystem;

namespace corvane::sim {

namespace {

bool isScript(const fs::directory_entry& entry) {
    std::error_code ec;
    return entry.is_regular_file(ec) && entry.path().extension() == ".scn";
}

// Adds the scripts in FOLDER, and with RECURSIVE those in the folders below it, to FOUND. Links
// to folders are followed, as Windows follows its links and junctions, but each folder is
// visited once by its identity (SEEN), so that a link back up (loop/up -> ..) ends there and a
// folder reached by two paths gives its scripts once, by the first path in sorted order.
void collectScripts(const fs::path& folder, bool recursive, std::set<os::FileIdentity>& seen,
                    std::vector<std::string>& found) {
    os::FileIdentity identity;
    if (os::fileIdentity(folder, identity) && !seen.insert(identity).second) return;
    std::vector<fs::path> below;
    std::error_code ec;
    for (fs::directory_iterator entry(folder, ec), end; !ec && entry != end; entry.increment(ec)) {
        std::error_code kind;
        if (recursive && entry->is_directory(kind)) {
            below.push_back(entry->path());
        } else if (isScript(*entry)) {
            found.push_back(os::textOf(entry->path()));
        }
    }
    if (ec) throw Failure{exitBadInput, "cannot list the folder " + os::textOf(folder) + ": " + ec.message()};
    std::sort(below.begin(), below.end());
    for (const fs::path& next : below) collectScripts(next, recursive, seen, found);
}

// The scripts in FOLDER (and below it when RECURSIVE), sorted by path.
std::vector<std::string> scriptsIn(const fs::path& folder, bool recursive) {
    std::vector<std::string> found;
    std::set<os::FileIdentity> seen;
    collectScripts(folder, recursive, seen, found);
    std::sort(found.begin(), found.end());
    return found;
}

// The files in ARG's folder whose names match ARG's last part, sorted; none when none match.
std::vector<std::string> wildcardMatches(const std::string& arg) {
    const fs::path path = os::pathOf(arg);
    const std::string pattern = os::textOf(path.filename());
    const fs::path folder = path.parent_path();
    std::vector<std::string> found;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator(folder.empty() ? fs::path(".") : folder, ec)) {
        std::error_code regular;
        if (entry.is_regular_file(regular) && matchesWildcard(pattern, os::textOf(entry.path().filename())))
            found.push_back(os::textOf(folder / entry.path().filename()));
    }
    std::sort(found.begin(), found.end());
    return found;
}

}  // namespace

bool matchesWildcard(std::string_view pattern, std::string_view name) {
    auto same = [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    };
    // The last * seen and where in NAME it was tried: on a mismatch it takes one more character.
    size_t p = 0, n = 0, star = std::string_view::npos, starName = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || (pattern[p] != '*' && same(pattern[p], name[n])))) {
            ++p, ++n;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (star != std::string_view::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') ++p;
    return p == pattern.size();
}

std::vector<std::string> expandScriptArguments(const std::vector<std::string>& args, bool recursive, bool wildcards) {
    std::vector<std::string> scripts;
    for (const std::string& arg : args) {
        std::error_code ec;
        if (fs::is_directory(os::pathOf(arg), ec)) {
            const std::vector<std::string> found = scriptsIn(os::pathOf(arg), recursive);
            if (found.empty()) {
                throw Failure{exitBadInput, "the folder " + arg + " holds no .scn script" +
                                                (recursive ? "" : " (--recursive looks in the folders below it)")};
            }
            scripts.insert(scripts.end(), found.begin(), found.end());
            continue;
        }
        const std::string name = os::textOf(os::pathOf(arg).filename());
        if (wildcards && name.find_first_of("*?") != std::string::npos) {
            const std::vector<std::string> found = wildcardMatches(arg);
            if (!found.empty()) {
                scripts.insert(scripts.end(), found.begin(), found.end());
                continue;
            }
        }
        scripts.push_back(arg);
    }
    return scripts;
}

}  // namespace corvane::sim
