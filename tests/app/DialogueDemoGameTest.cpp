// The chatter green in the windowless game, started as the game starts, on the fixed-step clock:
// its subtitle files hold a talk that passes between Wembick and Pollard, Wembick's choice with
// an eating option, a hand-over to his quest line and a jump to his interview, each speaker has
// a colour and a shown name, and the Russian files translate every spoken line. Stepping onto
// the path starts the talk: the text reveals under the speaker's coloured name, the controls are
// held until half a second after the last line, a confirm press completes the text and then
// ends the line, the eating option shows only while Wembick can be fed, and in Russian the
// translation shows.
#include "StepClock.h"
#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/XmlReader.h"
#include "core/language/LanguageManager.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/QuestManager.h"
#include "gui/DialogBox.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "gui/GUIScrollList.h"
#include "hud/dialogue/GUIDialogue.h"
#include "hud/journal/JournalScreen.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "sound/SubtitleTable.h"

#include <IEventReceiver.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <iostream>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace {

using namespace irr;

constexpr const char* kLevel = "Content/Levels/ChatterGreen.irr";
constexpr const char* kTalk = "Content/Language/English/Subtitles/ChatterGreen.xml";
constexpr const char* kResidentFile = "Content/Language/English/Subtitles/Wembick.xml";
constexpr const char* kQuest = "WembickSnack";
constexpr const char* kBun = "Content/Definitions/Bugs/Bunlet.xml";
// The speakers' colours as Colors.xml gives them, 8 bits a channel.
constexpr u32 kWembickColour = 0xffffa840;
constexpr u32 kPollardColour = 0xff73d980;

// ---- the files as written ---------------------------------------------------------------------------

// One "Subtitle" element: its attributes by name.
using Line = std::map<std::string, std::string>;
struct SubtitleFile
{
    bool opened = false;
    std::string type;
    std::vector<Line> lines;
    const Line* find(int id) const
    {
        for (const Line& line : lines)
            if (line.count("id") && std::stoi(line.at("id")) == id)
                return &line;
        return nullptr;
    }
};

SubtitleFile readFile(const std::string& path)
{
    SubtitleFile file;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    if (!reader)
        return file;
    file.opened = true;
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const std::string name = reader->getNodeName();
        if (name == "SubtitleCollection") {
            file.type = reader->getAttributeValueSafe("type");
        } else if (name == "Subtitle") {
            Line line;
            for (int a = 0; a < reader->getAttributeCount(); ++a)
                line[reader->getAttributeName(a)] = reader->getAttributeValue(a);
            file.lines.push_back(line);
        }
    }
    return file;
}

std::string value(const Line& line, const char* key) { return line.count(key) ? line.at(key) : ""; }

// The next-id items as written, blanks removed.
std::vector<std::string> nextItems(const Line& line)
{
    std::vector<std::string> items;
    std::string item;
    for (char c : value(line, "nextDialogueID") + ",") {
        if (c == ',') {
            if (!item.empty())
                items.push_back(item);
            item.clear();
        } else if (c != ' ') {
            item += c;
        }
    }
    return items;
}

bool isNumber(const std::string& item) { return !item.empty() && item[0] >= '0' && item[0] <= '9'; }
bool hasCyrillic(const std::string& text)
{
    return text.find("\xD0") != std::string::npos || text.find("\xD1") != std::string::npos;
}

class DialogueDemoGameTest : public test::SteppedLevelGameTest
{
protected:
    void TearDown() override
    {
        if (HasFailure())
            std::cerr << printed();
        SteppedLevelGameTest::TearDown();
    }
    void enter(const std::function<void()>& beforeLevel = {}) { enterLevel(kLevel, "", 11, beforeLevel); }
    void seconds(double s)
    {
        stepUntil([] { return false; }, s);
    }

