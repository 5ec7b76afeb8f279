// The subtitle table on real files: the reader's attributes and derived values, the file list
// with its path policy, the translation merge, the look-ups by id, speaker and quest state,
// and the editor's enumerations.
#include "sound/SubtitleTable.h"

#include "common/QuietDevice.h"

#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"
#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageManager.h"
#include "sound/SoundObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using irr::core::stringc;
using irr::core::stringw;

namespace {

using test::quietDevice;

// Paths are relative, so they resolve only because SetUp moves the working directory into the
// temporary folder. The final slash lets subtitlePath append a bare file name.
const char* const kFolder = "Content/Language/English/Subtitles/";

std::string subtitlePath(const std::string& name) { return kFolder + name + ".xml"; }

// One quest as the fake quest service reports it. The states used by the tests are 0 inactive, 1
// available, 2 active, 3 active with its condition met and 4 completed.
struct QuestRow
{
    // A plain pointer is enough because the tests fill it with string literals, which outlive each
    // copy of the row.
    const char* name;
    int state;
    int stage;
};

// Builds a small game installation in a temporary folder: settings, two languages, a colour
// definition and the services the subtitle table asks for quests and the level path. The table,
// the services, the settings and the language manager are global state, so SetUp installs them and
// TearDown takes them away again, which keeps one test from seeing another's lines.
class SubtitleTableTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        // The base fixture goes first because the steps below need its temporary folder and its
        // device.
        NullDeviceTest::SetUp();
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
        m_log = std::make_unique<test::CaughtLog>(device());
        // Redirected before Settings is constructed and loaded, so that the settings folder is the
        // one inside the temporary folder.
        setSettingsFolderOverride(tmp().file("Settings"));
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        m_settings->setTemporaryDeviceCreator(quietDevice);
        // Whatever load prints is caught and thrown away, which keeps the test output readable.
        // Each capture must be ended before the next begins, hence the pairs here and around the
        // language manager.
        testing::internal::CaptureStdout();
        m_settings->load(false);
        testing::internal::GetCapturedStdout();
        Settings::setInstance(m_settings.get());
        m_settings->setString("Game_Language", L"English");
        // Both languages share the folder layout Content/Language/<name>/Subtitles. English is the
        // source of the lines and Russian serves the translation test.
        tmp().write("Content/Language/Languages.xml", R"(<Languages>
  <Language folderName="English" displayName="English" locale="English"/>
  <Language folderName="Russian" displayName="Russian" locale="Russian"/>
</Languages>)");
        testing::internal::CaptureStdout();
        m_languages = std::make_unique<LanguageManager>("Content/Language/Languages.xml");
        testing::internal::GetCapturedStdout();
        LanguageManager::setInstance(m_languages.get());
        // Speaker colours as red, green, blue and alpha, packed as alpha, red, green, blue. Guide
        // gives 0xffff8000, since 0.5 of 255 rounds to 0x80. Bright tests clamping: 2.0 becomes
        // ff, -1.0 becomes 00 and 0.2 becomes 33. The accented name checks that the look-up works
        // beyond ASCII.
        tmp().write("Content/Definitions/Colors.xml", R"(<Definition>
  <Attribute type="colorf" name="Guide" value="1.0, 0.5, 0.0, 1.0" />
  <Attribute type="colorf" name="Ëva" value="0.0, 0.0, 1.0, 0.5" />
  <Attribute type="colorf" name="Bright" value="2.0, -1.0, 0.2, 1.0" />
</Definition>)");
        // Starts from default services, so a callback that a test does not set is really unset.
        subtitleServices() = SubtitleServices();
        subtitleServices().definitions = &m_definitions;
        // The callbacks capture the fixture and read m_quests at the time of the call. A test can
        // therefore assign a new quest list between two look-ups without installing the services
        // again.
        subtitleServices().getQuestCount = [this] { return static_cast<irr::s32>(m_quests.size()); };
        subtitleServices().getQuest = [this](irr::s32 i, stringc& name, irr::s32& state, irr::s32& stage) {
            // An index outside the list returns false and leaves the output arguments untouched.
            if (i < 0 || i >= static_cast<irr::s32>(m_quests.size()))
                return false;
            name = m_quests[i].name;
            state = m_quests[i].state;
            stage = m_quests[i].stage;
            return true;
        };
        // Read at call time as well: the path is empty until a test assigns m_levelPath.
        subtitleServices().getLevelSubtitlePath = [this] { return m_levelPath; };
    }
    void TearDown() override
    {
        // The reverse of SetUp. The table is emptied and the services reset while the fixture
        // still lives, because the callbacks hold its address and the definitions pointer leads to
        // one of its members.
        subtitleTable().clear();
        subtitleServices() = SubtitleServices();
        // The global pointer is cleared before the object it points to is destroyed, so nobody can
        // reach a dead manager in between. The settings below follow the same order.
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        Settings::setInstance(nullptr);
        m_settings.reset();
        setSettingsFolderOverride("");
        // The log catcher was given the device, so it goes before the base class tears the device
        // down. Leaving the temporary folder comes before that too.
        m_log.reset();
        m_cwd.reset();
        NullDeviceTest::TearDown();
    }

    // A subtitle file under the English folder; body holds its elements.
    std::string writeFile(const std::string& name, const std::string& body, const char* language = "English")
    {
        // The same name under another language gives the translation of that file, which is how
        // the translation test pairs its two Guide files.
        std::string path = std::string("Content/Language/") + language + "/Subtitles/" + name + ".xml";
        // The body is inserted without escaping, so callers must pass valid XML. The header
        // declares UTF-8 because some bodies hold Cyrillic or accented text.
        tmp().write(path, "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Subtitles>\n" + body + "\n</Subtitles>\n");
        return path;
    }
    void writeList(const std::vector<std::string>& paths)
    {
        // Attributes are named File1, File2 and so on in the order of the vector. Paths go in as
        // they are, bad ones included, so that the loader has to judge them.
        std::string xml = "<Definition>\n";
        int n = 0;
        for (const std::string& path : paths)
            xml += "<Attribute type=\"string\" name=\"File" + std::to_string(++n) + "\" value=\"" + path + "\" />\n";
        tmp().write(kSubtitleFileList, xml + "</Definition>\n");
    }
    // The one line of a file holding a single "Subtitle" element.
    const SubtitleEntry& readOne(const char* collectionType, const std::string& attributes)
    {
        std::string body;
        if (collectionType)
            body += std::string("<SubtitleCollection type=\"") + collectionType + "\">\n";
        body += "<Subtitle " + attributes + " />";
        if (collectionType)
            body += "\n</SubtitleCollection>";
        // Each call overwrites the same file and clears m_read, since the reader appends to the
        // list it is given. The returned reference is therefore good only until the next call.
        const std::string path = writeFile("One", body);
        m_read.clear();
        EXPECT_TRUE(readSubtitleFile(path.c_str(), path.c_str(), m_read, false));
        // A fatal ASSERT cannot be used in a function that returns a value. The failure is
        // recorded instead, and a default entry is added so that front() has something to return
        // even when nothing was read.
        if (m_read.size() != 1) {
            ADD_FAILURE() << "expected one line";
            m_read.push_back(std::make_unique<SubtitleEntry>());
        }
        return *m_read.front();
    }
    int logLinesWith(const std::string& piece) const
    {
        int n = 0;
        // Counts log lines, not occurrences: a line holding the piece twice still adds one.
        for (const std::string& line : m_log->lines())
            n += line.find(piece) != std::string::npos;
        return n;
    }
    // A sound object of the subtitle type, voice track and line id; dropped by the fixture.
    SoundObject* sound(irr::s32 type, const char* track = "", irr::s32 id = 0)
    {
        // The type picks the set of lines the object may play: 0 the level's file, 1 the file
        // named by the voice track, anything else the free lines.
        auto* object = new SoundObject(nullptr, smgr(), -1);
        object->setSubtitleType(type);
        object->setVoiceoverTrack(track);
        object->setSubtitleId(id);
        // The deleter calls drop() instead of delete, because the object is reference counted.
        m_sounds.emplace_back(object, [](SoundObject* o) { o->drop(); });
        return object;
    }
    static std::vector<std::string> texts(const irr::c8* const* list)
    {
        std::vector<std::string> out;
        // The list ends with a null pointer. The strings are copied, so a result stays valid after
        // the list is built again.
        for (; *list; ++list)
            out.emplace_back(*list);
        return out;
    }

    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
    std::unique_ptr<test::CaughtLog> m_log;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<LanguageManager> m_languages;
    // The services hold a pointer to this cache, which is why TearDown resets them before the
    // members are destroyed.
    DefinitionCache m_definitions;
    SubtitleEntryList m_read;
    std::vector<QuestRow> m_quests;
    stringc m_levelPath;
    std::vector<std::unique_ptr<SoundObject, void (*)(SoundObject*)>> m_sounds;
};

