/*
 * Writes a script's Setup INI lines to a file, replacing earlier content; binary mode keeps each
 * ending a bare '\n'.
 */
#include "setup_files.h"

#include <fstream>

#include "host_os.h"

namespace corvane::sim {

bool writeIniText(const IniText& file, const std::string& path) {
    std::ofstream out(os::pathOf(path), std::ios::binary | std::ios::trunc);
    for (const std::string& line : file.lines) out << line << '\n';
    out.flush();
    return static_cast<bool>(out);
}

}  // namespace corvane::sim