    static PlayerObject* player() { return runState().getPlayer(0); }
    static scene::ISceneNode* find(const char* name) { return test::find(name); }
    static GUIDialogue* dialogue() { return GUIDialogue::instance; }
    static bool controlsHeld()
    {
        InputActionMap* map = InputManager::getInstance()->getActionMap(0, 0);
        return map && !map->isActionUnblocked(InputActionMap::JUMP);
    }
    static bool onLine(s32 id)
    {
        return dialogue() && dialogue()->getCurrentLineId() == id
               && std::string(dialogue()->getCurrentCollection()) == kTalk;
    }
    // The letters of the row that show; the panel spreads the reveal over its rows as it is
    // laid out for drawing, which the windowless game does not do by itself.
    static s32 revealed(u32 row)
    {
        dialogue()->layoutPanel();
        return dialogue()->getRowText(row)->getRevealCount();
    }
    static std::wstring nameShown() { return dialogue()->getSpeakerNameText()->getText(); }
    // The name as shown, which the panel may keep in capitals.
    static bool showsName(const std::wstring& name, const std::wstring& capitals)
    {
        return nameShown() == name || nameShown() == capitals;
    }
    static u32 nameColour() { return dialogue()->getSpeakerNameText()->getColor().color; }
    // Stands the player on the strip of path that starts the talk.
    static void stepOntoThePath()
    {
        scene::ISceneNode* zone = find("StartTheTalk");
        ASSERT_NE(zone, nullptr);
        const core::vector3df at = zone->getAbsolutePosition();
        player()->teleport(core::vector3df(at.X, 1.65f, at.Z));
    }
    // One confirm press, as the keyboard gives it: key events arrive between frames, after the
    // input frame ends (which drawing does in a windowed run).
    void confirm()
    {
        for (bool down : {true, false}) {
            game.getInputManager()->endFrame();
            SEvent event{};
            event.EventType = EET_KEY_INPUT_EVENT;
            event.KeyInput.Key = KEY_RETURN;
            event.KeyInput.PressedDown = down;
            game.getDevice()->postEventFromUser(event);
            seconds(0.01); // one step
        }
    }
    static std::vector<std::wstring> offered()
    {
        std::vector<std::wstring> texts;
        if (DialogBox* box = dialogue() ? dialogue()->getChoiceBox() : nullptr)
            for (const DialogBoxOption& option : box->getOptions())
                if (!option.used)
                    texts.emplace_back(option.text.c_str());
        return texts;
    }
};