// Gives a braced list a type, so it can be compared inside EXPECT_EQ. The parentheses of the call
// also keep its commas from splitting the macro's arguments.
std::vector<irr::s32> ids(std::initializer_list<irr::s32> list) { return list; }

TEST_F(SubtitleTableTest, ReadsAttributesListsAndDerivedValues)
{
    using Check = std::function<void(const SubtitleEntry&)>;
    // One line of XML and what must come out of it. The attributes are pasted into a Subtitle
    // element, so each case shows only what matters to it.
    struct Case
    {
        const char* what;
        const char* collectionType; // null: no "SubtitleCollection" element
        const char* attributes;
        Check check;
    };
    const Case cases[] = {
        {"a lower-case character type holds free lines", "character", R"(id="1" character="Guide")",
         [](const SubtitleEntry& e) { EXPECT_TRUE(e.freeLine); }},
        {"the exact type makes character lines", "Character", R"(id="1")",
         [](const SubtitleEntry& e) { EXPECT_FALSE(e.freeLine); }},
        {"lines before any collection are free", nullptr, R"(id="1")",
         [](const SubtitleEntry& e) { EXPECT_TRUE(e.freeLine); }},
        {"defaults of a bare line", nullptr, "",
         [](const SubtitleEntry& e) {
             EXPECT_EQ(e.id, 0);
             EXPECT_FLOAT_EQ(e.duration, 1.0f);
             EXPECT_FLOAT_EQ(e.nextDialogueDelay, 0.3f);
             EXPECT_TRUE(e.focusTarget);
             // No text and no next ids: a line without text is not a jump by that alone.
             EXPECT_FALSE(e.isJump);
             EXPECT_FALSE(e.hasEmotionStart);
             EXPECT_EQ(e.colour, SubtitleEntry::kGrey);
             // Without a collection element the line still belongs to a collection, named by the
             // path of its file.
             EXPECT_EQ(e.collection, stringc(subtitlePath("One").c_str()));
         }},
        {"next ids: digits, Quest and Chat only", nullptr, R"(text="t" nextDialogueID=" 12, Quest,,x, 7,-3,Chat")",
         [](const SubtitleEntry& e) {
             // Blanks around a part are trimmed. The empty part, the unknown word x and the
             // negative -3 are dropped, while Quest and Chat become their special ids, so seven
             // parts leave four.
             EXPECT_EQ(e.nextIds, ids({12, kNextIdQuest, 7, kNextIdChat}));
             EXPECT_FALSE(e.isJump);
         }},
        {"a jump line shows its raw next ids and reads its style", nullptr,
         R"(nextDialogueID="Chat, 3" style="Interview")",
         [](const SubtitleEntry& e) {
             // Next ids with neither text nor event make a jump. Its text is the attribute as
             // written, including the blank after the comma.
             EXPECT_TRUE(e.isJump);
             EXPECT_EQ(e.text, stringw(L"Chat, 3"));
             EXPECT_EQ(e.style, stringc("Interview"));
         }},
        {"style only on jump lines; an event makes no jump", nullptr,
         R"(nextDialogueID="3" eventName="Ev" style="Interview")",
         [](const SubtitleEntry& e) {
             EXPECT_FALSE(e.isJump);
             EXPECT_TRUE(e.style.empty());
             EXPECT_TRUE(e.text.empty());
         }},
        {"emotion of one part acts on the line's character", nullptr, R"(character="Guide" setEmotion="Happy")",
         [](const SubtitleEntry& e) {
             // The lone part is taken as the value. The target falls back to the speaker, the time
             // to 0 and the parameter to -1.
             ASSERT_EQ(e.settings[DCK_EMOTION].size(), 1u);
             const DialogueSetting& s = e.settings[DCK_EMOTION][0];
             EXPECT_EQ(s.target, stringc("Guide"));
             EXPECT_EQ(s.value, stringc("Happy"));
             EXPECT_FLOAT_EQ(s.time, 0.f);
             EXPECT_FLOAT_EQ(s.parameter, -1.f);
         }},
        {"emotions with target, time and parameter", nullptr,
         R"(character="Guide" setEmotion="Guide,1.5,Sad,2; Baker ,0,Happy;;")",
         [](const SubtitleEntry& e) {
             // Semicolons separate settings and commas separate their parts: target, time, value,
             // parameter. The empty pieces after the last semicolons add nothing, and the blanks
             // around Baker are trimmed.
             ASSERT_EQ(e.settings[DCK_EMOTION].size(), 2u);
             const DialogueSetting& a = e.settings[DCK_EMOTION][0];
             EXPECT_EQ(a.target, stringc("Guide"));
             EXPECT_FLOAT_EQ(a.time, 1.5f);
             EXPECT_EQ(a.value, stringc("Sad"));
             EXPECT_FLOAT_EQ(a.parameter, 2.f);
             const DialogueSetting& b = e.settings[DCK_EMOTION][1];
             EXPECT_EQ(b.target, stringc("Baker"));
             EXPECT_FLOAT_EQ(b.time, 0.f);
             EXPECT_EQ(b.value, stringc("Happy"));
             EXPECT_FLOAT_EQ(b.parameter, -1.f);
         }},
        {"triggers: time and value, a lone part gives an empty setting", nullptr,
         R"(character="Guide" setTrigger="2.0,Door;Door" setLookAt="Sun,2")",
         [](const SubtitleEntry& e) {
             // A trigger has no target, so its two parts are time and value. The lone Door lacks a
             // time; it still adds an entry, but an empty one, which makes the size 2.
             ASSERT_EQ(e.settings[DCK_TRIGGER].size(), 2u);
             EXPECT_FLOAT_EQ(e.settings[DCK_TRIGGER][0].time, 2.f);
             EXPECT_EQ(e.settings[DCK_TRIGGER][0].value, stringc("Door"));
             EXPECT_TRUE(e.settings[DCK_TRIGGER][0].target.empty());
             EXPECT_TRUE(e.settings[DCK_TRIGGER][1].value.empty());
             EXPECT_TRUE(e.settings[DCK_TRIGGER][1].target.empty());
             // Two parts of a character setting: the second is ignored.
             ASSERT_EQ(e.settings[DCK_LOOK_AT].size(), 1u);
             EXPECT_EQ(e.settings[DCK_LOOK_AT][0].target, stringc("Guide"));
             EXPECT_EQ(e.settings[DCK_LOOK_AT][0].value, stringc("Sun"));
             EXPECT_FLOAT_EQ(e.settings[DCK_LOOK_AT][0].time, 0.f);
         }},
        {"a choice line joins its options into the text", nullptr,
         R"(text="Hi" option0="A" option1="" option2="C" indent="2" isEat="-1")",
         [](const SubtitleEntry& e) {
             // With option0 present, each of the four option slots is appended to the text,
             // followed by "; " even when empty: Hi, then "A; ", "; ", "C; " and "; ".
             EXPECT_EQ(e.text, stringw(L"HiA; ; C; ; "));
             EXPECT_EQ(e.option2, stringw(L"C"));
             EXPECT_EQ(e.indent, 2);
             // Here -1 counts as on, unlike allowBack further down, where -1 is off. The two flags
             // are not read by the same test.
             EXPECT_TRUE(e.isEat);
         }},
        {"options, indent and isEat need option0", nullptr, R"(text="Hi" option1="B" indent="2" isEat="1")",
         [](const SubtitleEntry& e) {
             // Without option0 the line is no choice line, so option1 is not even stored and the
             // text stays as written.
             EXPECT_TRUE(e.option1.empty());
             EXPECT_EQ(e.indent, 0);
             EXPECT_FALSE(e.isEat);
             EXPECT_EQ(e.text, stringw(L"Hi"));
         }},
        {"an empty duration keeps 1.0", nullptr, R"(duration="" nextDialogueDelay="")",
         [](const SubtitleEntry& e) {
             // An empty attribute is treated like a missing one. Text that is no number reads 0
             // instead, as the next case shows.
             EXPECT_FLOAT_EQ(e.duration, 1.0f);
             EXPECT_FLOAT_EQ(e.nextDialogueDelay, 0.3f);
         }},
        {"a duration that is no number reads 0", nullptr, R"(duration="abc" nextDialogueDelay="-0.5")",
         [](const SubtitleEntry& e) {
             EXPECT_FLOAT_EQ(e.duration, 0.0f);
             // Negative delays are kept as they are, not clamped to 0.
             EXPECT_FLOAT_EQ(e.nextDialogueDelay, -0.5f);
         }},
        {"enableControls turns the focus off", nullptr, R"(enableControls="2")",
         [](const SubtitleEntry& e) {
             EXPECT_TRUE(e.enableControls);
             // The default of focusTarget depends on enableControls. Only a focusTarget attribute
             // with a value overrides it, as the next case shows.
             EXPECT_FALSE(e.focusTarget);
         }},
        {"a focusTarget attribute wins; empty counts as absent", nullptr, R"(enableControls="1" focusTarget="1")",
         [](const SubtitleEntry& e) { EXPECT_TRUE(e.focusTarget); }},
        {"an empty focusTarget keeps the default", nullptr, R"(focusTarget="")",
         [](const SubtitleEntry& e) { EXPECT_TRUE(e.focusTarget); }},
        {"focusTarget 0 and flags below 1 are off", nullptr, R"(focusTarget="0" allowBack="-1" unskippable="1")",
         [](const SubtitleEntry& e) {
             EXPECT_FALSE(e.focusTarget);
             EXPECT_FALSE(e.allowBack);
             EXPECT_TRUE(e.unskippable);
         }},
        {"quest texts need a quest, hide conditions need hiddenByDefault", nullptr,
         R"(questState="Active" chat="C" chatStage="3" unHideOnQuestConditionMet="Q")",
         [](const SubtitleEntry& e) {
             // The quest state is skipped because no quest is named, whereas the chat stage is
             // read because a chat is.
             EXPECT_TRUE(e.questState.empty());
             EXPECT_EQ(e.chatStage, stringc("3"));
             EXPECT_FALSE(e.hidden);
             EXPECT_TRUE(e.unHideOnQuestConditionMet.empty());
         }},
        {"a hidden line with its conditions", nullptr,
         R"(hiddenByDefault="1" unHideOnQuestConditionMet="Q" hideOnQuestConditionMet="R" allowUnHideOnQuestConditionMet="S")",
         [](const SubtitleEntry& e) {
             EXPECT_TRUE(e.hiddenByDefault);
             // hidden is the state that changes during play and starts as a copy of
             // hiddenByDefault, which stays as the file gave it.
             EXPECT_TRUE(e.hidden);
             EXPECT_EQ(e.unHideOnQuestConditionMet, stringc("Q"));
             EXPECT_EQ(e.hideOnQuestConditionMet, stringc("R"));
             EXPECT_EQ(e.allowUnHideOnQuestConditionMet, stringc("S"));
         }},
        {"id lists and blank-free name lists", nullptr,
         R"(hideIfRead=" 3, ,4,," clearRead="x,5" focusTargets="Ann, Bo" faceSpeaker=" Cy ")",
         [](const SubtitleEntry& e) {
             // Empty parts are skipped in both lists, but a word that is no number reads 0 here,
             // while nextDialogueID drops it.
             EXPECT_EQ(e.hideIfRead, ids({3, 4}));
             EXPECT_EQ(e.clearRead, ids({0, 5}));
             EXPECT_EQ(e.focusTargets, stringc("Ann,Bo"));
             EXPECT_EQ(e.faceSpeaker, stringc("Cy"));
         }},
        {"emotion presence is recorded even when empty", nullptr, R"(emotionStart="")",
         [](const SubtitleEntry& e) {
             // An empty emotionStart still differs from a missing one, so presence has its own
             // flag.
             EXPECT_TRUE(e.hasEmotionStart);
             EXPECT_FALSE(e.hasEmotionEnd);
         }},
        {"speaker colour from the colour definition", nullptr, R"(character="Guide")",
         [](const SubtitleEntry& e) { EXPECT_EQ(e.colour, 0xffff8000u); }},
        {"channels out of range clamp", nullptr, R"(character="Bright")",
         [](const SubtitleEntry& e) { EXPECT_EQ(e.colour, 0xffff0033u); }},
        {"names beyond ASCII stay UTF-8", nullptr, R"(character="Ëva" setEmotion="Joy")",
         [](const SubtitleEntry& e) {
             // The speaker is held as wide text, but the setting's target as UTF-8 bytes: the same
             // name is one wide character there and c3 8b below.
             EXPECT_EQ(e.character, stringw(L"\u00cbva"));
             EXPECT_EQ(e.colour, 0x800000ffu);
             ASSERT_EQ(e.settings[DCK_EMOTION].size(), 1u);
             EXPECT_EQ(e.settings[DCK_EMOTION][0].target, stringc("\xc3\x8bva"));
         }},
    };
    for (const Case& c : cases) {
        // Names the running case in a failure message, since all cases share the same check lines.
        SCOPED_TRACE(c.what);
        c.check(readOne(c.collectionType, c.attributes));
    }
}

