/*
 * Checks how program arguments become keys and values. joinCommandLine() glues them into one text,
 * setCommandLine() splits that text into a map, and getCommandLineValue() reads from it. The
 * splitting sees just the joined text, so the borders between the original arguments are lost,
 * which explains several of the odd results in the table.
 */
#include "app/Game.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Parsed
{
    std::vector<std::pair<std::string, std::string>> pairs; // in key order
    std::string output;
};

Parsed parse(const std::vector<const char*>& args)
{
    // A new Game for each call keeps pairs of one case out of the next. Capturing starts after it
    // is built, so the output holds what parsing prints.
    Game local;
    testing::internal::CaptureStdout();
    local.setCommandLine(joinCommandLine(static_cast<int>(args.size()), args.data()).c_str());
    Parsed result;
    result.output = testing::internal::GetCapturedStdout();
    for (auto it = local.getCommandLine().getConstIterator(); !it.atEnd(); it++)
        result.pairs.emplace_back(it->getKey().c_str(), it->getValue().c_str());
    return result;
}

using Pairs = std::vector<std::pair<std::string, std::string>>;

TEST(CommandLineTest, JoinAppendsABlankAfterEveryArgument)
{
    // The empty and the null argument each leave only their blank, so with the one after "game"
    // there are three blanks before "-k".
    const char* args[] = {"game", "", nullptr, "-k"};
    EXPECT_STREQ(joinCommandLine(4, args).c_str(), "game   -k ");
    EXPECT_STREQ(joinCommandLine(0, nullptr).c_str(), "");
}

TEST(CommandLineTest, ParsingTable)
{
    struct Case
    {
        const char* what;
        std::vector<const char*> args;
        Pairs expected;
        const char* output;
    };
    // The first word is taken as the program and dropped. With "/opt/my game/game" that word is
    // "/opt/my", and the rest, "game/game", becomes a stray value under the empty key. An empty
    // argument shows up as two blanks in a row: "-k", "", "v" joins to "-k  v ", giving k an empty
    // value and leaving v stray. Expected pairs stand in key order, not argument order.
    const Case cases[] = {
        {"= joins a key and its value; the first occurrence wins",
         {"game", "-a=1", "-a", "2"},
         {{"a", "1"}},
         "Command Line Arg Already Added: 2\n"},
        {"a key without a value is dropped", {"game", "-x", "-y", "3"}, {{"y", "3"}}, ""},
        {"a stray value goes under the empty key", {"game", "value"}, {{"", "value"}}, ""},
        {"a lone dash is a value", {"game", "-k", "-"}, {{"k", "-"}}, ""},
        {"every prefix character is removed",
         {"game", "--/k", "v", "+p", "1", ",c", "2"},
         {{"c", "2"}, {"k", "v"}, {"p", "1"}},
         ""},
        {"an empty argument is an empty value", {"game", "-k", "", "v"}, {{"", "v"}, {"k", ""}}, ""},
        {"keys are case-sensitive", {"game", "-Key", "1", "-key", "2"}, {{"Key", "1"}, {"key", "2"}}, ""},
        {"a program path with blanks adds values",
         {"/opt/my game/game", "-w", "1"},
         {{"", "game/game"}, {"w", "1"}},
         ""},
        {"no arguments at all", {}, {}, ""},
    };
    for (const Case& c : cases) {
        const Parsed parsed = parse(c.args);
        EXPECT_EQ(parsed.pairs, c.expected) << c.what;
        EXPECT_EQ(parsed.output, c.output) << c.what;
    }
}

TEST(CommandLineTest, SecretValuesAreNeverLogged)
{
    for (const char* key : {"-AUTH_PASSWORD", "-clientsecret"}) {
        // The key is given twice because the message about a repeated key is what prints a value,
        // and it prints the second one. The message itself must still appear, just without the
        // secret.
        const Parsed parsed = parse({"game", key, "first", key, "hunter2"});
        EXPECT_EQ(parsed.output.find("hunter2"), std::string::npos) << key;
        EXPECT_NE(parsed.output.find("Command Line Arg Already Added: "), std::string::npos) << key;
    }
    // Other keys keep their value in the line.
    EXPECT_EQ(parse({"game", "-clientid", "a", "-clientid", "b"}).output, "Command Line Arg Already Added: b\n");
}

TEST(CommandLineTest, LookUpAndBuildTexts)
{
    Game local;
    const char* args[] = {"game", "-fullscreen=1", "-epiclocale", "de"};
    local.setCommandLine(joinCommandLine(4, args).c_str());
    EXPECT_STREQ(local.getCommandLineValue("fullscreen").c_str(), "1");
    EXPECT_STREQ(local.getCommandLineValue("epiclocale").c_str(), "de");
    // A missing key and a null key both give empty text, so a caller cannot tell them from a key
    // whose value is empty.
    EXPECT_STREQ(local.getCommandLineValue("missing").c_str(), "");
    EXPECT_STREQ(local.getCommandLineValue(nullptr).c_str(), "");
    EXPECT_STREQ(Game::getBuildDate().c_str(), "2021-02-18T10:03:59");
    EXPECT_STREQ(Game::getBuildVersionString().c_str(), "[2021/02/18] Rev. 1.06.56953");
}

} // namespace
