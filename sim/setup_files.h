// The INI files that the Setup lines of a script create.
#pragma once

#include <cstdint>
#include <string>

#include "script.h"

namespace corvane::sim {

// Writes the lines of FILE to PATH, one per line; false if it cannot be written.
bool writeIniText(const IniText& file, const std::string& path);

}  // namespace corvane::sim