TEST_F(SubtitleTableTest, NonFiniteNumbersReadTheirDefaultsLoggedOncePerFile)
{
    // 1e999 is beyond the range of a double and overflows to infinity. Every affected value must
    // fall back to its own default: 1.0 for the duration, 0.3 for the delay, 0 for times and -1
    // for the parameter.
    const std::string body = R"(<Subtitle id="1" character="Guide" duration="1e999" nextDialogueDelay="-1e999"
  setEmotion="Guide,1e999,Sad,1e999" setTrigger="1e999,Door" />
<Subtitle id="2" duration="1e999" />)";
    const std::string first = writeFile("First", body);
    const std::string second = writeFile("Second", body);
    ASSERT_TRUE(readSubtitleFile(first.c_str(), first.c_str(), m_read, false));
    ASSERT_TRUE(readSubtitleFile(second.c_str(), second.c_str(), m_read, false));
    // Two lines from each file: the second read appends to the list and does not replace it.
    ASSERT_EQ(m_read.size(), 4u);
    const SubtitleEntry& e = *m_read[0];
    EXPECT_FLOAT_EQ(e.duration, 1.0f);
    EXPECT_FLOAT_EQ(e.nextDialogueDelay, 0.3f);
    ASSERT_EQ(e.settings[DCK_EMOTION].size(), 1u);
    EXPECT_FLOAT_EQ(e.settings[DCK_EMOTION][0].time, 0.f);
    EXPECT_FLOAT_EQ(e.settings[DCK_EMOTION][0].parameter, -1.f);
    EXPECT_FLOAT_EQ(e.settings[DCK_TRIGGER][0].time, 0.f);
    EXPECT_FLOAT_EQ(m_read[1]->duration, 1.0f);
    // Each file holds six such numbers but gets a single log line. Two in total also shows that
    // the second file is reported afresh and not silenced by the first.
    EXPECT_EQ(logLinesWith("not a finite number"), 2) << m_log->text();
    EXPECT_EQ(logLinesWith(first + "\": attribute \"duration\""), 1) << m_log->text();
    EXPECT_EQ(logLinesWith(second + "\": attribute \"duration\""), 1) << m_log->text();
}

