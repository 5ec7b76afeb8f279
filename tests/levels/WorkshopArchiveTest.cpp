// Player-made level archives in the workshop folder: the scan lists them, mounts the accepted
// ones so that they answer only their own level folder, keeps only the played one, and deletes
// nothing but a scanned archive.
#include "levels/WorkshopArchive.h"
#include "LevelTestSupport.h"
#include "common/TestZip.h"
#include "levels/Workshop.h"
#include "levels/WorkshopPreview.h"

#include <IImage.h>
#include <IImageLoader.h>
#include <IVideoDriver.h>
#include <IWriteFile.h>

#include <IFileList.h>
#include <IFileSystem.h>
#include <IReadFile.h>

#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace {

using test::deflatedZeros;
using test::jpegHeader;
using test::makeZip;
using test::pngHeader;
using test::pngPicture;
using test::repeatFirstRecord;

// The highest resident memory of the process so far, in kilobytes on Linux. It never falls, so the
// difference between two readings is growth beyond the earlier peak, and whatever a test built
// before the first reading is already counted.
long peakKilobytes()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss;
}

// Counts what the engine asks of it and reads nothing: the newest loader, as a sniffer of every
// picture the engine fails to read by its name.
class CountingLoader : public irr::video::IImageLoader
{
public:
    // Claiming no extension leaves the engine only the look at the contents, which is the call
    // being counted.
    bool isALoadableFileExtension(const irr::io::path&) const override { return false; }
    bool isALoadableFileFormat(irr::io::IReadFile*) const override
    {
        // Answers false after counting, so the engine goes on as if this loader were absent.
        ++sniffed;
        return false;
    }
    irr::video::IImage* loadImage(irr::io::IReadFile*) const override { return nullptr; }
    // Mutable because the interface's sniffing method is const.
    mutable int sniffed = 0;
};

std::string cwd()
{
    // Asks the system, not the engine, which has a working directory of its own to report. An
    // empty string stands for failure, such as a path longer than the buffer.
    char buffer[4096];
    return getcwd(buffer, sizeof buffer) ? buffer : "";
}

class WorkshopArchiveTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // The file system may hold archives before the scan; mounted() counts only those above
        // this number.
        m_baseArchives = fileSystem()->getFileArchiveCount();
        m_folder = workshopFolder();
    }
    void TearDown() override
    {
        // Mounts and list are global, so both are undone here, before the base takes down what it
        // set up.
        unmountWorkshopArchives();
        workshopLevels().clear();
        LevelFixture::TearDown();
    }

    std::string put(const std::string& name, const std::string& bytes) const
    {
        const std::string path = m_folder + name;
        // The temporary stream closes at the end of this statement, so the file is complete when
        // the path is returned. Binary mode keeps the zip bytes as they are.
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
        // A created file belongs to the caller and is released with drop(). The bytes were copied
        // out before.
        file->drop();
        return bytes;
    }
    // The cast comes before the subtraction, so losing one of the earlier archives would show as a
    // negative count and not wrap around.
    int mounted() const { return static_cast<int>(fileSystem()->getFileArchiveCount()) - m_baseArchives; }
    // A picture as the engine writes it (its kind by the name's extension).
    std::string picture(const char* name) const
    {
        irr::video::IVideoDriver* driver = device()->getVideoDriver();
        // 24 by 10 is the size the preview test expects to find again after decoding.
        irr::video::IImage* image = driver->createImage(irr::video::ECF_R8G8B8, irr::core::dimension2du(24, 10));
        image->fill(irr::video::SColor(0xFF2986BC));
        // The memory file writes straight into this string's storage, so the string must not grow
        // until writing is done. The `false` below leaves ownership here, and the later resize
        // only cuts off the unused tail.
        std::string bytes(16384, '\0');
        irr::io::IWriteFile* file =
            fileSystem()->createMemoryWriteFile(bytes.data(), static_cast<irr::s32>(bytes.size()), name, false);
        const bool written = driver->writeImageToFile(image, file);
        // The write position is the length of the picture; a failed write leaves an empty string,
        // which callers can test for.
        bytes.resize(written ? static_cast<std::size_t>(file->getPos()) : 0);
        file->drop();
        image->drop();
        return bytes;
    }

    int m_baseArchives = 0;
    std::string m_folder;
};

