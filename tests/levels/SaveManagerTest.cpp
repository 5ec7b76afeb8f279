/*
 * Checks that the save manager keeps progress intact through restarts, slot changes, damaged
 * files, failed writes, backups and writes made by a worker. Many tests fill the category
 * attribute sets, save, and then start a second manager on the same temporary folder or read the
 * raw file, to see what reached the disk. A text dump of the categories serves as the before and
 * after picture. Without a WorkerPool the file can be read straight after save(); with one, the
 * pool has to be flushed first. Later tests cover packed buffers, the progress accessors and the
 * file names in the README.
 */
#include "LevelTestSupport.h"

#include "core/attributes/AttributeSet.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "levels/SaveFile.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <filesystem>
#include <limits>
#include <map>
#include <regex>
#include <thread>
#include <unistd.h>

using namespace irr;
namespace fs = std::filesystem;

namespace {

// Gives each test a save folder inside the fixture's temporary directory. The folder outlives a
// single manager, so a test can drop one manager and start another on the same files.
class SaveManagerTest : public test::LevelFixture
{
protected:
    std::string folder() const { return tmp().file("saves"); }
    std::string file(const std::string& name) const { return folder() + "/" + name; }
    // Calling this again after the first manager is gone stands for a restart of the game, because
    // init() then finds the files the first one wrote.
    std::unique_ptr<SaveManager> start()
    {
        auto saves = std::make_unique<SaveManager>(folder());
        saves->init();
        return saves;
    }
    // Puts kind, name and value of each attribute into the text, in stored order. Two dumps are
    // therefore equal only if types and order match too, so an int that came back as a string
    // would be noticed.
    static std::string dump(SaveManager& saves)
    {
        std::string text;
        for (int c = 0; c < kSaveCategoryCount; ++c) {
            AttributeSet* set = saves.getCategory(c);
            text += std::string(getSaveCategoryName(c)) + ":";
            for (u32 i = 0; i < set->getAttributeCount(); ++i)
                text += std::string(" ") + set->getKindName(static_cast<s32>(i)) + " "
                        + set->getAttributeName(static_cast<s32>(i)) + "=" + set->getValueText(static_cast<s32>(i));
            text += "\n";
        }
        return text;
    }
};

TEST_F(SaveManagerTest, EveryCategoryComesBackAfterARestart)
{
    auto saves = start();
    EXPECT_TRUE(fs::exists(file("Munchkits.save"))) << "the first start writes the active slot";
    EXPECT_FALSE(fs::exists(file("Munchkits2.save")));
    EXPECT_EQ(saves->getActiveSlot(), 0);
    for (int c = 0; c < kSaveCategoryCount; ++c) {
        AttributeSet* set = saves->getCategory(c);
        ASSERT_NE(set, nullptr) << c;
        // Gives negative and positive numbers: -7 for category 0, -1 for category 2, 2 for
        // category 3. Each category gets its own value, so swapped categories would show in the
        // dump.
        set->addInt("Count", c * 3 - 7);
        set->addFloat("Seconds", 1.5f + c);
        // Letters outside ASCII test the encoding, and the markup signs and quotes test the XML
        // escaping.
        set->addString("Text", "Ünïcödé & <markup> \"quoted\"");
        set->addBool("Flag", c % 2 == 0);
    }
    // The index one past the last category is answered with null and must not reach an array.
    EXPECT_EQ(saves->getCategory(kSaveCategoryCount), nullptr);
    ASSERT_TRUE(saves->save());
    const std::string before = dump(*saves);
    // The first manager is gone before the file is read and the second one starts, so nothing can
    // come from its memory.
    saves.reset();

    const std::string bytes = test::TempDir::read(file("Munchkits.save"));
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes.substr(0, 2), "\xFF\xFE") << "UTF-16LE with a byte-order mark";
    size_t documents = 0;
    // Each document starts with its own byte-order mark, so counting marks followed by the start
    // of an XML declaration counts the documents. The length 6 is given because the pattern holds
    // zero bytes, at which a plain C string would end.
    for (size_t at = bytes.find(std::string("\xFF\xFE<\0?\0", 6)); at != std::string::npos;
         at = bytes.find(std::string("\xFF\xFE<\0?\0", 6), at + 1))
        ++documents;
    EXPECT_EQ(documents, 18u) << "one document per category";