TEST_F(SubtitleTableTest, CollectionLoadsListedFilesInOrderAndRefusesBadPaths)
{
    const std::string a = writeFile("Guide", R"(<SubtitleCollection type="Character">
<Subtitle id="5" text="Guide five" character="Guide" />
<Subtitle id="0" text="Never by id" character="Guide" />
</SubtitleCollection>)");
    const std::string b = writeFile("Baker", R"(<Subtitle id="5" text="Baker five" option0="X" option1="Yes" />)");
    tmp().write("Outside/Evil.xml", R"(<Subtitles><Subtitle id="9" text="evil" /></Subtitles>)");
    // Between two good files stand a path climbing out of the folder, an absolute path, a relative
    // path to another folder and an allowed path without a file. The last good one shows that
    // loading goes on after each of them.
    writeList(
        {a, "../Outside/Evil.xml", tmp().file("Outside/Evil.xml"), "Outside/Evil.xml", subtitlePath("Missing"), b});

    EXPECT_TRUE(subtitleTable().loadSubtitleCollection());
    EXPECT_TRUE(m_log->contains("Loading subtitle collection.")) << m_log->text();
    // Three paths are refused. The missing file passes the path policy and is logged by name
    // instead.
    EXPECT_EQ(logLinesWith("refused"), 3) << m_log->text();
    EXPECT_TRUE(m_log->contains(subtitlePath("Missing"))) << m_log->text();

    const SubtitleEntryList& entries = subtitleTable().getEntries();
    ASSERT_EQ(entries.size(), 3u);
    EXPECT_EQ(entries[0]->collection, stringc(a.c_str()));
    EXPECT_EQ(entries[2]->collection, stringc(b.c_str()));
    // The list of names keeps all six entries, refused and missing ones included, so its size does
    // not tell how many files were loaded.
    EXPECT_EQ(subtitleTable().getFileNames().size(), 6u);

    EXPECT_EQ(getSubtitleText(findSubtitle(a.c_str(), 5)), stringw(L"Guide five"));
    EXPECT_EQ(getSubtitleText(findSubtitle(b.c_str(), 5)), stringw(L"Baker fiveX; Yes; ; ; "));
    EXPECT_EQ(findSubtitle(a.c_str(), 0), nullptr);
    EXPECT_EQ(findSubtitle("Content/Language/English/Subtitles/guide.xml", 5), nullptr); // exact names
    EXPECT_TRUE(getSubtitleText(nullptr).empty());
    ASSERT_NE(findSubtitleCharacter(a.c_str(), 0), nullptr);
    EXPECT_EQ(*findSubtitleCharacter(a.c_str(), 0), stringw(L"Guide"));
    EXPECT_EQ(findSubtitleCharacter(b.c_str(), 7), nullptr);
    // Only the second file's line 5 has options: the look-up sees both.
    EXPECT_TRUE(hasSubtitleWithOptions(5));
    EXPECT_FALSE(hasSubtitleWithOptions(0));

    // Without definitions or a list: an empty table, the line still logged.
    subtitleServices().definitions = nullptr;
    // Having no definitions is no failure: the call still returns true, logs its line and drops
    // the old entries.
    EXPECT_TRUE(subtitleTable().loadSubtitleCollection());
    EXPECT_TRUE(subtitleTable().getEntries().empty());
    EXPECT_EQ(logLinesWith("Loading subtitle collection."), 2);
    EXPECT_EQ(findSubtitle(a.c_str(), 5), nullptr);
    EXPECT_FALSE(hasSubtitleWithOptions(5));
}

