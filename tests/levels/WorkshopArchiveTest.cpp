// Player-made level archives in the workshop folder: the scan lists them, mounts the accepted
// ones so that they answer only their own level folder, keeps only the played one, and deletes
// nothing but a scanned archive.
#include "levels/WorkshopArchive.h"
#include "LevelTestSupport.h"
#include "common/TestZip.h"
#include "levels/Workshop.h"

#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using test::jpegHeader;
using test::makeZip;
using test::pngHeader;

std::string cwd()
{
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class WorkshopArchiveTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        m_baseArchives = fileSystem()->getFileArchiveCount();
        m_folder = workshopFolder();
    }
    void TearDown() override
    {
        unmountWorkshopArchives();
        workshopLevels().clear();
        LevelFixture::TearDown();
    }

    std::string put(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_folder + name;
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    // The bytes the device's file system gives for a name; "<none>" when nothing answers.
    std::string open(const char* name) const
    {
        irr::io::IReadFile* file = fileSystem()->createAndOpenFile(name);
        if (!file)
            return "<none>";
        std::string bytes(static_cast<std::size_t>(file->getSize()), '\0');
        file->read(bytes.data(), static_cast<irr::u32>(bytes.size()));
        file->drop();
        return bytes;
    }
    int mounted() const { return static_cast<int>(fileSystem()->getFileArchiveCount()) - m_baseArchives; }

    int m_baseArchives = 0;
    std::string m_folder;
};