TEST_F(WorkshopArchiveTest, FolderLiesBesideTheSettingsForTheUserOnly)
{
    ASSERT_EQ(m_folder, tmp().file("Workshop") + "/");
    // The mask covers read, write and execute for owner, group and others, so equality means the
    // last two have no access.
    EXPECT_EQ(std::filesystem::status(m_folder).permissions() & std::filesystem::perms::all,
              std::filesystem::perms::owner_all);
}

TEST_F(WorkshopArchiveTest, ArchiveWithoutSettingsServesItsLevelByBareName)
{
    // The trailing spaces make the level worth compressing. The entry is stored with method 8,
    // deflate, so equal text below shows that it was inflated correctly.
    const std::string level = test::smallLevel("Room", 10) + std::string(2000, ' ');
    put("MyLevel.ZIP", makeZip({{"Deep/Nested/MyLevel_Main.irr", level, 8},
                                {"pics/WorkshopPreview.jpg", pngPicture(64, 32, 1)},
                                {"notes.txt", "not served"}}));
    put("readme.txt", "skipped");
    // A directory with an archive's name: it counts as an item of the folder but gets no entry.
    std::filesystem::create_directory(m_folder + "Folder.zip");
    // Both working directories are noted, the system's and the engine's, because the scan must
    // move neither.
    const std::string before = cwd();
    const irr::io::path engineBefore = fileSystem()->getWorkingDirectory();

    scanWorkshopLevels();

    EXPECT_EQ(cwd(), before);
    EXPECT_EQ(fileSystem()->getWorkingDirectory(), engineBefore);
    // The archive, the text file and the directory; only the first of them becomes an entry.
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
    // Between the level folder and the file name nothing matters: "sub/" is ignored just as the
    // archive's own "Deep/Nested/" was, and letters are folded.
    EXPECT_EQ(open("content/workshop/mylevel/sub/MYLEVEL_MAIN.IRR"), level);
    EXPECT_TRUE(fileSystem()->existFile("Content/Workshop/MyLevel/MyLevel_Main.irr"));
    // PNG bytes under a .jpg name are served unchanged, since the kind is judged by the bytes.
    EXPECT_EQ(open("Content/Workshop/MyLevel/WorkshopPreview.jpg"), pngPicture(64, 32, 1));
    EXPECT_EQ(open("Content/Workshop/MyLevel/notes.txt"), "<none>");
    EXPECT_EQ(open("Content/Workshop/Other/MyLevel_Main.irr"), "<none>");
    // A bare name outside the level folder must not reach into the archive.
    EXPECT_EQ(open("MyLevel_Main.irr"), "<none>");
    EXPECT_EQ(getWorkshopLevelTitle("CONTENT/WORKSHOP/MYLEVEL/MYLEVEL_MAIN.IRR"), L"MyLevel");
    // The whole path has to match; one letter more and no title is found.
    EXPECT_EQ(getWorkshopLevelTitle("Content/Workshop/MyLevel/MyLevel_Main.irr2"), L"");
    EXPECT_EQ(findWorkshopLevel(nullptr), nullptr);
}