TEST_F(SubtitleTableTest, TranslationMergesOnlyTextsAndOptionsOfEnglishLines)
{
    const std::string guide = writeFile("Guide", R"(
<Subtitle id="5" text="Hi" option0="A" option1="B" character="Guide" duration="4" />
<Subtitle id="6" text="Plain" character="Guide" eventName="EnglishEvent" />
<Subtitle id="6" text="Second six" character="Guide" />
<Subtitle id="7" text="Untranslated" character="Guide" />)");
    // Each line tries one rule: an empty text and option beside a translated one, attributes that
    // must not be taken over, an id unknown to the English file, and id 0.
    writeFile("Guide", R"(
<Subtitle id="5" text="" option0="А2" option1="" />
<Subtitle id="6" text="Простой" character="Other" duration="9" eventName="RussianEvent" />
<Subtitle id="99" text="Added" character="Guide" />
<Subtitle id="0" text="Zero" />)",
              "Russian");
    const std::string baker = writeFile("Baker", R"(<Subtitle id="6" text="Baker six" />)");
    writeList({guide, baker});

    // English: the English texts, joined.
    subtitleTable().loadSubtitleCollection();
    EXPECT_EQ(findSubtitle(guide.c_str(), 5)->text, stringw(L"HiA; B; ; ; "));

    // The new language takes effect only with the next load, which builds the table from the
    // English files and then merges the translation.
    m_settings->setString("Game_Language", L"Russian");
    subtitleTable().loadSubtitleCollection();
    const SubtitleEntryList& entries = subtitleTable().getEntries();
    ASSERT_EQ(entries.size(), 5u) << "a translation adds no lines";
    const SubtitleEntry& five = *findSubtitle(guide.c_str(), 5);
    EXPECT_EQ(five.text, stringw(L"HiA; B; ; ; ")) << "an empty translated text keeps the English one";
    // Options are merged one by one: option0 is replaced while the empty option1 keeps B. The
    // joined text above is not rebuilt, so it still shows A.
    EXPECT_EQ(five.option0, stringw(L"А2"));
    EXPECT_EQ(five.option1, stringw(L"B"));
    EXPECT_FLOAT_EQ(five.duration, 4.f);
    const SubtitleEntry& six = *findSubtitle(guide.c_str(), 6);
    EXPECT_EQ(six.text, stringw(L"Простой"));
    EXPECT_EQ(six.character, stringw(L"Guide"));
    EXPECT_EQ(six.eventName, stringc("EnglishEvent"));
    // The English line has no duration, so the default 1 stays and the translation's 9 is ignored.
    EXPECT_FLOAT_EQ(six.duration, 1.f);
    EXPECT_EQ(entries[2]->text, stringw(L"Second six")) << "only the first line of an id takes the translation";
    EXPECT_EQ(findSubtitle(guide.c_str(), 7)->text, stringw(L"Untranslated"));
    EXPECT_EQ(findSubtitle(guide.c_str(), 99), nullptr);
    EXPECT_EQ(findSubtitle(baker.c_str(), 6)->text, stringw(L"Baker six")) << "no translation file";
}

