// A run reads its script twice, checked whole and then run: the run must be of exactly what was
// checked. A file that grows, shrinks or changes between the two passes (a recording still
// being written, a file cut while it runs) fails with a message, and nothing of it that the
// check did not see is run. The file is changed by the source's hook as the second pass begins.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "loaders/module_loader.h"
#include "script.h"
#include "script_source.h"
#include "session.h"
#include "test_files.h"

namespace corvane::sim {
namespace {

using testing_files::readFile;
using testing_files::TempDir;
using testing_files::writeFile;

namespace fs = std::filesystem;

struct RunOutcome {
    int status;
    std::string message;
};

// Runs SCRIPT (written to a file), with CHANGE applied to the file as the run's pass begins.
RunOutcome runChangedBetweenPasses(const std::string& script, std::string (*change)(std::string)) {
    TempDir dir;
    const std::string path = dir.file("drive.scn");
    writeFile(path, script);
    ScriptSource source;
    std::string error;
    EXPECT_TRUE(source.open(path, error)) << error;
    source.rewound = [&](int pass) {
        if (pass == 1) writeFile(path, change(readFile(path)));
    };
    std::FILE* file = std::tmpfile();
    Output out(file);
    const RunRequest request{.loader = &nativeLoader,
                             .scriptName = "drive.scn",
                             .source = &source,
                             .module = fs::absolute(CORVANE_MODULE_PATH),
                             .report = Report::Nothing,
                             .printFailures = false,
                             .printWarnings = false};
    const RunResult result = runScript(request, out);
    std::fclose(file);
    return {result.status, result.message};
}

TEST(ScriptPasses, TheRunIsOfExactlyWhatWasChecked) {
    constexpr char passing[] = "load\nframe 0 0\nexpect brake == 0\n";
    constexpr char failingLast[] = "load\nframe 0 0\nexpect brake == 0\nframe 100 0\nexpect brake == 9\n";
    const struct {
        const char* what;
        const char* script;
        std::string (*change)(std::string);
        const char* message;  // null: the run goes through
    } cases[] = {
        {"unchanged", passing, [](std::string s) { return s; }, nullptr},
        {"grows by a gap the check never saw", passing,
         [](std::string s) {
             return s +
                    "# 5 calls lost here: the recorder's buffer was full, so a replay differs from here on\n"
                    "frame 100 0\n";
         },
         "drive.scn:4: the file grew after it was checked before the run"},
        {"shrinks by its failing expectation", failingLast,
         [](std::string s) { return s.substr(0, s.rfind("expect")); },
         "drive.scn:1: the file is shorter than when it was checked before the run"},
        {"changes at the same size", failingLast,
         [](std::string s) {
             s[s.rfind('9')] = '0';
             return s;
         },
         "drive.scn:1: the file changed after it was checked before the run"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RunOutcome outcome = runChangedBetweenPasses(c.script, c.change);
        if (c.message == nullptr) {
            EXPECT_EQ(outcome.status, exitDone) << outcome.message;
            continue;
        }
        EXPECT_EQ(outcome.status, exitBadInput);
        EXPECT_TRUE(outcome.message.starts_with(c.message)) << outcome.message;
    }
}

// A file of many pieces changed near its end: the second pass gives out the lines before the
// changed piece, as the first read them, and none of that piece.
TEST(ScriptPasses, NoLineOfAChangedPieceIsGivenOut) {
    TempDir dir;
    const std::string path = dir.file("long.scn");
    std::string text;
    for (int i = 0; text.size() < 3 * 4 * ScriptSource::maxLineBytes; ++i) {
        text += "# line " + std::to_string(i) + " of a long script\n";
    }
    writeFile(path, text);
    ScriptSource source;
    std::string error;
    ASSERT_TRUE(source.open(path, error)) << error;
    std::vector<std::string> first;
    source.rewind();
    for (std::string_view line; source.next(line);) first.emplace_back(line);
    const size_t changedAt = text.size() - 100;
    text[changedAt] = text[changedAt] == '1' ? '2' : '1';
    writeFile(path, text);
    source.rewind();
    std::vector<std::string> second;
    try {
        for (std::string_view line; source.next(line);) second.emplace_back(line);
        FAIL() << "the changed file was read whole";
    } catch (const ScriptError& e) {
        EXPECT_EQ(e.line, static_cast<int>(second.size()) + 1);
    }
    ASSERT_GT(second.size(), 0u);
    const size_t changedLine = static_cast<size_t>(std::count(text.begin(), text.begin() + changedAt, '\n'));
    EXPECT_LT(second.size(), changedLine);
    for (size_t i = 0; i < second.size(); ++i) ASSERT_EQ(second[i], first[i]) << i;
}

}  // namespace
}  // namespace corvane::sim
