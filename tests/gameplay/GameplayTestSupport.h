/*
 * Stands in for the services a QuestManager talks to and records what it asks of them, so that a
 * test can compare plain strings, ids and counters. QuestFixture writes a quest file into a
 * temporary folder, builds the manager over a save manager and a definition cache, and points its
 * service callbacks at the HUD, residents and counters the fixture holds. A test calls loadQuests
 * first, since quest and setState need the manager it builds, then changes states and reads the
 * records. The callbacks capture the fixture itself, so the manager must not outlive it.
 */
#pragma once

#include "common/ProcessScope.h"
#include "content/scene/DefinitionCache.h"
#include "core/platform/Platform.h"
#include "gameplay/QuestManager.h"
#include "levels/LevelTestSupport.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace test {

// The platform's achievement, statistic and activity traffic, as a list of lines.
class RecordingPlatform : public Platform
{
public:
    std::vector<std::string> events; // "name key=value,key=text,..."
    std::map<std::string, int> stats;
    // Keeps each call in order, repeats included, while stats holds only the last value given for
    // a name.
    std::vector<std::string> statOrder;
    std::vector<std::string> unlockRequests;
    bool answerUnlock = true;

    int recordAnalyticsEvent(const char* name, const AnalyticsField* fields, int count) override
    {
        // Kind 0 prints the number and other kinds print the text. An event "Quest" with Id=3 of
        // kind 0 and Name=Bob of kind 1 becomes "Quest Id(0)=3|Name(1)=Bob".
        std::string line = name;
        for (int i = 0; i < count; ++i) {
            line += i == 0 ? " " : "|";
            line += std::string(fields[i].key.c_str()) + "(" + std::to_string(fields[i].kind) + ")=";
            line += fields[i].kind == 0 ? std::to_string(fields[i].value) : std::string(fields[i].text.c_str());
        }
        events.push_back(line);
        return 0;
    }
    bool unlockAchievement(const char* name) override
    {
        unlockRequests.emplace_back(name);
        // The request is recorded before the answer, so a test that sets answerUnlock to false can
        // still see what was asked for.
        return answerUnlock;
    }
    bool setAchievementProgress(const char* name, int progress) override
    {
        stats[name] = progress;
        statOrder.emplace_back(name);
        return true;
    }
    bool setAchievementProgressFloat(const char* name, float progress) override
    {
        // The cast cuts the fraction off, so 2.9 is kept as 2.
        stats[name] = static_cast<int>(progress);
        statOrder.emplace_back(name);
        return true;
    }
};

// The HUD's quest calls, as lines: "announce Name", "list Name@slot", "clear", "layout", "refresh".
class RecordingHud : public QuestHud
{
public:
    std::vector<std::string> calls;
    void showQuestStateChange(const Quest& quest) override { calls.push_back("announce " + name(&quest)); }
    void buildQuestRequirements(const Quest* quest, int slot) override
    {
        calls.push_back(quest ? "list " + name(quest) + "@" + std::to_string(slot) : "clear");
    }
    void layoutQuestWidgets() override { calls.push_back("layout"); }
    void refreshQuestWidgets() override { calls.push_back("refresh"); }
    // The quests listed by the last rebuild, in slot order.
    std::vector<std::string> listed() const
    {
        std::vector<std::string> out;
        // A null quest is recorded as "clear" and starts a new list. The calls "list A@0",
        // "clear", "list B@0", "list C@1" give {"B@0", "C@1"}; the order is that of the calls,
        // with no sorting by slot.
        for (const std::string& call : calls) {
            if (call == "clear")
                out.clear();
            else if (call.rfind("list ", 0) == 0)
                out.push_back(call.substr(5));
        }
        return out;
    }

private:
    static std::string name(const Quest* quest) { return quest->name.c_str(); }
};

// A resident whose limbs are a map from slot to creature definition (groups by a table).
class FakeResident : public QuestResident
{
public:
    explicit FakeResident(const char* name) : m_name(name) {}
    std::string sticker;
    bool stickerShown = false;
    std::map<int, std::string> limbs;
    std::map<std::string, std::string> groupOf; // definition -> group

    const char* getName() const override { return m_name.c_str(); }
    void setQuestSticker(const char* file) override { sticker = file; }
    void setQuestStickerWanted(bool show) override { stickerShown = show; }
    bool isPartTransformed(int slot) override { return limbs.count(slot) != 0; }
    bool isPartTransformedTo(int slot, const char* definition) override
    {
        // The count test has to come first: operator[] would add an empty entry for a missing
        // slot, and isPartTransformed would then report that slot as transformed.
        return limbs.count(slot) && limbs[slot] == definition;
    }
    bool isPartInGroup(int slot, const char* group) override
    {
        // A definition without an entry in groupOf reads as the empty group, so it matches no
        // named group.
        return limbs.count(slot) && groupOf[limbs[slot]] == group;
    }
    int countPartsInGroup(const char* group) override
    {
        // Counts slots and not distinct definitions: two slots with the same definition add 2.
        int n = 0;
        for (auto& [slot, def] : limbs)
            n += groupOf[def] == group ? 1 : 0;
        return n;
    }
    int countPartsWithDefinition(const char* definition) override
    {
        int n = 0;
        for (auto& [slot, def] : limbs)
            n += def == definition ? 1 : 0;
        return n;
    }

private:
    std::string m_name;
};