TEST_F(SubtitleTableTest, RebuildResetsHiddenFlagsAndDropsOldLines)
{
    const std::string guide = writeFile("Guide", R"(<Subtitle id="1" text="Secret" hiddenByDefault="1" />
<Subtitle id="2" text="Open" />)");
    writeList({guide});
    subtitleTable().loadSubtitleCollection();
    // Both flags are turned against what the file says, as play might do, so the reload has to
    // restore each of them.
    findSubtitle(guide.c_str(), 1)->hidden = false;
    findSubtitle(guide.c_str(), 2)->hidden = true;

    subtitleTable().loadSubtitleCollection();
    ASSERT_EQ(subtitleTable().getEntries().size(), 2u);
    EXPECT_TRUE(findSubtitle(guide.c_str(), 1)->hidden);
    EXPECT_FALSE(findSubtitle(guide.c_str(), 2)->hidden);
}

TEST_F(SubtitleTableTest, QuestAndChatLinesByStateOrderQuestOrderAndStage)
{
    // Puts lines straight into the table without files, so their order is the order of the calls.
    // The chat flag decides whether the quest fields or the chat fields are filled.
    auto add = [](const wchar_t* character, const char* quest, const char* state, const char* stage, int id,
                  bool chat = false, const wchar_t* option0 = L"") {
        auto entry = std::make_unique<SubtitleEntry>();
        entry->character = character;
        entry->id = id;
        entry->option0 = option0;
        (chat ? entry->chat : entry->quest) = quest;
        (chat ? entry->chatState : entry->questState) = state;
        (chat ? entry->chatStage : entry->questStage) = stage;
        subtitleTable().getEntries().push_back(std::move(entry));
    };
    add(L"Guide", "Apples", "Active", "12", 1);
    add(L"Guide", "Apples", "Available", "9", 2);
    add(L"Guide", "Pears", "ActiveConditionMet", "", 3);
    add(L"Guide", "Pears", "Completed", "", 4, false, L"Choose");
    add(L"Guide", "Pears", "Completed", "", 5);
    add(L"Baker", "Apples", "Active", "", 6);
    add(L"Guide", "Apples", "Active", "", 7, true);
    add(L"Guide", "Plums", "Active", "", 8);

    struct Case
    {
        const char* what;
        std::vector<QuestRow> quests;
        bool quest;
        bool withOptions;
        // The lines are numbered from 1, so 0 is free to mean that nothing was found.
        int expected; // line id, 0: none
    };
    const Case cases[] = {
        {"no quests", {}, true, false, 0},
        {"active stage 1 is contained in 12", {{"Apples", 2, 1}}, true, false, 1},
        {"active stage 2 is contained in 12", {{"Apples", 2, 2}}, true, false, 1},
        // Also shows the speaker test: the baker's line for the quest has no stage.
        {"active stage 3 is not", {{"Apples", 2, 3}}, true, false, 0},
        {"available ignores the stage", {{"Apples", 1, 3}}, true, false, 2},
        {"condition met before active", {{"Apples", 2, 1}, {"Pears", 3, 0}}, true, false, 3},
        {"the last quest first", {{"Pears", 2, 0}, {"Apples", 2, 1}}, true, false, 1},
        {"the last quest first, reversed", {{"Apples", 2, 1}, {"Pears", 2, 0}}, true, false, 3},
        {"available before completed", {{"Pears", 4, 0}, {"Apples", 1, 0}}, true, false, 2},
        {"completed, without options", {{"Pears", 4, 0}}, true, false, 5},
        {"completed, with options", {{"Pears", 4, 0}}, true, true, 4},
        {"inactive never matches", {{"Apples", 0, 0}}, true, false, 0},
        {"chat lines by the chat fields", {{"Apples", 2, 5}}, false, false, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The services read this member during the look-up, so assigning it is all it takes to
        // change the quests.
        m_quests = c.quests;
        const SubtitleEntry* found = findQuestOrChatLine(L"Guide", c.quest, c.withOptions);
        EXPECT_EQ(found ? found->id : 0, c.expected);
    }
    m_quests = {{"Apples", 2, 1}};
    EXPECT_EQ(findQuestOrChatLine(L"Nobody", true, false), nullptr);
    // Apples is still active in m_quests, so the empty result comes from the missing callback
    // alone.
    subtitleServices().getQuest = nullptr;
    EXPECT_EQ(findQuestOrChatLine(L"Guide", true, false), nullptr);
}

TEST_F(SubtitleTableTest, PlayableLinesFollowTheSpeakersSubtitleType)
{
    // Id 4 occurs in both files, so the text found tells which set of lines was searched.
    const std::string guide = writeFile("Guide", R"(<SubtitleCollection type="Character">
<Subtitle id="4" text="Guide line" character="Guide" enableControls="1" />
<Subtitle id="6" text="Guide choice" character="Guide" option0="A" option1="B" enableControls="1" />
<Subtitle id="0" text="Zero" character="Guide" />
</SubtitleCollection>)");
    const std::string level = writeFile("Meadow", R"(<Subtitle id="4" text="Nameless" />
<Subtitle id="4" text="Level line" character="Sign" enableControls="1" />
<Subtitle id="5" text="Blocking" character="Sign" />)");
    writeList({guide, level});
    subtitleTable().loadSubtitleCollection();

    // Narrow strings print readably in a failure, and "-" stands for no line.
    auto textOf = [](const SubtitleEntry* e) { return e ? stringc(text::toStringC(e->text.c_str())) : stringc("-"); };
    // No sound object: free lines only (the character file's lines are not).
    EXPECT_EQ(textOf(findPlayableSubtitle(4, nullptr)), stringc("Level line"));
    EXPECT_EQ(findPlayableSubtitle(6, nullptr), nullptr);
    EXPECT_EQ(findPlayableSubtitle(0, nullptr), nullptr);
    EXPECT_EQ(findPlayableSubtitle(0, sound(1, "Guide")), nullptr) << "id 0 is no line";

    // "Level": the level's SubtitlePath.
    EXPECT_EQ(findPlayableSubtitle(4, sound(0)), nullptr) << "no level path";
    // The remaining checks with type 0 depend on this path, including the blocking ones at the
    // end.
    m_levelPath = level.c_str();
    EXPECT_EQ(textOf(findPlayableSubtitle(4, sound(0))), stringc("Level line"));
    // "Character": the voice track's own file; a track that is no plain name finds nothing.
    EXPECT_EQ(textOf(findPlayableSubtitle(4, sound(1, "Guide"))), stringc("Guide line"));
    EXPECT_EQ(findPlayableSubtitle(4, sound(1, "../Guide")), nullptr);
    // File names are compared exactly, so a track in another case finds nothing, whatever the file
    // system would accept.
    EXPECT_EQ(findPlayableSubtitle(4, sound(1, "guide")), nullptr);
    // Any other type: free lines.
    EXPECT_EQ(textOf(findPlayableSubtitle(4, sound(2, "Guide"))), stringc("Level line"));

    EXPECT_TRUE(isSubtitleForSpeaker(*findSubtitle(guide.c_str(), 4), sound(1, "Guide")));
    EXPECT_FALSE(isSubtitleForSpeaker(*findSubtitle(guide.c_str(), 4), nullptr));

    // Blocking: options, or controls not kept.
    EXPECT_FALSE(isBlockingLineForObject(sound(1, "Guide", 4)));
    EXPECT_TRUE(isBlockingLineForObject(sound(1, "Guide", 6)));
    EXPECT_TRUE(isBlockingLineForObject(sound(0, "", 5)));
    EXPECT_FALSE(isBlockingLineForObject(sound(0, "", 9)));
    EXPECT_FALSE(isBlockingLineForObject(nullptr));
}

TEST_F(SubtitleTableTest, SubtitlePathsTakePlainNamesOnly)
{
    EXPECT_EQ(makeSubtitlePath("Guide"), stringc("Content/Language/English/Subtitles/Guide.xml"));
    EXPECT_EQ(makeSubtitlePath("Mr. Fox"), stringc("Content/Language/English/Subtitles/Mr. Fox.xml"));
    // Separators, a colon and two dots in a row are refused even inside a name, while a single dot
    // as in "Mr. Fox" is fine. Refusal gives an empty path.
    for (const char* bad : {"", "a/b", "a\\b", "..", "x..y", "c:d"})
        EXPECT_TRUE(makeSubtitlePath(bad).empty()) << bad;
    EXPECT_TRUE(makeSubtitlePath(nullptr).empty());
}

TEST_F(SubtitleTableTest, EditorEnumerationsListLinesAndPlaceTheCurrentOne)
{
    // Id 7 appears here and in the Guide file, so a search by id alone would count the wrong line.
    const std::string a = writeFile("A", R"(<Subtitle id="3" text="Three" /><Subtitle id="7" text="Sieben ü" />)");
    const std::string guide = writeFile("Guide", R"(<SubtitleCollection type="Character">
<Subtitle id="7" text="Guide seven" character="Guide" />
</SubtitleCollection>)");
    const std::string b = writeFile("B", R"(<Subtitle id="0" text="Unnumbered" /><Subtitle id="9" text="Nine" />)");
    writeList({a, guide, b});
    subtitleTable().loadSubtitleCollection();

    SubtitleIdList list;
    // Starts outside the list, so the checks show that the call really sets it.
    irr::s32 index = -1;
    EXPECT_EQ(texts(list.buildSubtitleIdList(a.c_str(), 7, index)),
              (std::vector<std::string>{"0", "3- Three", "7- Sieben \xc3\xbc"}));
    EXPECT_EQ(index, 2) << "the line of another collection with id 7 leaves the place alone";
    // The size counts the closing null pointer as well: "0", two lines and the null.
    EXPECT_EQ(list.size(), 4u);
    list.buildSubtitleIdList(a.c_str(), 42, index);
    // An id that is not in the list falls back to place 0, the entry for no line.
    EXPECT_EQ(index, 0);
    EXPECT_EQ(texts(list.buildSubtitleIdList("Content/Nothing.xml", 3, index)), (std::vector<std::string>{"0"}));
    EXPECT_EQ(list.size(), 2u) << "fewer than three pointers: no line";

    // Free lines of two files with a character file between: places count through the list.
    EXPECT_EQ(texts(list.buildPlayableSubtitleIdList(sound(2, "", 9), index)),
              (std::vector<std::string>{"0", "3- Three", "7- Sieben \xc3\xbc", "0- Unnumbered", "9- Nine"}));
    EXPECT_EQ(index, 4);
    EXPECT_EQ(texts(list.buildPlayableSubtitleIdList(sound(1, "Guide", 7), index)),
              (std::vector<std::string>{"0", "7- Guide seven"}));
    EXPECT_EQ(index, 1);
    list.clearSubtitleIdList();
    // Clearing removes even the "0" entry and the closing null, so the list must be built again
    // before use.
    EXPECT_EQ(list.size(), 0u);
}

} // namespace
