// The INI files that the Setup lines of a script create, and what the chart needs from them.
#pragma once

#include <cstdint>
#include <string>

#include "script.h"

namespace corvane::sim {

// Writes the lines of FILE to PATH, one per line; false if it cannot be written.
bool writeIniText(const IniText& file, const std::string& path);

// The bar gauge scale the module will use: BarFullGauge and BarFullNumber of section DATA as the
// Setup lines set them (the file beside the module over ./ATS.INI), with the module's defaults
// (140.0 and 60) for missing keys and values of 0 or less.
struct BarScale {
    double fullGauge = 140.0;
    int32_t fullNumber = 60;
};
BarScale barScale(const Script& script);

}  // namespace corvane::sim