// A null device, a save manager and a content folder of the test's own, entered as the working
// directory, with a quest manager over them whose services record what they are asked.
class QuestFixture : public LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        // Relative paths such as "Quests.xml" resolve against the working directory, so it must be
        // the folder that writeFile writes to.
        m_cwd = std::make_unique<ScopedWorkingDirectory>(tmp().path());
        m_saves = std::make_unique<SaveManager>(tmp().file("saves"));
        m_saves->init();
        m_platform = std::make_unique<RecordingPlatform>();
    }
    void TearDown() override
    {
        // The manager goes first because it was given a raw pointer to the definitions; the
        // working directory is left before the base class tears down.
        quests.reset();
        m_platform.reset();
        definitions.reset();
        m_cwd.reset();
        LevelFixture::TearDown();
    }

    void writeFile(const std::string& path, const std::string& text) { tmp().write(path, text); }
    // A definition file of string attributes.
    void writeDefinition(const std::string& path, const std::vector<std::pair<std::string, std::string>>& values)
    {
        std::string text = "<?xml version=\"1.0\"?>\n<Definition>\n";
        for (const auto& [name, value] : values)
            text += "<Attribute type=\"string\" name=\"" + name + "\" value=\"" + value + "\" />\n";
        // Names and values are inserted without escaping, so they must already be valid inside an
        // XML attribute.
        writeFile(path, text + "</Definition>\n");
    }
    // Loads quests from the given body of a quest file.
    QuestManager& loadQuests(const std::string& body)
    {
        writeFile("Quests.xml", "<?xml version=\"1.0\"?>\n<Quests>\n" + body + "</Quests>\n");
        // Destroys the old manager before the cache it points to is replaced on the next line,
        // which lets a test load quests more than once.
        quests.reset();
        definitions = std::make_unique<DefinitionCache>();
        quests = std::make_unique<QuestManager>(m_saves.get(), definitions.get());
        // The services are filled in before load, so that calls made while loading are recorded
        // too.
        QuestServices& s = quests->services();
        s.hud = &hud;
        s.queueSave = [this] { ++savesQueued; };
        s.isFeedingScreenVisible = [this] { return feedingVisible; };
        s.getFeedingQuestProgress = [this] { return feedingFlag; };
        s.setFeedingQuestProgress = [this] {
            feedingFlag = true;
            ++feedingFlagsSet;
        };
        s.isUIVisible = [] { return true; };
        s.playSound = [this](int id) { sounds.push_back(id); };
        s.checkChallenges = [this](int category) { challengeRuns.push_back(category); };
        s.isRuntimeActive = [] { return true; };
        // Reads the vector at the time of the call, so residents added after loadQuests are found.
        // The pointers handed out stay owned by the fixture.
        s.listResidents = [this](std::vector<QuestResident*>& out) {
            for (auto& resident : residents)
                out.push_back(resident.get());
        };
        // Compares the case as well, gives the first resident of that name, and null when there is
        // none.
        s.findCharacterByName = [this](const char* name) -> QuestResident* {
            for (auto& resident : residents)
                if (std::string(resident->getName()) == name)
                    return resident.get();
            return nullptr;
        };
        quests->load("Quests.xml");
        return *quests;
    }
    Quest& quest(const char* name)
    {
        Quest* q = quests->findQuestByName(name);
        EXPECT_NE(q, nullptr) << name;
        return *q;
    }
    void setState(const char* name, int state, bool redisplay = false, bool forcePin = false, bool silent = false)
    {
        QuestChangeRequest request;
        request.state = state;
        request.questName = name;
        request.redisplayUI = redisplay;
        request.forcePin = forcePin;
        request.changeSilently = silent;
        quests->setQuestState(request);
    }
    void clearRecords()
    {
        // The platform's stats, statOrder and unlockRequests, and feedingFlag with its counter,
        // are left alone and so carry on through the whole test.
        hud.calls.clear();
        m_platform->events.clear();
        m_log.clear();
        savesQueued = 0;
        sounds.clear();
        challengeRuns.clear();
    }

    std::unique_ptr<ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<RecordingPlatform> m_platform;
    std::unique_ptr<DefinitionCache> definitions;
    std::unique_ptr<QuestManager> quests;
    std::vector<std::unique_ptr<FakeResident>> residents;
    RecordingHud hud;
    int savesQueued = 0;
    bool feedingVisible = false;
    bool feedingFlag = false;
    int feedingFlagsSet = 0;
    std::vector<int> sounds;
    std::vector<int> challengeRuns;
};

} // namespace test
