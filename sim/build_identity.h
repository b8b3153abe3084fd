// Which build a program or a module is: "Corvane 2.21 build 27be962" (the version, then the
// commit's short hash, with "-dirty" when the tree had changes), as cmake/build_identity.cmake
// writes it into the module's flight recordings and into corvane-sim.
#pragma once

#include <filesystem>
#include <string>

namespace corvane::sim {

// corvane-sim's own version and build: "2.21 build 27be962".
const char* simVersionBuild();

// The identity the module file at PATH carries, "Corvane 2.21 build 27be962"; empty when it
// carries none (an older module, another module, or a file that cannot be read).
std::string moduleIdentity(const std::filesystem::path& path);

}  // namespace corvane::sim