TEST_F(DialogueDemoGameTest, TheGreenBringsBothSpeakersTheTalkTriggerAndLinesThatHoldTogether)
{
    enter();
    seconds(0.5); // the level's immediate triggers run
    // The level: its own lines file, both speakers and the strip that starts the talk.
    LevelInfo* info = LevelInfo::getCurrent();
    ASSERT_NE(info, nullptr);
    AttributeSet settings;
    info->serializeAttributes(&settings);
    EXPECT_EQ(std::string(settings.getAttributeAsString("SubtitlePath").c_str()), kTalk);
    EXPECT_NE(asBlorvin(find("Wembick")), nullptr) << "Wembick is the resident of his class";
    EXPECT_NE(dynamic_cast<CharacterObject*>(find("Pollard")), nullptr);
    AttributeSet trigger;
    ASSERT_NE(find("StartTheTalk"), nullptr);
    find("StartTheTalk")->serializeAttributes(&trigger);
    EXPECT_EQ(std::string(trigger.getAttributeAsString("TriggerCondition").c_str()), "On Object Inside");
    EXPECT_EQ(std::string(trigger.getAttributeAsString("SoundAction").c_str()), "Play Dialogue");
    EXPECT_EQ(std::string(trigger.getAttributeAsString("SubtitlePath").c_str()), kTalk);
    EXPECT_EQ(trigger.getAttributeAsInt("SubtitleID"), 1);

    // The file list names both files first, in the form the look-ups build, in load order.
    DefinitionCache* definitions = game.getLevelManager()->getDefinitionCache();
    core::array<core::stringc> listed;
    definitions->getStringList(kSubtitleFileList, listed);
    ASSERT_GE(listed.size(), 2u);
    EXPECT_EQ(std::string(listed[0].c_str()), kTalk);
    EXPECT_EQ(std::string(listed[1].c_str()), kResidentFile);
    EXPECT_EQ(std::string(makeSubtitlePath("Wembick").c_str()), kResidentFile);

    const SubtitleFile talk = readFile(kTalk);
    const SubtitleFile own = readFile(kResidentFile);
    ASSERT_TRUE(talk.opened && own.opened);
    EXPECT_NE(talk.type, "Character") << "the level's lines are free lines";
    EXPECT_EQ(own.type, "Character");

    Definition* colours = definitions->get("Content/Definitions/Colors.xml");
    ASSERT_TRUE(colours && colours->attributes);
    LanguageManager* languages = game.getLanguageManager();
    for (const SubtitleFile* file : {&talk, &own}) {
        std::set<int> ids;
        for (const Line& line : file->lines) {
            const int id = std::stoi(value(line, "id"));
            SCOPED_TRACE(id);
            EXPECT_GT(id, 0) << "every line can be found by its id";
            EXPECT_TRUE(ids.insert(id).second) << "ids are unique within a file";
            // Every next line lies in the same file; "Quest" and "Chat" hand over to the speaker.
            for (const std::string& item : nextItems(line))
                if (isNumber(item))
                    EXPECT_NE(file->find(std::stoi(item)), nullptr) << item;
                else
                    EXPECT_TRUE(item == "Quest" || item == "Chat") << item;
            // Each speaker has a colour and a shown name.
            const std::string speaker = value(line, "character");
            ASSERT_FALSE(speaker.empty());
            EXPECT_GE(colours->attributes->findAttribute(speaker.c_str()), 0) << speaker;
            const std::wstring key = L"$" + std::wstring(speaker.begin(), speaker.end());
            const std::wstring shown = languages->getLocalizedText(key.c_str()).c_str();
            EXPECT_TRUE(!shown.empty() && shown != key) << speaker;
        }
    }

    // Every language names the font of the subtitle rows and the choices.
    for (u32 i = 0; i < languages->getLanguageCount(); ++i) {
        const std::vector<std::string>& fonts = languages->getLanguage(i).fontNames;
        EXPECT_NE(std::find(fonts.begin(), fonts.end(), "Subtitle"), fonts.end()) << i;
    }

    // The talk from line 1 passes between the two speakers until Wembick's choice.
    std::set<std::string> speakers;
    const Line* line = talk.find(1);
    std::string previous;
    int passes = 0;
    while (line && value(*line, "option0").empty()) {
        speakers.insert(value(*line, "character"));
        passes += value(*line, "character") != previous ? 1 : 0;
        previous = value(*line, "character");
        const std::vector<std::string> next = nextItems(*line);
        line = next.empty() || !isNumber(next[0]) ? nullptr : talk.find(std::stoi(next[0]));
    }
    EXPECT_EQ(speakers, (std::set<std::string>{"Wembick", "Pollard"}));
    EXPECT_GE(passes, 2);
    ASSERT_NE(line, nullptr) << "the talk reaches a choice";
    const Line& choice = *line;
    EXPECT_EQ(value(choice, "character"), "Wembick") << "the resident offers the eating choice";
    EXPECT_EQ(value(choice, "isEat"), "1");
    const std::vector<std::string> next = nextItems(choice);
    ASSERT_EQ(next.size(), 4u);
    EXPECT_EQ(std::set<std::string>(next.begin(), next.end()).size(), 4u) << "each option leads elsewhere";
    for (const char* option : {"option0", "option1", "option2", "option3"})
        EXPECT_GE(value(choice, option).size(), 2u) << option << " is offered";
    EXPECT_EQ(next[1], "Quest");

    // The third option jumps to the interview: no text, options or sound, the questions next.
    const Line* jump = talk.find(std::stoi(next[2]));
    ASSERT_NE(jump, nullptr);
    EXPECT_EQ(value(*jump, "style"), "Interview");
    EXPECT_TRUE(value(*jump, "text").empty() && value(*jump, "option0").empty() && value(*jump, "eventName").empty());
    ASSERT_FALSE(nextItems(*jump).empty());
    for (const std::string& question : nextItems(*jump)) {
        const Line* asked = talk.find(std::stoi(question));
        ASSERT_NE(asked, nullptr);
        EXPECT_FALSE(value(*asked, "option0").empty()) << "an interview line is a question";
    }

    // Quest and chat lines of Wembick's quest, which the quest manager knows, by its states.
    ASSERT_NE(game.getQuestManager()->findQuestByName(kQuest), nullptr);
    EXPECT_EQ(game.getQuestManager()->getQuestState(kQuest), 1) << "the level makes it available";
    const std::set<std::string> states{"Inactive", "Available", "Active", "ConditionMet", "Completed"};
    int questLines = 0, chatLines = 0;
    for (const Line& spoken : own.lines) {
        for (const char* kind : {"quest", "chat"}) {
            if (value(spoken, kind) != kQuest)
                continue;
            (std::string(kind) == "quest" ? questLines : chatLines) += 1;
            std::string text = value(spoken, (std::string(kind) + "State").c_str()) + ",", item;
            for (char c : text)
                if (c == ',') {
                    EXPECT_TRUE(states.count(item)) << item;
                    item.clear();
                } else {
                    item += c;
                }
        }
    }
    EXPECT_GE(questLines, 2);
    EXPECT_GE(chatLines, 1);
    bool availableLine = false;
    for (const Line& spoken : own.lines)
        availableLine =
            availableLine || (value(spoken, "quest") == kQuest && value(spoken, "questState") == "Available");
    EXPECT_TRUE(availableLine) << "the second option finds a line while the quest is available";

    // The Russian files: the same ids with texts and options only, every spoken line translated.
    for (const char* path : {kTalk, kResidentFile}) {
        SCOPED_TRACE(path);
        const SubtitleFile english = readFile(path);
        std::string russianPath = path;
        russianPath.replace(russianPath.find("English"), 7, "Russian");
        const SubtitleFile russian = readFile(russianPath);
        ASSERT_TRUE(russian.opened);
        std::set<int> translated;
        for (const Line& words : russian.lines) {
            const int id = std::stoi(value(words, "id"));
            translated.insert(id);
            const Line* original = english.find(id);
            ASSERT_NE(original, nullptr) << id;
            for (const auto& [key, text] : words) {
                EXPECT_TRUE(key == "id" || key == "text" || key.rfind("option", 0) == 0) << key;
                if (key != "id") {
                    EXPECT_TRUE(hasCyrillic(text)) << id << " " << key;
                    EXPECT_FALSE(value(*original, key.c_str()).empty()) << id << " " << key;
                }
            }
        }
        for (const Line& words : english.lines)
            if (!value(words, "text").empty())
                EXPECT_TRUE(translated.count(std::stoi(value(words, "id")))) << value(words, "id");
    }
}