    auto again = start();
    EXPECT_FALSE(again->isSlotDamaged(0));
    EXPECT_EQ(dump(*again), before);
}

TEST_F(SaveManagerTest, TheSlotUsedLastIsActivatedAndEachSlotHasItsOwnFiles)
{
    {
        auto saves = start();
        for (int slot : {1, 3}) {
            saves->setActiveSlot(slot);
            // The slot with the highest SlotAccessID counts as the one used last. Slot 3 gets 9
            // against 5 for slot 1, so the restart below has to pick slot 3.
            saves->getCategory(SC_Stats)->setAttribute("SlotAccessID", slot == 1 ? 5 : 9);
            saves->getCategory(SC_Save)->addString("Marker", slot == 1 ? "one" : "three");
            ASSERT_TRUE(saves->save());
        }
        // File names count from 1 while slots count from 0, so slot 1 owns the files numbered 2
        // and slot 3 the one numbered 4.
        EXPECT_EQ(saves->getSlot(1).checkpointPath, file("AutoCheckpoint2.irrblvl"));
        EXPECT_EQ(saves->getSlot(3).savePath, file("Munchkits4.save"));
    }
    fs::remove(file("Munchkits.save"));
    auto saves = start();
    EXPECT_EQ(saves->getActiveSlot(), 3);
    EXPECT_STREQ(saves->getCategory(SC_Save)->getAttributeAsString("Marker").c_str(), "three");
    EXPECT_FALSE(fs::exists(file("Munchkits.save"))) << "only the entry slot 0 counted as missing";
    saves->activateSlot(1);
    // Activating a slot marks it as the latest: it gets one more than the highest id in use, 9 + 1
    // = 10, and not its own 5 + 1 = 6.
    EXPECT_EQ(saves->getCategory(SC_Stats)->getAttributeAsInt("SlotAccessID"), 10);
    EXPECT_EQ(saves->getCheckpointPath(), file("AutoCheckpoint2.irrblvl").c_str());
}

TEST_F(SaveManagerTest, UnsavedProgressIsDroppedByARevert)
{
    auto saves = start();
    saves->setInventoryCount("Content/Definitions/Lantern.xml", 4);
    saves->save();
    // Two kinds of unsaved change are made: a new value for a saved entry and an entry the file
    // does not have. The revert must put the first back to 4 and remove the second.
    saves->setInventoryCount("Content/Definitions/Lantern.xml", 9);
    saves->getCategory(SC_Quests)->addString("Quest", "Active;1;");
    saves->revertToSaved();
    EXPECT_EQ(saves->getInventoryCount("Content/Definitions/Lantern.xml"), 4);
    EXPECT_FALSE(saves->getCategory(SC_Quests)->existsAttribute("Quest"));
}