TEST_F(WorkshopArchiveTest, SettingsEntryNamesTheLevelFolderAndAPlainTitle)
{
    // The settings name the folder Castle while the archive is Pack.zip, and use backslashes for
    // the level but slashes for the picture, so both the folder and the separators have to be
    // brought into line.
    const std::string settings = "<?xml version=\"1.0\"?><WorkshopSettings><ZipFilePath>x</ZipFilePath>"
                                 "<LevelFilePath>Content\\Workshop\\Castle\\Keep.irr</LevelFilePath>"
                                 "<ImageFilePath>Content/Workshop/Castle/Front.png</ImageFilePath>"
                                 "<Title>Gold $Title /c[red]Keep/c</Title></WorkshopSettings>";
    put("Pack.zip", makeZip({{"meta/WorkshopSettings.xml", settings, 8},
                             {"Keep.irr", "<irr_scene/>"},
                             {"Front.png", pngPicture(16, 16, 10)}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 1u);
    const WorkshopEntry& entry = workshopLevels()[0];
    // The archive answers for its own name's folder only: the settings' folder is read as it.
    EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/Pack/Keep.irr");
    EXPECT_EQ(entry.imageFilePath, L"Content/Workshop/Pack/Front.png");
    EXPECT_EQ(entry.levelFolder, "Content/Workshop/Pack/");
    EXPECT_TRUE(logHas("its level Content/Workshop/Castle/Keep.irr lies outside its folder Content/Workshop/Pack/"));
    // The markup must be gone from the title while the plain text in front of it survives.
    EXPECT_EQ(entry.title.find(L'$'), std::wstring::npos);
    EXPECT_EQ(entry.title.find(L"/c"), std::wstring::npos);
    EXPECT_EQ(entry.title.substr(0, 5), L"Gold ");
    // The prefix comes back in its standard spelling, while the level's own folder keeps the
    // letters it was given.
    EXPECT_EQ(workshopLevelFolderOf("content/workshop/Castle/Keep.irr"), "Content/Workshop/Castle/");
    EXPECT_EQ(open("Content/Workshop/Pack/Keep.irr"), "<irr_scene/>");
    EXPECT_EQ(open("Content/Workshop/Pack/Front.png"), pngPicture(16, 16, 10));
    EXPECT_EQ(open("Content/Workshop/Castle/Keep.irr"), "<none>");
}

// Settings that name another archive's folder take nothing from it: each archive is mounted
// for its own name's folder and the real owner answers there.
TEST_F(WorkshopArchiveTest, AnArchiveCannotClaimAnotherArchivesFolder)
{
    const std::string claim = "<s><ZipFilePath>x</ZipFilePath><LevelFilePath>Content/Workshop/Traversal/T.irr"
                              "</LevelFilePath><Title>Claim</Title></s>";
    // The claimant has a file of the same name as the real owner, so the served text tells which
    // archive answered.
    put("Claim.zip", makeZip({{"WorkshopSettings.xml", claim}, {"T.irr", "<claim/>"}}));
    put("Traversal.zip", makeZip({{"T.irr", "<real/>"}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 2u);
    // Both are mounted: a claim on another folder costs an archive its claim, not its place.
    EXPECT_EQ(mounted(), 2);
    for (const WorkshopEntry& entry : workshopLevels())
        EXPECT_NE(entry.archive, nullptr) << entry.filePath;
    EXPECT_EQ(open("Content/Workshop/Traversal/T.irr"), "<real/>");
    EXPECT_EQ(open("Content/Workshop/Claim/T.irr"), "<claim/>");
}

TEST_F(WorkshopArchiveTest, ArchiveNeverAnswersTheGamesOwnPaths)
{
    // The stored paths copy the game's own. Since entries are served by bare name under the
    // archive's folder, the first two collapse into one name, and both hold the same text so that
    // either may answer.
    put("Evil.zip", makeZip({{"Content/Levels/Demo.irr", "<evil/>"},
                             {"Demo.irr", "<evil/>"},
                             {"Content/Models/Editor/White.dds", "evil"}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 1);
    irr::io::IFileArchive* archive = workshopLevels()[0].archive;
    // The last path begins with the archive's own folder and then climbs out of it, so a check of
    // the prefix alone would let it through.
    for (const char* path : {"Content/Levels/Demo.irr", "Demo.irr", "Content/Models/Editor/White.dds",
                             "Content/Workshop/Demo.irr", "Content/Workshop/Evil/../../Levels/Demo.irr"}) {
        SCOPED_TRACE(path);
        EXPECT_NE(open(path).substr(0, 3), "<ev"); // the game's own file, when there is one
        // The archive is asked directly as well, because the file system could find the game's
        // file first and hide an answer from the archive.
        EXPECT_EQ(archive->createAndOpenFile(path), nullptr);
        EXPECT_EQ(archive->getFileList()->findFile(path), -1);
    }
    EXPECT_EQ(open("Content/Workshop/Evil/Demo.irr"), "<evil/>");
}

TEST_F(WorkshopArchiveTest, RefusedArchivesKeepTheirDefaultEntryUnmountedLoggedOnce)
{
    std::string cut = makeZip({{"Cut/Cut_Main.irr", "0123456789"}});
    // The last 22 bytes are the zip's end record. Taking 10 bytes from just before it shortens the
    // directory while the end record still tells its old place and size.
    cut.erase(cut.size() - 22 - 10, 10);
    put("Cut.zip", cut);
    // The last number sets the entry's flags; bit 0 marks encryption.
    put("Locked.zip", makeZip({{"Locked_Main.irr", "x", 0, 1}}));
    // One byte of data, but the directory tells 0xFFFFFFF0, which is the 4294967280 in the
    // message. The told size alone is enough for the refusal.
    put("Huge.zip", makeZip({{"Huge_Main.irr", "x", 0, 0, 0xFFFFFFF0u}}));
    put("Junk.", "no archive at all");

    scanWorkshopLevels();
    // The second scan meets the same archives again; the count of 1 below shows that the refusal
    // is not repeated in the log.
    scanWorkshopLevels();

    EXPECT_EQ(mounted(), 0);
    ASSERT_EQ(workshopLevels().size(), 4u);
    for (const WorkshopEntry& entry : workshopLevels()) {
        SCOPED_TRACE(entry.filePath);
        EXPECT_EQ(entry.archive, nullptr);
        EXPECT_TRUE(entry.levelFolder.empty());
        // A refused archive's title is its file's stem, which picks the expected reason below, so
        // the order of the list does not matter.
        const std::wstring stem = entry.title;
        EXPECT_EQ(entry.levelFilePath, L"Content/Workshop/" + stem + L"/" + stem + L"_Main.irr");
        EXPECT_EQ(countLog("Warning: workshop archive \"" + entry.filePath + "\" refused: "
                           + (stem == L"Cut"      ? "a directory outside the file"
                              : stem == L"Locked" ? "an encrypted entry: \"Locked_Main.irr\""
                              : stem == L"Huge"   ? "an entry too large: \"Huge_Main.irr\" inflates to 4294967280 "
                                                    "bytes, a level at most 8388608"
                                                  : "no zip directory")),
                  1);
    }
}

TEST_F(WorkshopArchiveTest, ServesOnlyPicturesAndEntriesItCanCheck)
{
    const std::string badDeflate(8, '\xFF'); // a block of the reserved type
    const std::string jpeg = picture("Small.jpg");
    ASSERT_FALSE(jpeg.empty());
    // Broken pictures and two entries of the wrong size: "Short.xml" and "Long.xml" both hold 300
    // bytes but tell 200 and 400. The length 11 is given because the bytes contain zeros, at which
    // a string built from the literal alone would end.
    put("Pics.zip", makeZip({{"Small.jpg", jpeg},
                             {"Header.jpg", jpegHeader(4096, 4096)},
                             {"Short.png", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10", 11)},
                             {"Wide.jpg", jpegHeader(65535, 65535)},
                             {"Vast.png", pngHeader(65536, 65536)},
                             {"Fake.jpeg", "not a picture"},
                             {"Short.xml", std::string(300, 'a'), 8, 0, 200},
                             {"Long.xml", std::string(300, 'a'), 8, 0, 400}}));
    scanWorkshopLevels();
    // Bad entries do not cost the archive its mount; each is refused when it is opened.
    ASSERT_EQ(mounted(), 1);
    EXPECT_EQ(open("Content/Workshop/Pics/Small.jpg"), jpeg);
    for (const char* name : {"Header.jpg", "Short.png", "Wide.jpg", "Vast.png", "Fake.jpeg", "Short.xml", "Long.xml"}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(open(("Content/Workshop/Pics/" + std::string(name)).c_str()), "<none>");
        // The log line has to name the entry, so that a player's missing picture can be traced.
        EXPECT_TRUE(logHas(std::string("\"") + name + "\""));
    }

    // Filled in by hand to hand the reader a broken stream without building an archive around it.
    WorkshopZipEntry entry;
    entry.method = 8;
    entry.size = 300;
    entry.compressedSize = badDeflate.size();
    const WorkshopZipReader read = [&badDeflate](std::uint64_t offset, void* out, std::size_t count) {
        // The bounds are tested before the copy, and the comma gives true after it, so a read past
        // the eight bytes fails without touching memory.
        return offset + count <= badDeflate.size() && (std::memcpy(out, badDeflate.data() + offset, count), true);
    };
    std::string bytes, reason;
    EXPECT_FALSE(readWorkshopZipEntry(read, entry, bytes, reason));
    EXPECT_FALSE(reason.empty());

    // A served file never moves outside its bytes: a sniffer's "size - footer" on a short file
    // is refused, not read in front of them.
    irr::io::IReadFile* file = fileSystem()->createAndOpenFile("Content/Workshop/Pics/Small.jpg");
    ASSERT_NE(file, nullptr);
    const long size = file->getSize();
    // This comes to -size - 1; for a file of 500 bytes, 500 - 1 - 1000 = -501.
    EXPECT_FALSE(file->seek(size - 1 - size * 2));
    EXPECT_FALSE(file->seek(-1, true));
    EXPECT_FALSE(file->seek(size + 1));
    // Refused seeks leave the position where it was, here still at the start.
    EXPECT_EQ(file->getPos(), 0);
    // The end itself is a valid position; reading there gives 0 bytes and no error.
    EXPECT_TRUE(file->seek(size));
    char byte = 0;
    EXPECT_EQ(file->read(&byte, 1), 0);
    file->drop();
}

// Archives whose entries would cost gigabytes to read are refused from their directory, before a
// byte is inflated, each in one line naming the archive and the entry; the others are listed and
// mounted as ever, and the list keeps no title longer than its cap.
TEST_F(WorkshopArchiveTest, DecompressionBombsAreRefusedAndTheRestListed)
{
    // 256u << 20 is 268435456, the number the refusals must quote.
    const std::string bomb = deflatedZeros(256u << 20); // about 260 KB
    const std::string longTitle(10000, 'T');
    // Each row meets a different check. Settings are held to 65536 bytes and a level to 8388608;
    // "Packed" tells 4194304, which passes the size limit, and so falls to the check on how
    // tightly it is packed. "Shared" has its first record repeated, so that several entries point
    // at the same bytes.
    struct Bomb
    {
        const char* stem;
        std::string zip;
        const char* refusal;
    } bombs[] = {
        {"Settings", makeZip({{"WorkshopSettings.xml", "", 8, 0, 256u << 20, bomb}, {"Settings_Main.irr", "<a/>"}}),
         "an entry too large: \"WorkshopSettings.xml\" inflates to 268435456 bytes, settings at most 65536"},
        {"Level", makeZip({{"Level/Level_Main.irr", "", 8, 0, 256u << 20, bomb}}),
         "an entry too large: \"Level/Level_Main.irr\" inflates to 268435456 bytes, a level at most 8388608"},
        {"Packed", makeZip({{"Packed_Main.irr", "", 8, 0, 4u << 20, deflatedZeros(4u << 20)}}),
         "an entry packed too tightly: \"Packed_Main.irr\" inflates "},
        {"Shared", repeatFirstRecord(makeZip({{"Shared_Main.irr", std::string(4u << 20, 'x')}}), 4),
         "an entry overlapping another: \"Shared_Main.irr\" shares bytes with \"Shared_Main.irr\""},
    };
    for (const Bomb& b : bombs)
        put(std::string(b.stem) + ".zip", b.zip);
    put("Good.zip", makeZip({{"WorkshopSettings.xml",
                              "<WorkshopSettings><ZipFilePath/><Title>" + longTitle + "</Title></WorkshopSettings>", 8},
                             {"Good_Main.irr", "<good/>"}}));

    // Read after the archives are built, so that their memory is not charged to the scan.
    const long peakBefore = peakKilobytes();
    scanWorkshopLevels();
    // 64 MiB is a quarter of what one of the larger entries would need when inflated.
    EXPECT_LT(peakKilobytes() - peakBefore, 64 * 1024) << "no entry was inflated whole";

    // The four refused archives keep a row beside the good one; only the good one is mounted.
    ASSERT_EQ(workshopLevels().size(), 5u);
    EXPECT_EQ(mounted(), 1);
    auto listed = [](const std::string& stem) {
        // Entries hold canonical paths, so the folder is made canonical before comparing.
        const std::string path = (std::filesystem::canonical(workshopFolder()) / (stem + ".zip")).string();
        return std::find_if(workshopLevels().begin(), workshopLevels().end(),
                            [&path](const WorkshopEntry& e) { return e.filePath == path; });
    };
    for (const Bomb& b : bombs) {
        SCOPED_TRACE(b.stem);
        const auto entry = listed(b.stem);
        ASSERT_NE(entry, workshopLevels().end());
        const std::string& path = entry->filePath;
        EXPECT_EQ(entry->archive, nullptr);
        // Widens character by character, which is enough for these ASCII stems.
        EXPECT_EQ(entry->title, std::wstring(b.stem, b.stem + std::strlen(b.stem)));
        const std::string line = "Warning: workshop archive \"" + path + "\" refused: " + b.refusal;
        EXPECT_EQ(
            std::count_if(m_log.begin(), m_log.end(), [&line](const std::string& l) { return l.rfind(line, 0) == 0; }),
            1);
    }
    ASSERT_NE(listed("Good"), workshopLevels().end());
    const WorkshopEntry& good = *listed("Good");
    EXPECT_NE(good.archive, nullptr);
    // The title is cut rather than refused, and the archive stays mounted.
    EXPECT_EQ(good.title, std::wstring(kWorkshopTitleCap, L'T'));
    EXPECT_TRUE(logHas("Good.zip\": its title of 10000 characters is cut to 128"));
    EXPECT_EQ(open("Content/Workshop/Good/Good_Main.irr"), "<good/>");
}

// An entry whose directory tells a small size but whose bytes inflate on is stopped one byte
// past the size it told, and nothing is served.
TEST_F(WorkshopArchiveTest, AnEntryInflatingPastItsToldSizeStopsThere)
{
    // The directory tells 1024 bytes while the stream holds 64 MiB. The scan judges by the
    // directory, so the mismatch shows only when the entry is opened.
    put("Liar.zip", makeZip({{"Liar_Main.irr", "", 8, 0, 1024, deflatedZeros(64u << 20)}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 1) << "its directory tells nothing wrong";
    const long peakBefore = peakKilobytes();
    EXPECT_EQ(open("Content/Workshop/Liar/Liar_Main.irr"), "<none>");
    // The limit of 16 MiB is far below the 64 MiB that inflating to the end would give.
    EXPECT_LT(peakKilobytes() - peakBefore, 16 * 1024);
    EXPECT_TRUE(logHas("\"Liar_Main.irr\" not read: an entry of the wrong size"));
}

// A preview is decoded only by the loader of the kind its bytes are: a picture that is refused
// or fails never reaches the engine's other loaders (whose sniffers read outside short files).
TEST_F(WorkshopArchiveTest, PreviewsReachOnlyTheLoaderOfTheirKind)
{
    irr::video::IVideoDriver* driver = device()->getVideoDriver();
    auto* counting = new CountingLoader;
    // The driver takes a reference of its own, so the test keeps the one from `new` and can read
    // the counter until its drop() at the end.
    driver->addExternalImageLoader(counting);
    const std::string jpeg = picture("Shot.jpg");
    const std::string png = pngPicture(6, 3, 90);
    // "Named.jpg" holds a PNG and must load as one. "Cut.jpg" lacks its last two bytes, so a
    // picture that starts well but is not complete is covered too.
    put("Shots.zip", makeZip({{"Shot.jpg", jpeg},
                              {"Shot.png", png},
                              {"Named.jpg", png},
                              {"Short.jpg", std::string("\xFF\xD8\xFF\xC0\x00\x11\x08\x00\x10\x00\x10", 11)},
                              {"Cut.jpg", jpeg.substr(0, jpeg.size() - 2)}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 1);
    struct Case
    {
        const char* name;
        // Used only for rows that load; the refused ones never reach the decoding step.
        const std::string& bytes;
        irr::u32 width, height; // 0: refused
    } cases[] = {{"Shot.jpg", jpeg, 24, 10},
                 {"Shot.png", png, 6, 3},
                 {"Named.jpg", png, 6, 3},
                 {"Short.jpg", jpeg, 0, 0},
                 {"Cut.jpg", jpeg, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = std::string("Content/Workshop/Shots/") + c.name;
        irr::video::ITexture* texture = loadWorkshopPreview(driver, fileSystem(), path.c_str());
        EXPECT_EQ(texture != nullptr, c.width > 0);
        if (texture) {
            // The same pointer shows that the driver already holds the texture under this path.
            EXPECT_EQ(loadWorkshopPreview(driver, fileSystem(), path.c_str()), texture) << "held, not read again";
            // Removed so that no texture stays in the driver for the rows that follow.
            driver->removeTexture(texture);
            // The null driver's textures keep no size: the decoded picture shows it.
            std::string reason;
            irr::video::IImage* image = decodeWorkshopPicture(driver, c.bytes, path.c_str(), reason);
            ASSERT_NE(image, nullptr) << reason;
            EXPECT_EQ(image->getDimension(), irr::core::dimension2du(c.width, c.height));
            // The decoded picture belongs to the caller, unlike the texture, which the driver
            // holds.
            image->drop();
        } else {
            EXPECT_TRUE(logHas("\"" + std::string(c.name) + "\" refused: "));
        }
    }
    // Checked after the loop, so it covers the refused pictures as well as those that loaded.
    EXPECT_EQ(counting->sniffed, 0);

    // Bytes of neither kind come back as null with the reason.
    std::string reason;
    EXPECT_EQ(decodeWorkshopPicture(driver, "GIF89a", "x.jpg", reason), nullptr);
    EXPECT_EQ(reason, "neither a PNG nor a JPEG");
    counting->drop();
}

// A link in the folder is not listed, even to an archive beside it: its row would carry the
// target's path, and deleting the link's row would delete the target.
TEST_F(WorkshopArchiveTest, LinksInTheFolderAreSkipped)
{
    const std::string target = put("traversal.zip", makeZip({{"traversal_Main.irr", "<t/>"}}));
    // One link with an absolute target and one with a relative one, since both lead to the same
    // archive.
    std::filesystem::create_symlink(target, m_folder + "alias.zip");
    std::filesystem::create_symlink("traversal.zip", m_folder + "relative.zip");
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 1u);
    EXPECT_EQ(workshopLevels()[0].filePath, std::filesystem::canonical(target).string());
    EXPECT_EQ(workshopLevels()[0].title, L"traversal");
    EXPECT_EQ(open("Content/Workshop/alias/traversal_Main.irr"), "<none>");
    EXPECT_EQ(workshopItemCount(), 3) << "the folder's count still sees every item";

    // The scan gives no row for a link, so one is made by hand to test the deletion by itself. Its
    // archive is cleared because the mount belongs to the scanned row.
    WorkshopEntry alias = workshopLevels()[0];
    alias.archive = nullptr;
    alias.filePath = m_folder + "alias.zip";
    workshopLevels().push_back(alias);
    EXPECT_FALSE(deleteWorkshopArchive(1));
    // The link and its target must both survive the refused deletion.
    EXPECT_TRUE(std::filesystem::is_regular_file(target));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "alias.zip"));
}

TEST_F(WorkshopArchiveTest, LoadKeepsOnlyThePlayedArchiveAndTheMenuUnmountsAll)
{
    put("A.zip", makeZip({{"A_Main.irr", "<a/>"}}));
    put("B.zip", makeZip({{"B_Main.irr", "<b/>"}}));
    scanWorkshopLevels();
    ASSERT_EQ(mounted(), 2);

    // Given in lower case as a wide string, so the played entry has to be found with letters
    // folded.
    keepWorkshopArchive(L"content/workshop/b/b_main.irr");
    EXPECT_EQ(mounted(), 1);
    // The unmounted entry stays in the list; only its archive pointer is cleared, so the indexes
    // still hold.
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
    // Which of the two comes first is read from the list and not assumed; the test fixes only that
    // the first one wins.
    const std::string first =
        workshopLevels()[0].filePath.find("Shared.zip") != std::string::npos ? "<one/>" : "<two/>";
    EXPECT_EQ(open("Content/Workshop/Shared/L.irr"), first);
    // The text starts at the extension, so it fits whichever archive was turned away.
    EXPECT_TRUE(logHas(".zip\" not mounted: its folder Content/Workshop/"));
}

TEST_F(WorkshopArchiveTest, DeleteRemovesOnlyAScannedArchive)
{
    // A real archive outside the workshop folder, reached once through a link and once by its own
    // path below.
    const std::string outside = tmp().write("Outside.zip", makeZip({{"x.irr", "x"}}));
    std::filesystem::create_symlink(outside, m_folder + "Link.zip");
    put("Gone.zip", makeZip({{"Gone_Main.irr", "x"}}));
    scanWorkshopLevels();
    ASSERT_EQ(workshopLevels().size(), 1u) << "a link leaving the folder is not listed";
    ASSERT_EQ(mounted(), 1);

    // Rows the scan would not make: a link, a file outside the folder and an empty path. They
    // start as copies of the real entry, with the archive cleared so that none of them claims its
    // mount.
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

    // Only the scanned archive at index 0 may be deleted; 99 lies past the end of the list and
    // must be refused without reading there.
    struct Case
    {
        std::size_t index;
        bool deleted;
    } cases[] = {{0, true}, {1, false}, {2, false}, {3, false}, {99, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.index);
        // Emptied for each case, so that a failure line from an earlier one cannot answer for this
        // one.
        m_log.clear();
        EXPECT_EQ(deleteWorkshopArchive(c.index), c.deleted);
        EXPECT_EQ(logHas("Could not remove file "), !c.deleted);
    }
    // Deleting the archive also had to unmount it.
    EXPECT_EQ(mounted(), 0);
    EXPECT_FALSE(std::filesystem::exists(m_folder + "Gone.zip"));
    EXPECT_TRUE(std::filesystem::is_symlink(m_folder + "Link.zip"));
    EXPECT_TRUE(std::filesystem::is_regular_file(outside));
    // The empty path must not have been taken for the working directory.
    EXPECT_TRUE(std::filesystem::is_directory(cwd()));
}

} // namespace
