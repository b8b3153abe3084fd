// corvane-sim's script arguments: the wildcards it expands itself on Windows (tested here with
// the expansion asked for), and folders, which stand for their scripts everywhere.
#include <gtest/gtest.h>

#include <fstream>

#include "script_args.h"
#include "session.h"
#include "test_files.h"

namespace corvane::sim {
namespace {

struct WildcardCase {
    const char* pattern;
    const char* name;
    bool matches;
};

TEST(Wildcards, MatchAsTheCommandPromptsUsersExpect) {
    const WildcardCase cases[] = {
        {"*.scn", "north.scn", true},
        {"*.scn", "north.scn.bak", false},
        {"*.scn", ".scn", true},
        {"n?rth.scn", "north.scn", true},
        {"n?rth.scn", "nrth.scn", false},
        {"*o*.SCN", "north.scn", true},
        {"a*b*c", "aXbYbZc", true},
        {"a*b*c", "aXbYc", true},
        {"a*b*c", "aXcYb", false},
        {"*", "", true},
        {"?", "", false},
        {"north.scn", "north.scn", true},
    };
    for (const WildcardCase& c : cases)
        EXPECT_EQ(matchesWildcard(c.pattern, c.name), c.matches) << c.pattern << " against " << c.name;
}

class ScriptArguments : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* name : {"b.scn", "a.scn", "notes.txt", "sub/c.scn"}) {
            std::filesystem::create_directories(std::filesystem::path(dir.file(name)).parent_path());
            std::ofstream(dir.file(name)) << "load\n";
        }
    }
    testing_files::TempDir dir;
};

TEST_F(ScriptArguments, AWildcardStandsForTheFilesItMatchesSortedAndNothingElse) {
    const std::vector<std::string> scripts = expandScriptArguments({dir.file("*.scn")}, false, true);
    EXPECT_EQ(scripts, (std::vector<std::string>{dir.file("a.scn"), dir.file("b.scn")}));
    // Without the expansion (a shell has done it) or without a match, the name stays as given.
    EXPECT_EQ(expandScriptArguments({dir.file("*.scn")}, false, false), std::vector<std::string>{dir.file("*.scn")});
    EXPECT_EQ(expandScriptArguments({dir.file("*.trace")}, false, true), std::vector<std::string>{dir.file("*.trace")});
}

TEST_F(ScriptArguments, AFolderStandsForItsScriptsAndWithRecursiveThoseBelowIt) {
    EXPECT_EQ(expandScriptArguments({dir.path()}, false, false),
              (std::vector<std::string>{dir.file("a.scn"), dir.file("b.scn")}));
    EXPECT_EQ(
        expandScriptArguments({dir.path(), dir.file("a.scn")}, true, false),
        (std::vector<std::string>{dir.file("a.scn"), dir.file("b.scn"), dir.file("sub/c.scn"), dir.file("a.scn")}));
    std::filesystem::create_directory(dir.file("empty"));
    EXPECT_THROW(expandScriptArguments({dir.file("empty")}, true, false), Failure);
}

// Links to folders are followed (as Windows follows links and junctions), each folder once: a
// link back up ends there rather than running the same scripts again a level deeper each time,
// and a folder reached twice gives its scripts once.
TEST_F(ScriptArguments, WithRecursiveEveryFolderIsVisitedOnceHoweverLinksReachIt) {
    namespace fs = std::filesystem;
    testing_files::TempDir elsewhere;
    std::ofstream(elsewhere.file("d.scn")) << "load\n";
    fs::create_directory(dir.file("loop"));
    fs::create_directory_symlink("..", dir.file("loop/up"));
    fs::create_directory_symlink(elsewhere.path(), dir.file("shared"));
    fs::create_directory_symlink(dir.file("sub"), dir.file("sub-again"));
    EXPECT_EQ(expandScriptArguments({dir.path()}, true, false),
              (std::vector<std::string>{dir.file("a.scn"), dir.file("b.scn"), dir.file("shared/d.scn"),
                                        dir.file("sub/c.scn")}));
}

}  // namespace
}  // namespace corvane::sim