TEST_F(SaveManagerTest, ADamagedSaveIsKeptAsideReportedAndItsBackupCanBeRestored)
{
    std::string good;
    {
        auto saves = start();
        saves->getCategory(SC_Save)->addString("Marker", "kept");
        ASSERT_TRUE(saves->save());
        // The intact bytes are the source of the cut-off cases and the measure for the restored
        // file later on.
        good = test::TempDir::read(file("Munchkits.save"));
    }
    const std::string date = "20240050907";
    fs::create_directories(file("Settings/SaveBackup/" + date));
    fs::copy_file(file("Munchkits.save"), file("Settings/SaveBackup/" + date + "/Munchkits.save"));

    const std::string cases[] = {
        good.substr(0, good.size() / 2),                      // cut off in the middle
        good.substr(0, good.size() - 3),                      // cut inside the last tag
        std::string("\xFF\xFE", 2) + std::string(64, '\x41'), // a mark, then nothing readable
        "no markup at all",
        std::string(300, '\0'),
        std::string("\xFF\xFE<\0?\0", 6),
    };
    // Every damaged copy is kept under its own dated name, so a second damage in the same
    // minute keeps the first copy too.
    std::map<std::string, std::string> kept;
    // Eleven digits, then an optional counter such as -1 for a copy whose dated name is already
    // taken.
    const std::regex datedCopy(R"(Munchkits\.save\.\d{11}(-\d+)?\.damaged)");
    for (const std::string& bytes : cases) {
        std::FILE* f = std::fopen(file("Munchkits.save").c_str(), "wb");
        std::fwrite(bytes.data(), 1, bytes.size(), f);
        std::fclose(f);
        // Messages of the previous case would otherwise satisfy the check for "is damaged".
        m_log.clear();
        auto saves = start();
        EXPECT_TRUE(saves->isSlotDamaged(0)) << bytes.size();
        EXPECT_TRUE(logHas("is damaged")) << bytes.size();
        std::map<std::string, std::string> copies;
        for (const fs::directory_entry& entry : fs::directory_iterator(folder()))
            if (entry.path().extension() == ".damaged")
                copies[entry.path().filename().string()] = test::TempDir::read(entry.path().string());
        // Exactly one copy is added per case: one after the first, six after the last. A copy that
        // overwrote an older one would leave the count too low.
        ASSERT_EQ(copies.size(), kept.size() + 1) << bytes.size();
        for (const auto& [name, content] : kept)
            EXPECT_EQ(copies[name], content) << name << " is still there, unchanged";
        for (const auto& [name, content] : copies)
            if (!kept.count(name)) {
                EXPECT_TRUE(std::regex_match(name, datedCopy)) << name;
                EXPECT_EQ(content, bytes) << "kept for recovery";
            }
        kept = copies;
        EXPECT_FALSE(fs::exists(file("Munchkits.save"))) << "not overwritten by a fresh first save";
        // The damaged slot starts empty and takes over nothing from the part that could still be
        // read.
        EXPECT_FALSE(saves->getCategory(SC_Save)->existsAttribute("Marker"));
        EXPECT_EQ(saves->findBackup(0), file("Settings/SaveBackup/" + date + "/Munchkits.save"));
        // The restore also writes the slot's file again, so the next case starts from the same
        // healthy state.
        ASSERT_TRUE(saves->restoreBackup(0));
        EXPECT_FALSE(saves->isSlotDamaged(0));
        EXPECT_STREQ(saves->getCategory(SC_Save)->getAttributeAsString("Marker").c_str(), "kept");
        EXPECT_EQ(test::TempDir::read(file("Munchkits.save")), good) << "the restored slot is saved again";
    }
}

TEST_F(SaveManagerTest, AFailedWriteLeavesThePreviousFileAndIsReported)
{
    auto saves = start();
    saves->getCategory(SC_Save)->addString("Marker", "first");
    ASSERT_TRUE(saves->save());
    const std::string first = test::TempDir::read(file("Munchkits.save"));
    // The temporary file cannot be made: the write stops before anything is renamed.
    fs::create_directories(file("Munchkits.save." + std::to_string(getpid()) + ".tmp/blocked"));
    saves->getCategory(SC_Save)->setAttribute("Marker", "second");
    EXPECT_FALSE(saves->save());
    EXPECT_FALSE(saves->lastSaveSucceeded());
    // A save goes to the temporary file first and replaces the real one only by a rename, so the
    // old content survives a failure before that step.
    EXPECT_EQ(test::TempDir::read(file("Munchkits.save")), first);
}

TEST_F(SaveManagerTest, AnOversizedSaveIsRefusedNotCut)
{
    auto saves = start();
    const std::string before = test::TempDir::read(file("Munchkits.save"));
    // Characters take two bytes each in UTF-16, so half the limit in characters already fills
    // 1048576 * 2 = 2097152 bytes. The markup around the text then goes over it.
    const std::string big(kMaxSaveXmlBytes / 2, 'x');
    saves->getCategory(SC_Variables)->addString("Huge", big.c_str());
    EXPECT_FALSE(saves->save());
    EXPECT_TRUE(logHas("more than the 2097152 a save may hold"));
    EXPECT_EQ(test::TempDir::read(file("Munchkits.save")), before);
}

// Without save jobs the save is written in place, and a requested backup with it, once.
TEST_F(SaveManagerTest, ABlockingSaveWritesTheRequestedBackupOnce)
{
    auto saves = start();
    saves->setSaveJobsEnabled(false);
    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "20240050907");
    saves->getCategory(SC_Save)->addString("Marker", "level ended");
    saves->requestBackup();
    ASSERT_TRUE(saves->save());
    EXPECT_EQ(test::TempDir::read(file("Settings/SaveBackup/20240050907/Munchkits.save")),
              test::TempDir::read(file("Munchkits.save")));
    EXPECT_TRUE(saves->findBackup(0).ends_with("SaveBackup/20240050907/Munchkits.save")) << saves->findBackup(0);

    // A new date would lead to a new folder, so a request that was still pending could be told
    // from the first backup.
    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "20240050908");
    ASSERT_TRUE(saves->save());
    EXPECT_FALSE(fs::exists(file("Settings/SaveBackup/20240050908"))) << "the request was used up";
}