TEST_F(DialogueDemoGameTest, TheTableHoldsTheLinesWithTheSpeakersColours)
{
    enter();
    seconds(0.5); // his quest is made available
    const SubtitleEntry* first = findSubtitle(kTalk, 1);
    const SubtitleEntry* second = findSubtitle(kTalk, 2);
    const SubtitleEntry* choice = findSubtitle(kTalk, 3);
    ASSERT_TRUE(first && second && choice);
    EXPECT_EQ(first->colour, kWembickColour);
    EXPECT_EQ(second->colour, kPollardColour);
    EXPECT_EQ(first->nextIds, std::vector<s32>{2});
    EXPECT_TRUE(choice->isEat);
    EXPECT_EQ(choice->nextIds, (std::vector<s32>{4, kNextIdQuest, 6, 5}));
    EXPECT_EQ(std::wstring(choice->option0.c_str()), L"Here, have a bun.");
    const SubtitleEntry* jump = findSubtitle(kTalk, 6);
    ASSERT_NE(jump, nullptr);
    EXPECT_TRUE(jump->isJump);
    EXPECT_EQ(jump->style, "Interview");
    // Wembick's quest is available: his quest line for that state answers.
    const SubtitleEntry* quest = findQuestOrChatLine(L"Wembick", true, false);
    ASSERT_NE(quest, nullptr);
    EXPECT_EQ(quest->collection, kResidentFile);
    EXPECT_EQ(quest->questState, "Available");
    const SubtitleEntry* chat = findQuestOrChatLine(L"Wembick", false, false);
    ASSERT_NE(chat, nullptr);
    EXPECT_EQ(chat->id, 10);
}

