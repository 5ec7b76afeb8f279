/*
 * Checks path helpers in two settings: as plain string functions without a device, and against
 * real files in a temporary folder with a null device installed as the global one. The string
 * tests are tables of input and expected result, including paths that must be refused. The file
 * tests share a fixture that sets the global device for one test and clears it afterwards, because
 * several helpers answer differently when there is none. Where a helper edits its argument in
 * place, the tests also check that a refusal leaves the text unchanged.
 */
#include "core/util/FileUtils.h"
#include "common/NullDeviceTest.h"
#include "core/DeviceAccess.h"

#include <IFileSystem.h>
#include <ILogger.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;

namespace {

TEST(FileUtilsTest, PathPieces)
{
    struct Case
    {
        const wchar_t* path;
        const wchar_t* baseName;
        const char* folder;
    };
    // Both slash kinds separate folders, and the last dot after the last separator starts the
    // extension, so "tree.big.obj" gives "tree.big" and the dot in "a.b/c" is left alone. A slash
    // in first position is not taken as a folder: "/tree.obj" keeps it in the base name and yields
    // an empty folder. A folder that is found keeps its trailing separator.
    const Case cases[] = {
        {L"Content/Meshes/tree.big.obj", L"tree.big", "Content/Meshes/"},
        {L"/tree.obj", L"/tree", ""},
        {L"Content\\Levels\\Start.irr", L"Start", "Content\\Levels\\"},
        {L"noext", L"noext", ""},
        {L"a.b/c", L"c", "a.b/"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(getFileBaseName(c.path), core::stringw(c.baseName)) << c.path;
        EXPECT_STREQ(getFolderNarrow(c.path).c_str(), c.folder);
    }
    EXPECT_STREQ(getFileBaseNameNarrow("Content/Definitions/Lantern.xml").c_str(), "Lantern");

    struct Strip
    {
        const char* in;
        const char* out;
    };
    // The text changes when it has a folder, a name and an extension. If one of them is missing,
    // as in "name.ext", "a.b/name" or "a/.ext", it stays as it was.
    for (const Strip& s : {Strip{"name.ext", "name.ext"}, Strip{"a/b/name.ext", "name"}, Strip{"a.b/name", "a.b/name"},
                           Strip{"a/.ext", "a/.ext"}}) {
        core::stringc text = s.in;
        stripFolderAndExtension(text);
        EXPECT_STREQ(text.c_str(), s.out) << s.in;
    }
}

TEST(FileUtilsTest, PlainPathNamesStayInTheirFolder)
{
    for (const char* plain : {"Quest12", "Quendle", "Map_x1_y2_w3_h4.dds", "a.b"})
        EXPECT_TRUE(isPlainPathName(plain)) << plain;
    // Two dots in a row are refused even inside a name, as in "x..y", while a single dot as in
    // "a.b" passes. Empty text, null, colons and both slash kinds are refused too.
    for (const char* refused : {"", "../Save", "a/b", "a\\b", "C:x", "..", "x..y"})
        EXPECT_FALSE(isPlainPathName(refused)) << refused;
    EXPECT_FALSE(isPlainPathName(nullptr));
}

TEST(FileUtilsTest, ContentPathRule)
{
    struct Case
    {
        const char* path;
        bool allowed;
    };
    // The prefix is case-sensitive and must be followed by a slash of either kind and something
    // more, so "Content/" alone fails. Here ".." is refused as a whole path part, while "a..b.png"
    // passes as a file name. An empty path is allowed.
    const Case cases[] = {
        {"", true},
        {"Content/Levels/Demo.irr", true},
        {"Content\\Textures\\Wall.png", true},
        {"content\\Textures\\Wall.png", false},
        {"ContEnt/S", false},
        {"Content/Textures/a..b.png", true},
        {"Content\\..\\secret.txt", false},
        {"/etc/passwd", false},
        {"C:/Windows/win.ini", false},
        {"Content/../secret.txt", false},
        {"Content/Levels/..", false},
        {"Levels/Demo.irr", false},
        {"Content", false},
        {"Content/", false},
        {"\\\\server\\share", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(isAllowedContentPath(c.path, "test.irr", "File"), c.allowed) << c.path;
    // With a folder as fourth argument, a path outside "Content/" is accepted, but climbing out
    // with ".." is still refused.
    EXPECT_TRUE(isAllowedContentPath("Meshes/Hut.irrmesh", "mine.irr", "Mesh", "UserLevels/Mine/"));
    EXPECT_FALSE(isAllowedContentPath("../Other/Hut.irrmesh", "mine.irr", "Mesh", "UserLevels/Mine/"));
}

TEST(FileUtilsTest, WithoutADeviceFilesCountAsPresent)
{
    // The results below depend on there being no global device, so a test that sets one has to
    // clear it again.
    ASSERT_EQ(getGameDevice(), nullptr);
    EXPECT_TRUE(fileExists("Content/NoSuchFile.xml"));
    // The two checks differ exactly here: without a device one says yes to a missing file and the
    // other says no.
    EXPECT_FALSE(fileExistsIfDevice("Content/Levels/Demo.irr"));
    core::stringc path = "Models/Rock.ext";
    // Since the file counts as present, the variant is accepted and "Low" is inserted before the
    // extension.
    EXPECT_TRUE(selectLowDetailVariant(path));
    EXPECT_STREQ(path.c_str(), "Models/RockLow.ext");
}

class FileUtilsDeviceTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        setGameDevice(device());
    }
    void TearDown() override
    {
        // Cleared before the base class tears down, so the global pointer does not outlive the
        // fixture's device.
        setGameDevice(nullptr);
        test::NullDeviceTest::TearDown();
    }
};

TEST_F(FileUtilsDeviceTest, DirectoriesFilesAndVariants)
{
    const std::string base = tmp().path().string();
    // Mixed separators on purpose: a backslash must split folders as well, not become part of a
    // name, and missing parents are created on the way.
    createDirectories((base + "\\A\\B/C").c_str());
    EXPECT_TRUE(std::filesystem::is_directory(base + "/A/B/C"));

    tmp().write("Rock.ext", "x");
    tmp().write("RockLow.ext", "x");
    tmp().write("Tree.ext", "x");
    core::stringc rock = (base + "/Rock.ext").c_str();
    EXPECT_TRUE(selectLowDetailVariant(rock));
    EXPECT_STREQ(rock.c_str(), (base + "/RockLow.ext").c_str());
    core::stringc tree = (base + "/Tree.ext").c_str();
    // There is no TreeLow.ext beside it, so the path must come back untouched.
    EXPECT_FALSE(selectLowDetailVariant(tree));
    EXPECT_STREQ(tree.c_str(), (base + "/Tree.ext").c_str());

    EXPECT_TRUE(fileExists((base + "/Tree.ext").c_str()));
    EXPECT_FALSE(fileExists((base + "/Nope.ext").c_str()));
    EXPECT_TRUE(deleteFile(core::stringw((base + "/Tree.ext").c_str())));
    EXPECT_FALSE(deleteFile(core::stringw((base + "/Tree.ext").c_str())));
}

TEST_F(FileUtilsDeviceTest, CollectingAskesTheListWhatEachEntryIs)
{
    std::filesystem::create_directories(tmp().path() / "Root" / "Sub");
    std::filesystem::create_directories(tmp().path() / "Root" / "v1.2");
    tmp().write("Root/a.xml", "x");
    tmp().write("Root/Sub/b.xml", "x");
    tmp().write("Root/v1.2/c.xml", "x");
    tmp().write("Root/README", "x");

    // Saved because the working directory belongs to the whole process. It is put back before the
    // first assertion, so a failure cannot leave later tests in a temporary folder.
    const std::filesystem::path before = std::filesystem::current_path();
    // The folder is given relative to the working directory.
    std::filesystem::current_path(tmp().path());
    fileSystem()->changeWorkingDirectoryTo(tmp().path().string().c_str());
    core::array<core::stringw> files;
    collectFilesRecursive(L"Root/", files, true);
    core::array<core::stringw> flat;
    collectFilesRecursive(L"Root/", flat, false);
    // Read before the restore below, so it shows the directory the collecting itself left behind.
    const io::path after = fileSystem()->getWorkingDirectory();
    std::filesystem::current_path(before);
    fileSystem()->changeWorkingDirectoryTo(before.string().c_str());

    EXPECT_STREQ(after.c_str(), tmp().path().string().c_str()) << "the working directory is restored";
    std::vector<std::wstring> got;
    for (u32 i = 0; i < files.size(); ++i)
        got.push_back(files[i].c_str());
    // Sub-folders' files come before the folder's own; a dotted folder is a folder and a
    // file without a dot is a file.
    ASSERT_EQ(got.size(), 4u);
    // The order within one folder is not fixed, so the list is cut into two pairs and both orders
    // of a pair are accepted. The size check above keeps the iterator arithmetic in range.
    const std::vector<std::wstring> own(got.end() - 2, got.end());
    EXPECT_TRUE((own == std::vector<std::wstring>{L"Root/a.xml", L"Root/README"})
                || (own == std::vector<std::wstring>{L"Root/README", L"Root/a.xml"}));
    const std::vector<std::wstring> nested(got.begin(), got.begin() + 2);
    EXPECT_TRUE((nested == std::vector<std::wstring>{L"Root/Sub/b.xml", L"Root/v1.2/c.xml"})
                || (nested == std::vector<std::wstring>{L"Root/v1.2/c.xml", L"Root/Sub/b.xml"}));
    // Without recursion just the folder's own two files are found: a.xml and README.
    EXPECT_EQ(flat.size(), 2u);
}

} // namespace

namespace {

// Only a regular file is read; a folder, a missing file, a device or an oversized file is
// refused with one line naming it, never a crash or an absurd size.
TEST_F(FileUtilsDeviceTest, WholeFileReaderTakesOnlyRegularFiles)
{
    // Lets information lines through to standard output, where the captures below look for them.
    device()->getLogger()->setLogLevel(ELL_INFORMATION);
    tmp().write("level.irr", "<irr_scene/>");
    std::filesystem::create_directories(tmp().file("Folder.irr"));
    struct Case
    {
        std::string path;
        std::size_t limit;
        bool read;
        const char* logged;
    };
    // The same 12-byte file is read with a limit of 64 and refused with a limit of 4, so the
    // second row tests the limit alone.
    const Case cases[] = {
        {tmp().file("level.irr"), 64, true, ""},
        {tmp().file("level.irr"), 4, false, "is too large to read (12 bytes, at most 4)"},
        {tmp().file("Folder.irr"), 64, false, "it is a folder, not a file"},
        {tmp().file("missing.irr"), 64, false, "it does not exist"},
        {"/dev/null", 64, false, "it is not a regular file"},
    };
    for (const Case& c : cases) {
        // Old content shows whether a refused read empties the output instead of leaving it as it
        // was.
        std::string bytes = "stale";
        testing::internal::CaptureStdout();
        EXPECT_EQ(readWholeFile(c.path, bytes, c.limit, "level"), c.read) << c.path;
        const std::string logged = testing::internal::GetCapturedStdout();
        EXPECT_EQ(bytes, c.read ? "<irr_scene/>" : "") << c.path;
        if (*c.logged)
            EXPECT_NE(logged.find(c.logged), std::string::npos) << logged;
        else
            EXPECT_EQ(logged, "");
    }

    // A folder the engine opened (its reader opens folders as if they were files) is refused
    // by its name on disk instead of being read as a file of absurd size.
    io::IReadFile* folder = fileSystem()->createAndOpenFile(tmp().file("Folder.irr").c_str());
    // A null reader is accepted as well: then the engine itself has refused the folder and there
    // is nothing left to check.
    if (folder) {
        std::string bytes;
        testing::internal::CaptureStdout();
        EXPECT_FALSE(readWholeFile(folder, bytes, 64, "level"));
        EXPECT_NE(testing::internal::GetCapturedStdout().find("it is a folder, not a file"), std::string::npos);
        folder->drop();
    }
    io::IReadFile* file = fileSystem()->createAndOpenFile(tmp().file("level.irr").c_str());
    ASSERT_NE(file, nullptr);
    std::string bytes;
    EXPECT_TRUE(readWholeFile(file, bytes, 64, "level"));
    EXPECT_EQ(bytes, "<irr_scene/>");
    // The reader came from a create function, so the caller holds a reference and must drop it.
    file->drop();
}

} // namespace