TEST_F(SaveManagerTest, AJobWritesToTheSlotAndDateOfItsPostingAndMakesTheRequestedBackup)
{
    auto saves = start();
    WorkerPool pool;
    std::atomic<bool> release{false};
    auto* gate = new WorkerJob();
    // The gate keeps the worker busy, so the saves posted below stay in the queue. That leaves
    // time to change the date and the active slot between posting and writing.
    gate->work = [&release](WorkerJob*) {
        while (!release.load())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    };
    pool.post(gate, JobQueueId::Content);

    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "20240050907");
    saves->getCategory(SC_Save)->addString("Marker", "slot one");
    saves->requestBackup();
    // With a pool running, true means that the save was accepted, not that it is on disk; the
    // check behind the gate shows the second file still missing.
    ASSERT_TRUE(saves->save());
    // This change and the switch of slots come after the posting. The waiting job must keep the
    // text, path and date it was given, or slot one's data would end up in the wrong file or
    // folder.
    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "20990010000");
    saves->setActiveSlot(1);
    saves->getCategory(SC_Save)->addString("Marker", "slot two");
    ASSERT_TRUE(saves->save());
    EXPECT_FALSE(fs::exists(file("Munchkits2.save"))) << "held behind the gate";
    release = true;
    // Waits until the queued jobs are done; before this the files may not be read.
    pool.flushAll();

    // Reads one marker straight from a file, without a manager. Only the SC_Save entry points at a
    // set; the other categories stay null and are passed over while the file is decoded.
    auto markerOf = [](const std::string& path) {
        AttributeSet* sets[kSaveCategoryCount] = {};
        AttributeSet save;
        sets[SC_Save] = &save;
        EXPECT_TRUE(decodeSaveXml(test::TempDir::read(path), sets, path.c_str()));
        return std::string(save.getAttributeAsString("Marker").c_str());
    };
    EXPECT_EQ(markerOf(file("Munchkits.save")), "slot one");
    EXPECT_EQ(markerOf(file("Munchkits2.save")), "slot two");
    EXPECT_EQ(markerOf(file("Settings/SaveBackup/20240050907/Munchkits.save")), "slot one");
    EXPECT_FALSE(fs::exists(file("Settings/SaveBackup/20990010000"))) << "the date of the posting counts";
    EXPECT_TRUE(saves->lastSaveSucceeded());

    // Only the 11-digit form names a backup folder.
    saves->setActiveSlot(0);
    // The date becomes a folder name, so text with path parts in it must be refused. Only the
    // backup is left out; save() still returns true.
    saves->getCategory(SC_Stats)->setAttribute("GameSaveDate", "../../escape");
    saves->requestBackup();
    ASSERT_TRUE(saves->save());
    pool.flushAll();
    EXPECT_TRUE(logHas("is not a date; no backup is written"));
    EXPECT_FALSE(fs::exists(tmp().file("escape")));
    EXPECT_FALSE(fs::exists(file("Settings/escape")));
}

TEST_F(SaveManagerTest, TheStoredStateComesBackOnlyWhenItWasTakenInCamp)
{
    auto saves = start();
    // The level path decides whether a stored state may come back, so it is set before
    // storeState() packs it with the rest.
    saves->setAutoSavePath("Content/Levels/Camp.irr");
    saves->getCategory(SC_Inventory)->addInt("Content/Definitions/Tools/Rope.xml", 3);
    saves->storeState();
    const std::string stored = saves->getCategory(SC_Store)->getAttributeAsString("SaveStateData").c_str();
    ASSERT_FALSE(stored.empty());
    // Emptying the inventory makes sure that the 3 found below comes from the stored text and not
    // from memory.
    saves->getCategory(SC_Inventory)->clear();
    saves->restoreState();
    EXPECT_TRUE(logHas("Save State restoration success."));
    EXPECT_EQ(saves->getInventoryCount("Content/Definitions/Tools/Rope.xml"), 3);
    EXPECT_STREQ(saves->getCategory(SC_Store)->getAttributeAsString("SaveStateData").c_str(), "")
        << "a stored state never holds an older one";

    // Damaged texts leave the slot as it was.
    const std::string before = dump(*saves);
    // The answer depends on the level path the slot holds, which is still Camp.irr. True therefore
    // does not mean that the text was loaded; the equal dumps show that it changed nothing.
    for (const char* text : {"", "!!!!", "AAAA", "QUJDRA=="})
        EXPECT_TRUE(saves->loadFromBuffer(0, text, true)) << text << ": still the camp path";
    EXPECT_EQ(dump(*saves), before);
}