TEST_F(DialogueDemoGameTest, InRussianTheTranslationShowsAndEverythingElseStaysEnglish)
{
    // The player picks Russian before the level starts, as the options screen sets it.
    enter([] { game.getSettings()->setString("Game_Language", L"Russian"); });
    seconds(0.5);
    const SubtitleEntry* first = findSubtitle(kTalk, 1);
    const SubtitleEntry* choice = findSubtitle(kTalk, 3);
    ASSERT_TRUE(first && choice);
    EXPECT_EQ(std::wstring(first->text.c_str()).rfind(L"А, гость", 0), 0u) << "the translated text";
    EXPECT_EQ(std::wstring(choice->option0.c_str()), L"Вот, возьми булочку.");
    EXPECT_EQ(std::wstring(choice->option3.c_str()), L"Ничего, продолжай.");
    // The rest of each line is the English file's.
    EXPECT_TRUE(choice->isEat);
    EXPECT_EQ(choice->nextIds, (std::vector<s32>{4, kNextIdQuest, 6, 5}));
    EXPECT_EQ(std::wstring(first->character.c_str()), L"Wembick");
    EXPECT_FLOAT_EQ(first->duration, 2.5f);
    EXPECT_EQ(std::wstring(game.getLanguageManager()->getLocalizedText(L"$Wembick").c_str()), L"Вембик");

    stepOntoThePath();
    ASSERT_TRUE(stepUntil([] { return onLine(1); }, 3.0)) << "the talk starts";
    EXPECT_TRUE(showsName(L"Вембик", L"ВЕМБИК"));
    EXPECT_EQ(std::wstring(dialogue()->getRowText(0)->getText()), L"А, гость на моей лужайке!");
}

TEST_F(DialogueDemoGameTest, SteppingOntoThePathPlaysTheTalkUnderColouredNamesAndHoldsTheControls)
{
    enter();
    seconds(0.5);
    EXPECT_FALSE(dialogue()->isBusy()) << "nothing is said before the player comes near";
    EXPECT_FALSE(controlsHeld());

    stepOntoThePath();
    ASSERT_TRUE(stepUntil([] { return onLine(1); }, 3.0)) << "the strip starts Wembick's first line";
    EXPECT_TRUE(dialogue()->isSpeakerPanelVisible());
    EXPECT_TRUE(showsName(L"Wembick", L"WEMBICK"));
    EXPECT_EQ(nameColour(), kWembickColour);
    EXPECT_TRUE(controlsHeld()) << "a blocking line holds the controls";
    EXPECT_EQ(std::wstring(dialogue()->getRowText(0)->getText()), L"Ah, a visitor on my green!");
    EXPECT_EQ(std::wstring(dialogue()->getRowText(1)->getText()), L"Mind the clover, Pollard only just combed it.");
    // The text reveals letter by letter: part of the first row, then both rows whole.
    seconds(0.2);
    const s32 early = revealed(0);
    EXPECT_GT(early, 0);
    EXPECT_LT(early, 26);
    EXPECT_EQ(revealed(1), 0);
    seconds(1.0);
    EXPECT_EQ(revealed(0), 26);
    EXPECT_EQ(revealed(1), 45);
    // The camera turns toward the speaking resident: the player's view is pulled toward him.
    EXPECT_TRUE(dialogue()->isCameraFocusing());
    EXPECT_LT(player()->getDialogueFocusWeight(), -0.5f);
    EXPECT_TRUE(player()->isDialogueCamera());

    // Pollard answers under his own colour; Wembick then asks. With nothing to eat, the bun is
    // not offered.
    ASSERT_TRUE(stepUntil([] { return onLine(2); }, 5.0));
    EXPECT_TRUE(showsName(L"Pollard", L"POLLARD"));
    EXPECT_EQ(nameColour(), kPollardColour);
    ASSERT_TRUE(stepUntil([] { return dialogue()->isChoiceBoxOpen(); }, 5.0)) << "Wembick's choice";
    EXPECT_FALSE(asBlorvin(find("Wembick"))->canBeFedNow());
    EXPECT_EQ(offered(), (std::vector<std::wstring>{L"What is troubling you?", L"Tell me about yourself.",
                                                    L"Never mind, carry on."}));
    EXPECT_TRUE(controlsHeld());

    // "Never mind": Pollard closes the talk, and the controls come back half a second later.
    DialogBox* box = dialogue()->getChoiceBox();
    box->chooseOption(box->getOptionElement(2));
    ASSERT_TRUE(stepUntil([] { return onLine(5); }, 3.0)) << "Pollard's last word";
    ASSERT_TRUE(stepUntil([] { return !onLine(5); }, 4.0));
    EXPECT_TRUE(controlsHeld());
    seconds(0.4);
    EXPECT_TRUE(controlsHeld()) << "still held 0.4 s after the last line";
    seconds(0.2);
    EXPECT_FALSE(controlsHeld()) << "back 0.5 s after the last line";
    EXPECT_FALSE(dialogue()->isBusy());
}