TEST_F(WorkshopArchiveTest, FolderLiesBesideTheSettingsForTheUserOnly)
{
    ASSERT_EQ(m_folder, tmp().file("Workshop") + "/");
    EXPECT_EQ(std::filesystem::status(m_folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(WorkshopArchiveTest, ArchiveWithoutSettingsServesItsLevelByBareName)
{
    const std::string level = test::smallLevel("Room", 10) + std::string(2000, ' ');
    put("MyLevel.ZIP", makeZip({{"Deep/Nested/MyLevel_Main.irr", level, 8},
                                {"pics/WorkshopPreview.jpg", jpegHeader(64, 32)},
                                {"notes.txt", "not served"}}));
    put("readme.txt", "skipped");
    std::filesystem::create_directory(m_folder + "Folder.zip");
    const std::string before = cwd();
    const irr::io::path engineBefore = fileSystem()->getWorkingDirectory();

    scanWorkshopLevels();

    EXPECT_EQ(cwd(), before);
    EXPECT_EQ(fileSystem()->getWorkingDirectory(), engineBefore);
    EXPECT_EQ(workshopItemCount(), 3);
    EXPECT_EQ(countWorkshopFolderItems(), 3);
    ASSERT_EQ(workshopLevels().size(), 1u);
    const WorkshopEntry& entry = workshopLevels()[0];
    EXPECT_EQ(entry.title, L"MyLevel");
    EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/MyLevel/MyLevel_Main.irr");
    EXPECT_EQ(entry.levelFolder, "Content/Workshop/MyLevel/");
    EXPECT_EQ(entry.filePath, std::filesystem::canonical(m_folder + "MyLevel.ZIP").string());
    ASSERT_NE(entry.archive, nullptr);
    EXPECT_EQ(mounted(), 1);

    EXPECT_EQ(open("Content/Workshop/MyLevel/MyLevel_Main.irr"), level);
    EXPECT_EQ(open("content/workshop/mylevel/sub/MYLEVEL_MAIN.IRR"), level);
    EXPECT_TRUE(fileSystem()->existFile("Content/Workshop/MyLevel/MyLevel_Main.irr"));
    EXPECT_EQ(open("Content/Workshop/MyLevel/WorkshopPreview.jpg"), jpegHeader(64, 32));
    EXPECT_EQ(open("Content/Workshop/MyLevel/notes.txt"), "<none>");
    EXPECT_EQ(open("Content/Workshop/Other/MyLevel_Main.irr"), "<none>");
    EXPECT_EQ(open("MyLevel_Main.irr"), "<none>");
    EXPECT_EQ(getWorkshopLevelTitle("CONTENT/WORKSHOP/MYLEVEL/MYLEVEL_MAIN.IRR"), L"MyLevel");
    EXPECT_EQ(getWorkshopLevelTitle("Content/Workshop/MyLevel/MyLevel_Main.irr2"), L"");
    EXPECT_EQ(findWorkshopLevel(nullptr), nullptr);
}

TEST_F(WorkshopArchiveTest, SettingsEntryNamesTheLevelFolderAndAPlainTitle)
{
    const std::string settings = "<?xml version=\"1.0\"?><WorkshopSettings><ZipFilePath>x</ZipFilePath>"
                                 "<LevelFilePath>Content\\Workshop\\Castle\\Keep.irr</LevelFilePath>"
                                 "<ImageFilePath>Content/Workshop/Castle/Front.png</ImageFilePath>"
                                 "<Title>Gold $Title /c[red]Keep/c</Title></WorkshopSettings>";
    put("Pack.zip", makeZip({{"meta/WorkshopSettings.xml", settings, 8},
                             {"Keep.irr", "<irr_scene/>"},
                             {"Front.png", pngHeader(16, 16)}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 1u);
    const WorkshopEntry& entry = workshopLevels()[0];
    // The archive answers for its own name's folder only: the settings' folder is read as it.
    EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/Pack/Keep.irr");
    EXPECT_EQ(entry.imageFilePath, L"Content/Workshop/Pack/Front.png");
    EXPECT_EQ(entry.levelFolder, "Content/Workshop/Pack/");
    EXPECT_TRUE(logHas("its level Content/Workshop/Castle/Keep.irr lies outside its folder Content/Workshop/Pack/"));
    EXPECT_EQ(entry.title.find(L'$'), std::wstring::npos);
    EXPECT_EQ(entry.title.find(L"/c"), std::wstring::npos);
    EXPECT_EQ(entry.title.substr(0, 5), L"Gold ");
    EXPECT_EQ(workshopLevelFolderOf("content/workshop/Castle/Keep.irr"), "Content/Workshop/Castle/");
    EXPECT_EQ(open("Content/Workshop/Pack/Keep.irr"), "<irr_scene/>");
    EXPECT_EQ(open("Content/Workshop/Pack/Front.png"), pngHeader(16, 16));
    EXPECT_EQ(open("Content/Workshop/Castle/Keep.irr"), "<none>");
}

// Settings that name another archive's folder take nothing from it: each archive is mounted
// for its own name's folder and the real owner answers there.
TEST_F(WorkshopArchiveTest, AnArchiveCannotClaimAnotherArchivesFolder)
{
    const std::string claim = "<s><ZipFilePath>x</ZipFilePath><LevelFilePath>Content/Workshop/Traversal/T.irr"
                              "</LevelFilePath><Title>Claim</Title></s>";
    put("Claim.zip", makeZip({{"WorkshopSettings.xml", claim}, {"T.irr", "<claim/>"}}));
    put("Traversal.zip", makeZip({{"T.irr", "<real/>"}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 2u);
    EXPECT_EQ(mounted(), 2);
    for (const WorkshopEntry& entry : workshopLevels())
        EXPECT_NE(entry.archive, nullptr) << entry.filePath;
    EXPECT_EQ(open("Content/Workshop/Traversal/T.irr"), "<real/>");
    EXPECT_EQ(open("Content/Workshop/Claim/T.irr"), "<claim/>");
}

TEST_F(WorkshopArchiveTest, ArchiveNeverAnswersTheGamesOwnPaths)
{
    put("Evil.zip", makeZip({{"Content/Levels/Demo.irr", "<evil/>"},
                             {"Demo.irr", "<evil/>"},
                             {"Content/Models/Editor/White.dds", "evil"}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 1);
    irr::io::IFileArchive* archive = workshopLevels()[0].archive;
    for (const char* path : {"Content/Levels/Demo.irr", "Demo.irr", "Content/Models/Editor/White.dds",
                             "Content/Workshop/Demo.irr", "Content/Workshop/Evil/../../Levels/Demo.irr"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(open(path).substr(0, 3), "<ev"); // the game's own file, when there is one
        EXPECT_EQ(archive->createAndOpenFile(path), nullptr);
        EXPECT_EQ(archive->getFileList()->findFile(path), -1);
    }
    EXPECT_EQ(open("Content/Workshop/Evil/Demo.irr"), "<evil/>");
}

TEST_F(WorkshopArchiveTest, RefusedArchivesKeepTheirDefaultEntryUnmountedLoggedOnce)
{
    std::string cut = makeZip({{"Cut/Cut_Main.irr", "0123456789"}});
    cut.erase(cut.size() - 22 - 10, 10);
    put("Cut.zip", cut);
    put("Locked.zip", makeZip({{"Locked_Main.irr", "x", 0, 1}}));
    put("Huge.zip", makeZip({{"Huge_Main.irr", "x", 0, 0, 0xFFFFFFF0u}}));
    put("Junk.", "no archive at all");

    scanWorkshopLevels();
    scanWorkshopLevels();

    EXPECT_EQ(mounted(), 0);
    ASSERT_EQ(workshopLevels().size(), 4u);
    for (const WorkshopEntry& entry : workshopLevels()) {
        SCOPED_TRACE(entry.filePath);
        EXPECT_EQ(entry.archive, nullptr);
        EXPECT_TRUE(entry.levelFolder.empty());
        const std::wstring stem = entry.title;
        EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/" + stem + L"/" + stem + L"_Main.irr");
        EXPECT_EQ(countLog("Warning: workshop archive \"" + entry.filePath + "\" refused: "
                           + (stem == L"Cut"      ? "a directory outside the file"
                              : stem == L"Locked" ? "an encrypted entry"
                              : stem == L"Huge"   ? "an entry too large"
                                                  : "no zip directory")),
                  1);
    }
}

TEST_F(WorkshopArchiveTest, ServesOnlyPicturesAndEntriesItCanCheck)
{
    const std::string badDeflate(8, '\xFF'); // a block of the reserved type
    put("Pics.zip", makeZip({{"Small.jpg", jpegHeader(4096, 4096)},
                             {"Wide.jpg", jpegHeader(65535, 65535)},
                             {"Vast.png", pngHeader(65536, 65536)},
                             {"Fake.jpeg", "not a picture"},
                             {"Short.xml", std::string(300, 'a'), 8, 0, 200},
                             {"Long.xml", std::string(300, 'a'), 8, 0, 400}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 1);
    EXPECT_EQ(open("Content/Workshop/Pics/Small.jpg"), jpegHeader(4096, 4096));
    for (const char* name : {"Wide.jpg", "Vast.png", "Fake.jpeg", "Short.xml", "Long.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(("Content/Workshop/Pics/" + std::string(name)).c_str()), "<none>");
        EXPECT_TRUE(logHas(std::string("\"") + name + "\""));
    }

    WorkshopZipEntry entry;
    entry.method = 8;
    entry.size = 300;
    entry.compressedSize = badDeflate.size();
    const WorkshopZipReader read = [&badDeflate](std::uint64_t offset, void* out, std::size_t count) {
        return offset + count <= badDeflate.size() && (std::memcpy(out, badDeflate.data() + offset, count), true);
    };
    std::string bytes, reason;
    EXPECT_FALSE(readWorkshopZipEntry(read, entry, bytes, reason));
    EXPECT_FALSE(reason.empty());
}

TEST_F(WorkshopArchiveTest, LoadKeepsOnlyThePlayedArchiveAndTheMenuUnmountsAll)
{
    put("A.zip", makeZip({{"A_Main.irr", "<a/>"}}));
    put("B.zip", makeZip({{"B_Main.irr", "<b/>"}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 2);

    keepWorkshopArchive(L"content/workshop/b/b_main.irr");
    EXPECT_EQ(mounted(), 1);
    EXPECT_EQ(workshopLevels()[0].archive, nullptr);
    EXPECT_NE(workshopLevels()[1].archive, nullptr);
    EXPECT_EQ(countLog("Maintaining zip archive for level: content/workshop/b/b_main.irr"), 1);
    EXPECT_EQ(open("Content/Workshop/A/A_Main.irr"), "<none>");
    EXPECT_EQ(open("Content/Workshop/B/B_Main.irr"), "<b/>");

    unmountWorkshopArchives();
    EXPECT_EQ(mounted(), 0);
    EXPECT_EQ(open("Content/Workshop/B/B_Main.irr"), "<none>");
}

// Two archives whose names differ only in case (two files on Linux) share one folder: the
// first in list order serves it.
TEST_F(WorkshopArchiveTest, FolderClaimedTwiceIsServedByTheFirstArchive)
{
    put("Shared.zip", makeZip({{"L.irr", "<one/>"}}));
    put("shared.zip", makeZip({{"L.irr", "<two/>"}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 2u);
    EXPECT_EQ(mounted(), 1);
    EXPECT_NE(workshopLevels()[0].archive, nullptr);
    EXPECT_EQ(workshopLevels()[1].archive, nullptr);
    const std::string first = workshopLevels()[0].filePath.find("Shared.zip") != std::string::npos ? "<one/>" : "<two/>";
    EXPECT_EQ(open("Content/Workshop/Shared/L.irr"), first);
    EXPECT_TRUE(logHas(".zip\" not mounted: its folder Content/Workshop/"));
}

TEST_F(WorkshopArchiveTest, DeleteRemovesOnlyAScannedArchive)
{
    const std::string outside = tmp().write("Outside.zip", makeZip({{"x.irr", "x"}}));
    std::filesystem::create_symlink(outside, m_folder + "Link.zip");
    put("Gone.zip", makeZip({{"Gone_Main.irr", "x"}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 1u) << "a link leaving the folder is not listed";
    ASSERT_EQ(mounted(), 1);

    WorkshopEntry link = workshopLevels()[0];
    link.archive = nullptr;
    link.filePath = m_folder + "Link.zip";
    WorkshopEntry foreign = link;
    foreign.filePath = outside;
    WorkshopEntry empty = link;
    empty.filePath.clear();
    workshopLevels().push_back(link);
    workshopLevels().push_back(foreign);
    workshopLevels().push_back(empty);

    struct Case
    {
        std::size_t index;
        bool deleted;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        m_log.clear();
        EXPECT_EQ(deleteWorkshopArchive(c.index), c.deleted);
        EXPECT_EQ(logHas("Could not remove file "), !c.deleted);
    }
    EXPECT_EQ(mounted(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "Gone.zip"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "Link.zip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(outside));
    EXPECT_TRUE(std::filesystem::is_directory(cwd()));
}

} // namespace
