// --check keeps one module loaded for all its scripts and puts it back between them as loading
// left it: every script must run exactly as it does in a module loaded for it alone.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "loaders/module_loader.h"
#include "module_api.h"
#include "session.h"

namespace corvane::sim {
namespace {

namespace fs = std::filesystem;

// The scenarios that drive the module itself (not the simulator's stand-in), in name order, so
// that each runs after another with other settings and other beacons.
std::vector<fs::path> moduleScenarios() {
    std::vector<fs::path> scripts;
    for (const auto& entry : fs::directory_iterator(fs::path(CORVANE_SOURCE_DIR) / "tests" / "scenarios")) {
        const std::string name = entry.path().filename().string();
        if (entry.path().extension() == ".scn" && name.rfind("sim-stub-", 0) != 0) scripts.push_back(entry.path());
    }
    std::sort(scripts.begin(), scripts.end());
    return scripts;
}

// What a run prints (its trace or event log), and its exit status.
std::string runPrints(const fs::path& script, Report report, KeptModule* kept) {
    std::FILE* file = std::tmpfile();
    EXPECT_NE(file, nullptr);
    ScriptSource source;
    std::string error;
    EXPECT_TRUE(source.open(script.string(), error)) << error;
    int status = 0;
    {
        Output out(file);
        const RunRequest request{.loader = &nativeLoader,
                                 .kept = kept,
                                 .scriptName = script.filename().string(),
                                 .source = &source,
                                 .module = fs::absolute(CORVANE_MODULE_PATH),
                                 .report = report,
                                 .printFailures = false,
                                 .printWarnings = false};
        status = runScript(request, out).status;
    }
    std::string text = "exit " + std::to_string(status) + "\n";
    std::rewind(file);
    char buffer[4096];
    for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, file)) > 0;) text.append(buffer, n);
    std::fclose(file);
    return text;
}

TEST(KeptModule, EveryScenarioRunsInTheKeptModuleAsInAFreshOne) {
    const std::vector<fs::path> scripts = moduleScenarios();
    ASSERT_GT(scripts.size(), 20u);
    for (Report report : {Report::Trace, Report::Events}) {
        // One after the other in the kept module; then each in a module of its own, once the
        // kept one is gone (the platform's loader would give a new load of the same file the
        // module still loaded).
        std::vector<std::string> inKept;
        {
            KeptModule kept(nativeLoader);
            for (const fs::path& script : scripts) {
                inKept.push_back(runPrints(script, report, &kept));
                // The module really was kept and put back, not loaded afresh.
                ASSERT_TRUE(kept.holds() && !kept.off) << script;
            }
        }
        for (size_t i = 0; i < scripts.size(); ++i) {
            EXPECT_EQ(inKept[i], runPrints(scripts[i], report, nullptr))
                << scripts[i].filename() << (report == Report::Trace ? " (trace)" : " (event log)");
        }
    }
}

}  // namespace
}  // namespace corvane::sim