TEST_F(SaveManagerTest, ASaveTextReadIntoARecordLeavesEverySlotAlone)
{
    auto saves = start();
    saves->setAutoSavePath("Content/Levels/Meadow.irr");
    saves->getCategory(SC_Save)->addString("GameCurrentArea", "Meadow");
    std::string level;
    ASSERT_TRUE(saves->serializeState(level));
    // The second text differs only in its path, which does not name a level. It must be read in
    // full and still be answered with false.
    saves->setAutoSavePath("Content/Textures/Not.dds");
    std::string noLevel;
    ASSERT_TRUE(saves->serializeState(noLevel));
    // The area is removed from the manager's own slot, so a read that wrongly filled that slot
    // would bring it back and change the dump.
    saves->getCategory(SC_Save)->clear();
    const std::string before = dump(*saves);

    // The answer and the content are separate results: "no level" gives false and yet fills the
    // record, while a text that cannot be read gives false and leaves the area empty.
    struct Case
    {
        const char* name;
        std::string text;
        bool answer;
        const char* area; // what the record holds afterwards
    } cases[] = {
        {"a level", level, true, "Meadow"},
        {"no level", noLevel, false, "Meadow"},
        {"undecodable", "!!!!", false, ""},
        {"empty", "", false, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new record for each case, so that an area from the case before cannot be taken for a
        // result of this one.
        SaveSlot record;
        EXPECT_EQ(saves->loadFromBuffer(record, c.text.c_str()), c.answer);
        SaveSlotSummary summary;
        SaveManager::getSlotSummary(record, summary);
        EXPECT_EQ(summary.areaName, core::stringw(c.area));
    }
    EXPECT_EQ(dump(*saves), before);
}

TEST_F(SaveManagerTest, PackedDataIsCheckedAndCapped)
{
    const std::string xml(100000, 'a');
    std::string packed, unpacked;
    ASSERT_TRUE(compressMemoryFile(xml.data(), xml.size(), packed));
    EXPECT_LT(packed.size(), xml.size() / 10);
    ASSERT_TRUE(decompressMemoryFile(packed.data(), packed.size(), unpacked));
    EXPECT_EQ(unpacked, xml);
    // The cap is one byte below the real size of 100000, which tests the exact limit.
    EXPECT_FALSE(decompressMemoryFile(packed.data(), packed.size(), unpacked, 99999)) << "over the cap";
    EXPECT_FALSE(decompressMemoryFile(packed.data(), packed.size() - 1, unpacked)) << "cut off";
    std::string lying = packed;
    // The packed data starts with the unpacked length. Changing its first byte leaves the packed
    // content intact but makes the two disagree, which has to be noticed.
    lying[0] = static_cast<char>(lying[0] - 1);
    EXPECT_FALSE(decompressMemoryFile(lying.data(), lying.size(), unpacked)) << "a wrong length";
    EXPECT_FALSE(decompressMemoryFile(packed.data(), 3, unpacked));
}

TEST_F(SaveManagerTest, ProgressAccessors)
{
    auto saves = start();
    m_levels = std::make_unique<LevelManager>();
    saves->setLevelManager(m_levels.get());
    const char* item = "Content/Definitions/Tools/Rope.xml";

    saves->setInventoryCount(item, 3);
    // 3 - 5 would be -2, but taking away more than there is stops at 0.
    saves->addInventoryCount(item, -5);
    EXPECT_EQ(saves->getInventoryCount(item), 0);
    saves->setInventoryCount(item, std::numeric_limits<int>::max() - 1);
    // Adding 99 to a value one below the int maximum would overflow, so the count has to stop at
    // the maximum.
    saves->addInventoryCount(item, 99);
    EXPECT_EQ(saves->getInventoryCount(item), std::numeric_limits<int>::max()) << "a count saturates";
    saves->setInventoryCount(item, 0);
    EXPECT_TRUE(m_levels->isSaveQueued());
    // The first manager already has a save queued, which would hide the result of the next call.
    // The save manager holds a plain pointer, so the new one must be handed over before saves is
    // used again.
    m_levels = std::make_unique<LevelManager>();
    saves->setLevelManager(m_levels.get());
    saves->setInventoryCount(item, -2);
    EXPECT_EQ(saves->getInventoryCount(item), -2) << "no definition, no clamp";
    EXPECT_FALSE(m_levels->isSaveQueued());

    saves->setScanned("Creature.xml", true);
    EXPECT_TRUE(saves->hasNewInfo("Creature.xml"));
    saves->setNewInfo("Creature.xml", false);
    saves->setScanned("Creature.xml", true);
    EXPECT_FALSE(saves->hasNewInfo("Creature.xml")) << "only the first scan is news";
    saves->setCaptured("Creature.xml");
    EXPECT_FALSE(saves->hasNewInfo("Creature.xml"));
    EXPECT_TRUE(saves->isCaptured("Creature.xml"));

    saves->markDialogueLinePlayed("Talk", 12, true);
    EXPECT_FALSE(saves->isDialogueLinePlayed("Talk", 1));
    saves->markDialogueLinePlayed("Talk", 1, true);
    saves->markDialogueLinePlayed("Talk", 1, true);
    EXPECT_TRUE(saves->isDialogueLinePlayed("Talk", 1));
    saves->markDialogueLinePlayed("Talk", 1, false);
    core::stringc talk;
    saves->getStringAttribute(SC_Dialogue, "Talk", nullptr, talk);
    EXPECT_STREQ(talk.c_str(), "$12,");
    EXPECT_FALSE(saves->isDialogueLinePlayed("Talk", 0));

    SaveAttributeName key("Tools");
    EXPECT_EQ(saves->getIntAttribute(SC_Save, key), 0);
    saves->setIntAttribute(SC_Save, key, 6);
    // The key remembers where it last found its attribute. Clearing and refilling the set can put
    // another entry there, so the name has to be checked again; the result must be the new 2, not
    // the old 6.
    saves->getCategory(SC_Save)->clear();
    saves->getCategory(SC_Save)->addInt("Other", 1);
    saves->getCategory(SC_Save)->addInt("Tools", 2);
    EXPECT_EQ(saves->getIntAttribute(SC_Save, key), 2) << "a stale position is not trusted";

    // The text is split at its spaces into a day and a time for the slot list, and the AM is left
    // out.
    saves->getCategory(SC_Save)->addString("GameLastSaveDate", "2024/01/06 09:07 AM");
    SaveSlotSummary summary;
    saves->getSlotSummary(0, summary);
    EXPECT_EQ(summary.saveDay, L"2024/01/06");
    EXPECT_EQ(summary.saveTime, L"09:07");
    // The manager's own date must pass the same check that backup folder names have to pass.
    EXPECT_TRUE(isValidSaveDate(SaveManager::formatSaveDate().c_str()));
}

} // namespace

namespace {

// A player looking for their saves reads the README: it names the files this manager writes.
TEST_F(SaveManagerTest, TheReadmeNamesTheSaveFiles)
{
    const std::string readme = test::TempDir::read("README.md"); // tests run from the checkout
    ASSERT_FALSE(readme.empty());
    auto saves = start();
    // The names are taken from the slots themselves, so renaming a file in the manager fails here
    // until the README follows.
    for (int slot = 0; slot < SaveManager::kSlotCount; ++slot) {
        const std::string name = fs::path(saves->getSlot(slot).savePath).filename().string();
        const std::string checkpoint = fs::path(saves->getSlot(slot).checkpointPath).filename().string();
        // The backticks are part of the search, so a name that appears only inside a longer one
        // does not count.
        EXPECT_NE(readme.find("`" + name + "`"), std::string::npos) << name;
        if (slot < 2)
            EXPECT_NE(readme.find("`" + checkpoint + "`"), std::string::npos) << checkpoint;
    }
    for (const char* text : {"beside `Settings/`", "`.damaged` copy", "`Settings/SaveBackup/<date>/`"})
        EXPECT_NE(readme.find(text), std::string::npos) << text;
}

} // namespace