TEST_F(DialogueDemoGameTest, WithABunToGiveTheEatingOptionShowsAndConfirmSkipsTheLines)
{
    enter();
    SaveManager* saves = game.getLevelManager()->getSaveManager();
    ASSERT_NE(saves, nullptr);
    saves->setInventoryCount(kBun, 1);
    saves->updateInventoryCounts();
    ASSERT_TRUE(asBlorvin(find("Wembick"))->canBeFedNow()) << "a bun in the pack";

    stepOntoThePath();
    ASSERT_TRUE(stepUntil([] { return onLine(1); }, 3.0));
    // A confirm press while the text reveals completes it; the next one ends the line.
    seconds(0.4);
    ASSERT_LT(dialogue()->getRevealTween().value, 1.0f);
    confirm();
    EXPECT_FLOAT_EQ(dialogue()->getRevealTween().value, 1.0f);
    EXPECT_TRUE(onLine(1)) << "the first press only completes the text";
    seconds(0.35);
    confirm();
    EXPECT_TRUE(stepUntil([] { return onLine(2); }, 1.0)) << "the second press ends the line long before its 2.5 s";

    ASSERT_TRUE(stepUntil([] { return dialogue()->isChoiceBoxOpen(); }, 5.0));
    const std::vector<std::wstring> options = offered();
    ASSERT_EQ(options.size(), 4u);
    EXPECT_EQ(options[0], L"Here, have a bun.");
    // The bun: Wembick's thanks follow.
    DialogBox* box = dialogue()->getChoiceBox();
    box->chooseOption(box->getOptionElement(0));
    EXPECT_TRUE(stepUntil([] { return onLine(4); }, 3.0));
}

TEST_F(DialogueDemoGameTest, TheChoiceLeadsToHisQuestLineAndHandsHisQuestionsToTheJournal)
{
    enter();
    seconds(0.5); // his quest is made available
    ScreenManager* screens = game.getScreenManager();
    auto ask = [&](s32 offeredIndex) {
        screens->startDialogueLineOnSpeaker(findSubtitle(kTalk, 3), nullptr);
        ASSERT_TRUE(stepUntil([] { return dialogue()->isChoiceBoxOpen(); }, 3.0)) << "Wembick asks";
        ASSERT_EQ(offered().size(), 3u) << "nothing to eat: no bun offered";
        DialogBox* box = dialogue()->getChoiceBox();
        box->chooseOption(box->getOptionElement(offeredIndex));
    };

    // "What is troubling you?" goes on with his quest line for the quest's state, from his own file.
    ask(0);
    ASSERT_TRUE(stepUntil(
        [] {
            return dialogue()->getCurrentLineId() == 1
                   && std::string(dialogue()->getCurrentCollection()) == kResidentFile;
        },
        3.0))
        << "his quest line while the quest is available";
    EXPECT_TRUE(showsName(L"Wembick", L"WEMBICK"));
    screens->endDialogueLine();
    seconds(0.2);

    // "Tell me about yourself." jumps to his interview: the journal is asked for its interview
    // page with his three questions, and the talk closes.
    const int opened = screens->getScreenRequests().journalOpens;
    ask(1);
    ASSERT_TRUE(stepUntil([&] { return screens->getScreenRequests().journalOpens > opened; }, 3.0));
    EXPECT_EQ(screens->getScreenRequests().lastJournalPage, 1);
    EXPECT_EQ(interviewLineIds, (std::vector<s32>{20, 21, 22}));
    EXPECT_EQ(std::string(interviewCollection.c_str()), kTalk);
    seconds(0.6);
    EXPECT_FALSE(dialogue()->isBusy());

    // The journal lists his questions and holds the player until one is chosen; the chosen
    // question goes back to the talk.
    JournalScreen* journal = JournalScreen::instance;
    ASSERT_NE(journal, nullptr);
    EXPECT_EQ(journal->getMode(), JournalInterview);
    ASSERT_NE(journal->interviewList, nullptr);
    EXPECT_EQ(journal->interviewList->getItemCount(), 3);
    EXPECT_TRUE(controlsHeld());
    journal->chooseQuestion(20);
    EXPECT_EQ(JournalScreen::currentQuestionId, 20);
    ASSERT_TRUE(stepUntil([] { return JournalScreen::instance == nullptr; }, 3.0))
        << "a chosen question puts the journal away";
}

} // namespace
