/*
 * Runs the script under bash once per case, each time in a fresh temporary folder filled with stub
 * programs. The stubs echo their name and arguments, so the captured standard output shows which
 * program the script started and how. Exit status, standard output and standard error are then
 * compared with the case's expected values.
 */
#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <map>
#include <string>

namespace {

namespace fs = std::filesystem;

void writeProgram(const test::TempDir& tmp, const std::string& name, const std::string& body)
{
    const fs::path path = tmp.write(name, "#!/bin/sh\n" + body + "\n");
    // The owner's execute bit is what lets a script start these files by path or through PATH.
    fs::permissions(path, fs::perms::owner_all, fs::perm_options::replace);
}

// The checkout's run.sh, in a copy of the checkout whose installer, configure step, build tool,
// game and xvfb-run only say that they ran.
TEST(RunScriptTest, SaysWhenTheGameRunsOnAScreenNobodySees)
{
    const std::string script = test::TempDir::read("run.sh"); // tests run from the checkout
    ASSERT_FALSE(script.empty());
    const struct
    {
        const char* name;
        const char* display;
        const char* buildDir; // relative to the copy; "" for the default
        std::string out;      // with @ for the copy's folder
        std::string err;
    } cases[] = {
        {"without a display", "", "", "xvfb-run -a -s -screen 0 1280x720x24 @/build/game novr\n",
         "run.sh: no DISPLAY set: the game runs under xvfb-run on a virtual screen that nobody sees.\n"},
        {"with a display", ":7", "", "game in @/build novr\n", ""},
        {"with a display and a build folder elsewhere", ":7", "elsewhere", "game in @/elsewhere novr\n", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        test::TempDir tmp;
        const std::string root = tmp.path().string();
        // Drops the script's first line, as writeProgram puts its own "#!" line on top. Bash is
        // named in the call below, so that line does not choose the shell.
        writeProgram(tmp, "run.sh", script.substr(script.find('\n') + 1));
        writeProgram(tmp, "scripts/install-deps.sh", "exit 0");
        writeProgram(tmp, "scripts/configure.sh", "exit 0");
        writeProgram(tmp, "bin/cmake", "exit 0");
        writeProgram(tmp, "bin/xvfb-run", "echo \"xvfb-run $*\"");
        // Both folders get a game that prints its own folder, so the output tells which of the two
        // was started.
        for (const char* folder : {"build", "elsewhere"})
            writeProgram(tmp, std::string(folder) + "/game", "echo \"game in $(dirname \"$0\") $*\"");
        // The copy's bin comes first, so the stub cmake and xvfb-run win over installed ones; the
        // system folders still supply tools such as dirname.
        const std::map<std::string, std::string> environment = {
            {"PATH", root + "/bin:/usr/bin:/bin"},
            {"DISPLAY", c.display},
            {"GAME_BUILD_DIR", *c.buildDir ? root + "/" + c.buildDir : ""}};
        const int status = test::runProgram({"/bin/bash", root + "/run.sh", "novr"}, root, environment,
                                            tmp.file("out.txt"), tmp.file("err.txt"));
        std::string out = c.out;
        // Swaps the first @ only, and each case has exactly one: "game in @/build novr" becomes
        // the copy's folder plus "/build novr". A case without it would make replace throw.
        out.replace(out.find('@'), 1, root);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(test::TempDir::read(tmp.file("out.txt")), out);
        EXPECT_EQ(test::TempDir::read(tmp.file("err.txt")), c.err);
    }
}

} // namespace
