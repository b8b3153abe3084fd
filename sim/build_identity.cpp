/*
 * Answers which build a program or module is. simVersionBuild returns the text compiled into
 * corvane-sim. moduleIdentity reads a whole file as raw bytes and returns the first "Corvane
 * VERSION build ID" it holds. An unreadable file reads as empty bytes and so yields an empty
 * identity.
 */
#include "build_identity.h"

#include <cctype>
#include <fstream>
#include <iterator>
#include <string_view>

#include "corvane_build.h"

namespace corvane::sim {

namespace {

// The length of the run at AT made of characters ACCEPTED allows.
size_t runOf(std::string_view text, size_t at, bool (*accepted)(unsigned char)) {
    // Counts characters from AT forward until one fails ACCEPTED or the text ends; zero when the
    // first one already fails.
    size_t end = at;
    while (end < text.size() && accepted(static_cast<unsigned char>(text[end]))) ++end;
    return end - at;
}

// Digits and dots only, so "2.21" is a version; so is a run ending in a dot.
bool versionChar(unsigned char c) { return std::isdigit(c) != 0 || c == '.'; }
// Letters, digits and hyphens, so "27be962-dirty" is taken whole.
bool buildChar(unsigned char c) { return std::isalnum(c) != 0 || c == '-'; }

}  // namespace

const char* simVersionBuild() { return CORVANE_VERSION_BUILD; }

std::string moduleIdentity(const std::filesystem::path& path) {
    std::ifstream file(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    constexpr std::string_view name = "Corvane ", build = " build ";
    const std::string_view text(bytes);
    // "Corvane VERSION build ID" as the module's own text holds it.
    for (size_t at = text.find(name); at != std::string_view::npos; at = text.find(name, at + 1)) {
        size_t end = at + name.size();
        const size_t version = runOf(text, end, versionChar);
        // In "Corvane 2.21 build 27be962", the version run "2.21" has length 4 and is followed by
        // " build ". A bare "Corvane " or one without " build " is skipped.
        if (version == 0 || text.substr(end + version, build.size()) != build) continue;
        end += version + build.size();
        const size_t id = runOf(text, end, buildChar);
        if (id == 0) continue;
        // Returns the text from "Corvane" through the end of the ID run, with nothing after it.
        return std::string(text.substr(at, end + id - at));
    }
    return {};
}

}  // namespace corvane::sim
