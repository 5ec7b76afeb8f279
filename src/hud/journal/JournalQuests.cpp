// The Quests page: the quest list by kind and giver on the left, the quest on the right, and
// the page's own input (pins, kind cycling).
#include "hud/journal/JournalScreen.h"

#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "hud/HudInternal.h"
#include "hud/journal/JournalPagesInternal.h"
#include "input/InputActionMap.h"
#include "levels/LevelList.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/SceneServices.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <string>

using namespace journalpages;

namespace {

// The kinds in cycling order; each is a quest's "type" text and a kind tab's name.
constexpr const char* kQuestKinds[] = {"Main", "Interview", "Side"};
// Has to equal the length of both kQuestKinds and kKindLabels: buildQuestList indexes the two
// arrays up to it, and cycleQuestKind wraps round at it. firstQuestKind relies on the order as
// well, with interviews at index 1 and side quests at index 2.
constexpr int kKindCount = 3;
constexpr const wchar_t* kKindLabels[] = {L"$EmojiQuest $QuestMain", L"$EmojiInterview $QuestInterview",
                                          L"$EmojiSidequest $QuestSidequest"};

// A row's "QuestTitle" carries this plus the quest id as its element id.
constexpr s32 kQuestTitleIdBase = 14000;
// Codes for InputActionMap::wasActionPressed. Left and right double as the direction argument of
// cycleQuestKind, which compares with the left code and takes any other value as right.
constexpr s32 kMenuLeftAction = 27;
constexpr s32 kMenuRightAction = 28;
constexpr s32 kMenuToggleAction = 31;
constexpr s32 kKindSound = 5;
constexpr s32 kPinSound = 7;

// picturePath appends a file name directly to this folder, so the closing slash has to stay.
constexpr const char* kPicturesFolder = "Content/Screens/Journal/QuestPics/";
constexpr const char* kBoxTexture = "Content/Screens/HUD/QuestRequirementBox.dds";
constexpr const char* kBoxCheckedTexture = "Content/Screens/HUD/QuestRequirementBoxChecked.dds";

// Colours are alpha, red, green, blue from the top byte down: 0xFF323296 is opaque with red 50,
// green 50 and blue 150.
constexpr irr::u32 kKindColour = 0xFF323296;
constexpr irr::u32 kOtherKindColour = 0xFF808080;
constexpr irr::u32 kOpenRowColour = 0xFF5A64B4;
constexpr irr::u32 kDoneRowColour = 0xFFBEB8AE;
constexpr irr::u32 kPageText = 0xFF19194B;
// The image shader's mode that cuts a colour out by a picture.
constexpr float kInkPictureMode = 4.0f;

// What the page shows for a quest's location. The quest file names a level the way its file is
// named, spaces for underscores ("Forest Inner" for Forest_Inner.irr), or by its path; the player
// reads the level's title from the level list. A name no level answers to shows as written.
irr::core::stringw locationTitle(const irr::core::stringw& location)
{
    if (location.empty())
        return location;
    // The level list's paths are narrow strings, so the wide location is converted once here and
    // both comparisons in the loop use that copy.
    const irr::core::stringc wanted = text::toStringC(location.c_str());
    for (const LevelEntry& entry : getLevelList()) {
        // An untitled entry has nothing to show the player. Skipping it lets a later entry match,
        // or the written name be returned.
        if (entry.title.empty())
            continue;
        // The file name is brought into the written form before comparing: Forest_Inner becomes
        // "Forest Inner". ASCII case is ignored, so "forest inner" finds the same level.
        irr::core::stringc name = getFileBaseNameNarrow(entry.path);
        name.replace('_', ' ');
        if (equalsIgnoringAsciiCase(entry.path.c_str(), wanted.c_str())
            || equalsIgnoringAsciiCase(name.c_str(), wanted.c_str()))
            return entry.title;
    }
    return location;
}

// The one test for what may be pinned, shared by the pin action, the pin marks and the choice of
// the first kind. Null counts as not pinnable, so a result of findQuestNamed can be passed in
// unchecked.
bool isPinnable(const Quest* quest) { return quest && quest->isRunning(); }

// Null when the HUD services have no getter set, or when the getter itself returns null; one null
// check by the caller covers both.
QuestManager* questManager()
{
    const HudServices& hud = hudServices();
    return hud.getQuestManager ? hud.getQuestManager() : nullptr;
}

// An empty name gives null without asking the manager. This covers shownQuestName as long as
// showQuest has not found a quest yet.
Quest* findQuestNamed(const irr::core::stringc& name)
{
    QuestManager* quests = questManager();
    return quests && !name.empty() ? quests->findQuestByName(name.c_str()) : nullptr;
}

// A name from the quest file that becomes a piece of a picture path: a plain name only. A
// refused name is logged once for the whole run, not at every showing.
bool isPictureName(const irr::core::stringc& name, const char* field)
{
    if (isPlainPathName(name.c_str()))
        return true;
    static std::set<std::string> logged;
    // The key joins field and name, so the same bad text in "name" and in "character" gets a line
    // for each. insert().second is true only when the key was not in the set before. An empty name
    // that fails the test is refused without a log line.
    if (!name.empty() && logged.insert(std::string(field) + ":" + name.c_str()).second)
        logFormat("Warning: quest %s \"%s\" is not a plain name; the journal shows no picture for it.", field,
                  name.c_str());
    return false;
}

// The result can be empty after checkedPath, which is why ownPicturePath tests for that before it
// asks whether the file exists.
irr::core::stringc picturePath(const irr::core::stringc& piece)
{
    const irr::core::stringc path = irr::core::stringc(kPicturesFolder) + piece;
    return checkedPath(path, "the quest file", "picture");
}

// The picture file the quest names by its own name, its giver (a side quest) or the part of
// its name before a digit (the last digit of 0 to 9 that the name holds decides); empty when
// that file does not exist.
irr::core::stringc ownPicturePath(const Quest& quest)
{
    irr::core::stringc path;
    // The quest's full name is tried first and returns at once when its file exists. Otherwise
    // path is emptied, so the failed first try can't pass for a result of the second.
    if (isPictureName(quest.name, "name")) {
        path = picturePath(quest.name + ".dds");
        if (!path.empty() && fileExistsIfDevice(path))
            return path;
        path = "";
    }
    // The second try depends on the type: a side quest given by "Fern" looks for
    // FernSideQuestDone.dds, the other types use the start of the quest's name. That branch calls
    // isPlainPathName directly, because isPictureName has already dealt with the log line for a
    // bad name.
    if (quest.questType == QT_Side) {
        if (isPictureName(quest.character, "character"))
            path = picturePath(quest.character + "SideQuestDone.dds");
    } else if (isPlainPathName(quest.name.c_str())) {
        // The loop has no break, so a higher digit overrides a lower one wherever they stand.
        // "Rescue2Part1" first gives Rescue2Part.dds for the 1, then Rescue.dds for the 2, and the
        // latter is what gets checked.
        for (char digit = '0'; digit <= '9'; ++digit) {
            const s32 at = quest.name.findFirst(digit);
            if (at >= 0)
                path = picturePath(quest.name.subString(0, static_cast<irr::u32>(at)) + ".dds");
        }
    }
    return !path.empty() && fileExistsIfDevice(path) ? path : irr::core::stringc();
}

// Accepts null so that a findChild result can be passed straight in; rows of quests that are not
// running have no pin or prompt to find.
void setShown(irr::gui::IGUIElement* element, bool shown)
{
    if (element)
        element->setVisible(shown);
}

// The focused callback of every quest row: the quest page shows the row's quest, and the
// row's unread mark and the save's NewInfo flag of the quest are cleared.
void onQuestRowFocused(GUIScreen*, GUIButton* row)
{
    JournalScreen* journal = JournalScreen::instance;
    if (!journal || !row)
        return;
    // The title's element id carries the quest: 14037 less the base means quest 37.
    if (irr::gui::IGUIElement* title = findChild(row, "QuestTitle"))
        journal->showQuest(title->getID() - kQuestTitleIdBase);
    // Rows are given an "Unread" child only for running quests, so this test also limits markRead
    // to those. The row's name is the quest's name, the same key hasNewInfo was asked with.
    if (findChild(row, "Unread"))
        markRead(row, row->getName());
}

// A tab's element name is its entry in kQuestKinds, so it can be handed on as the kind without a
// lookup.
void showKindOfTab(GUIScreen*, GUIButton* tab)
{
    if (JournalScreen* journal = JournalScreen::instance; journal && tab)
        journal->showQuestKind(tab->getName());
}

// Adds an image that may reach beyond its parent's rectangle. The tab strip above the list and the
// stickers that overlap their rows depend on clipping being off.
GUIImage* addLooseImage(irr::gui::IGUIElement* parent, const char* name, const recti& rect, const char* texture,
                        irr::u32 colour = 0xFFFFFFFF)
{
    GUIImage* image = addImage(guiEnvironment(), parent, name, rect, texture, SColor(colour));
    image->setNotClipped(true);
    return image;
}

} // namespace

// Chooses and orders the quests for one tab. The manager's order is walked backwards, so later
// quests come first: open quests lead, each followed by the earlier finished quests of its group,
// and the finished quests left over close the list. The pointers put into out still belong to the
// manager.
void JournalScreen::collectQuests(const std::vector<const Quest*>& quests, const irr::core::stringc& kind,
                                  std::vector<const Quest*>& out)
{
    out.clear();
    // A quest with noMarker set or without a title stays out of the list, whichever of the three
    // loops meets it.
    auto listed = [](const Quest* q) { return q && !q->noMarker && !q->title.empty(); };
    auto eligible = [&](const Quest* q) { return listed(q) && q->typeText == kind; };
    // A quest found twice keeps its first place. A finished quest whose group has two open ones
    // therefore stays under the open quest handled first, and the last loop doesn't repeat it.
    auto add = [&out](const Quest* q) {
        if (std::find(out.begin(), out.end(), q) == out.end())
            out.push_back(q);
    };
    // The index is tested and then lowered, so the body sees the last quest down to 0 and the
    // unsigned value is never used below zero. The state test goes by the enum's order, from
    // QS_Available up to QS_ConditionMet.
    for (size_t i = quests.size(); i-- > 0;) {
        const Quest* quest = quests[i];
        if (!eligible(quest) || quest->state < QS_Available || quest->state > QS_ConditionMet)
            continue;
        add(quest);
        // Its group's finished quests of any kind follow it, nearest first.
        for (size_t j = i; j-- > 0;) {
            const Quest* done = quests[j];
            if (listed(done) && done->state == QS_Completed && done->group == quest->group)
                add(done);
        }
    }
    // Catches finished quests that no open one pulled in. With A finished, B open and C finished,
    // in that order and all of one group and kind, the result is B, A, C: A stands before B and
    // follows it, C stands after B and is added here.
    for (size_t i = quests.size(); i-- > 0;)
        if (eligible(quests[i]) && quests[i]->state == QS_Completed)
            add(quests[i]);
}

// Copies the manager's quests into questScratch, a member reused between calls, and leaves the
// choosing to the other overload. Without a manager the scratch list stays empty, and so does out.
void JournalScreen::collectQuests(const irr::core::stringc& kind, std::vector<const Quest*>& out)
{
    questScratch.clear();
    if (QuestManager* quests = questManager())
        for (int i = 0; i < quests->getQuestCount(); ++i)
            questScratch.push_back(quests->getQuestAt(i));
    collectQuests(questScratch, kind, out);
}

// Opens the page on the pinned quest's kind. A null quest, one that is no longer running and one
// of any other type all lead to the main kind. The result points at a literal in kQuestKinds, so
// nobody has to free it.
const char* JournalScreen::firstQuestKind(const Quest* pinned)
{
    if (isPinnable(pinned)) {
        if (pinned->questType == QT_Interview)
            return kQuestKinds[1];
        if (pinned->questType == QT_Side)
            return kQuestKinds[2];
    }
    return kQuestKinds[0];
}

// Builds the list anew, in an order that matters: the old list goes, the tabs are made, and
// showQuestKind comes after them because it finds the tabs by name to colour them before it fills
// in the rows.
void JournalScreen::buildQuestList()
{
    irr::gui::IGUIEnvironment* env = Environment;
    // The focus may lie on the list or on something inside it, so the walk goes up through the
    // parents. It is taken off before the removal; otherwise it would stay on an element that
    // leaves the screen with the list.
    if (questList) {
        for (irr::gui::IGUIElement* e = getFocusedElement(); e; e = e->getParent())
            if (e == questList) {
                setFocusedElement(nullptr);
                break;
            }
        questList->remove();
        questList = nullptr;
    }
    questRows.clear();

    auto* list = new GUIScrollList(this, env, this, -1, recti(0, 0, scaled(840), scaled(800)));
    // As an Irrlicht element, the list is held by the parent given to its constructor, so the
    // creator's own reference is dropped at once. The tabs and rows below follow the same pattern.
    list->drop();
    questList = list;
    list->setName("ListButtonQuest");
    list->setSubElement(true);
    list->setUpArrowTexture("Content/Screens/Journal/ListUpButton.dds");
    list->setDownArrowTexture("Content/Screens/Journal/ListDownButton.dds");
    list->setArrowSize(256, 32);
    list->setArrowSize(0, 0);
    list->centreArrows = true;
    list->setRelativePosition(recti(irr::core::position2di(20, 240), list->getRelativePosition().getSize()));
    list->originX = scaled(10);
    list->setScrollBarColors(SColor(kKindColour), SColor(0xFFBEBEBE));
    // One column of rows; the list keeps its window where the player's navigation puts it.
    list->setGrid(1, 12);
    list->rowSpacing = 5;
    list->followFocusOnNavigationOnly = true;
    list->halfGap = 0;
    list->wheelStep = 3;
    addChild(list);

    // The tab strip is a child of the list and goes away with it, yet it is moved up to stand
    // above the list's rows.
    GUIImage* typeHolder = addLooseImage(list, "TypeHolder", recti(50, 0, 850, 100), nullptr);
    typeHolder->moveY(-150);

    s32 kindsWithQuests = 0;
    std::vector<const Quest*> collected;
    for (int i = 0; i < kKindCount; ++i) {
        // Collected here just to learn whether the kind has quests; showQuestKind collects again
        // for the rows. A tab without quests is hidden but keeps its place, and cycleQuestKind
        // later goes by that visibility.
        collectQuests(kQuestKinds[i], collected);
        // Tabs are 230 wide at a step of 240, so they start at 40, 280 and 520 with gaps of 10
        // between them.
        const s32 x = 40 + 240 * i;
        auto* tab = new GUIButton(this, env, typeHolder, -1, recti(x, 30, x + 230, 95));
        tab->drop();
        tab->setSpriteSheet(false);
        tab->setTexturePath("Content/Screens/Journal/QuestBoxSolid.dds");
        tab->setName(kQuestKinds[i]);
        tab->setColor(SColor(kKindColour));
        tab->setVisible(!collected.empty());
        tab->onClick = showKindOfTab;
        GUIFreeTypeText* label = addText(env, tab, "Text", recti(0, 0, 230, 65), "MenuMedium", 42);
        label->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        label->setFitWidth(0.8f, 0);
        label->setStateSource(tab);
        label->setText(kKindLabels[i]);
        kindsWithQuests += collected.empty() ? 0 : 1;
    }
    // The key hints for changing the kind are left out when there is no second kind to change to.
    if (kindsWithQuests > 1) {
        GUIFreeTypeText* left = addText(env, typeHolder, "MoveLeft", recti(-50, 10, 50, 110), "MenuMedium", 42);
        left->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        left->setText(L"$InputMenuLeft");
        const s32 rx = kindsWithQuests * 240 + 20;
        GUIFreeTypeText* right = addText(env, typeHolder, "MoveLeft", recti(rx, 10, rx + 100, 110), "MenuMedium", 42);
        right->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
        right->setText(L"$InputMenuRight");
    }
    addLooseImage(typeHolder, "Divider", recti(0, 105, 800, 115), "Content/Screens/Objects/Rectangle01.dds",
                  kKindColour);

    SaveManager* save = saves();
    // Without a save the pinned quest is null, which firstQuestKind turns into the main kind.
    showQuestKind(firstQuestKind(save ? findQuestNamed(save->getPinnedQuest()) : nullptr));
    refreshPinMarks();
}

// Swaps the rows for those of another kind and keeps the tabs. questRows and the list's items are
// cleared and filled in step, so an index means the same row in both. refreshPinMarks depends on
// this; code that adds or removes a row has to change both.
void JournalScreen::showQuestKind(const irr::core::stringc& kind)
{
    if (!questList)
        return;
    irr::gui::IGUIEnvironment* env = Environment;
    GUIImage* typeHolder = dynamic_cast<GUIImage*>(findChild(questList, "TypeHolder"));
    for (const char* name : kQuestKinds)
        if (auto* tab = dynamic_cast<GUIImage*>(findChild(typeHolder, name)))
            tab->setColor(SColor(kind == name ? kKindColour : kOtherKindColour));
    currentQuestKind = kind;

    questList->clearItems();
    questRows.clear();
    std::vector<const Quest*> collected;
    collectQuests(kind, collected);
    SaveManager* save = saves();

    // Points at the group text inside a quest of the manager; null means that no header has been
    // made yet. Each quest is compared with the group just before it, so a group that comes back
    // after another one gets a second header.
    const irr::core::stringc* group = nullptr;
    // A group's first quest passes through the body twice: once as the header, after which the
    // index is lowered, and once as its own row, since its group is now the current one. Two
    // quests of one group give three rows. At index 0 the unsigned value wraps, and the loop's
    // increment brings it back to 0.
    for (size_t i = 0; i < collected.size(); ++i) {
        const Quest& quest = *collected[i];
        const bool header = !group || *group != quest.group;
        if (header)
            group = &quest.group;
        const bool done = quest.state == QS_Completed;

        auto* row = new GUIButton(this, env, questList, -1, recti(0, 0, 768, 60));
        row->drop();
        row->updateAbsolutePosition();
        row->moveOutsideTopLeft();
        row->setName(quest.name.c_str());
        row->setSpriteSheet(false);
        row->setColor(SColor(done ? kDoneRowColour : kOpenRowColour));
        if (irr::video::ITexture* focus =
                hudinternal::findOrLoadTexture(env, "Content/Screens/Objects/Rectangle02.dds"))
            row->setStateImage(static_cast<s32>(GUIButtonState::Selected), focus);
        row->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).color = SColor(0xFFD2CEDC);
        row->getStateStyle(static_cast<s32>(GUIButtonState::Selected)).hasColor = true;

        GUIImage* titleBackground = nullptr;
        // The header is made from its group's first quest but stands for the group, so it is
        // disabled as a button.
        if (header) {
            row->setEnabled(false);
            titleBackground = addLooseImage(row, "HeaderTitleBackground", recti(20, -5, 80, 70), kStrokeSliceable,
                                            done ? 0xFF3C3C3C : kOpenRowColour);
            titleBackground->setNineSlice({0.1f, 0.1f}, 0);
        }
        addImage(env, row, "Outline", recti(0, 0, 768, 60))->setVisible(false);
        if (header) {
            irr::core::stringc sticker;
            // Interview headers share one sticker. The others build a path from the giver's name
            // in the quest file, which therefore has to pass isPictureName and checkedPath; when
            // the path ends up empty, the image is left without a texture.
            if (quest.typeText == "Interview")
                sticker = "Content/Screens/Stickers/Tools/JournalSticker_128x128.dds";
            else if (isPictureName(quest.character, "character"))
                sticker = checkedPath(irr::core::stringc("Content/Screens/Stickers/Blorvin/") + quest.character
                                          + "HappySticker_128x128.dds",
                                      "the quest file", "character");
            GUIImage* giver = addLooseImage(row, "Blorv", recti(-5, -20, 95, 80), nullptr);
            if (!sticker.empty())
                giver->setTexturePathThreaded(sticker.c_str());
        } else {
            addLooseImage(row, "", recti(90, 10, 130, 50), done ? kBoxCheckedTexture : kBoxTexture);
        }

        GUIFreeTypeText* title = addText(env, row, "QuestTitle", recti(100, 0, 738, 60), "MenuMedium", 42);
        title->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
        title->setFitWidth(0.9f, 0);
        title->setStateSource(row);
        title->setID(kQuestTitleIdBase + quest.id);
        if (header) {
            title->setOutlineThickness(scaled(2));
            title->setOutlineColour(SColor(0xFF39B6C1));
            irr::core::stringw text;
            // The group's own heading is asked for first: group "Pond" looks up "$QuestGroupPond".
            // If that yields nothing, the heading is put together from the giver's key and
            // "$JournalHeaderQuests".
            if (LanguageManager* language = LanguageManager::getInstance()) {
                const irr::core::stringw key = irr::core::stringw(L"$QuestGroup") + quest.group.c_str();
                text = language->getLocalizedText(key.c_str());
            }
            if (text.empty())
                text = irr::core::stringw(L"$") + quest.character.c_str() + L" $JournalHeaderQuests";
            title->setText(text.c_str());
            // The band behind the group title takes the laid-out text's size.
            recti band = title->getTextRect() + title->getRelativePosition().UpperLeftCorner;
            // The text had to be set before it could be measured. Its rectangle is moved by the
            // title's place in the row: text from 0 to 300 across, in a title at 100, gives a band
            // from 100 to 400, which is then widened.
            titleBackground->setRelativePosition(band);
            titleBackground->growWidth(scaled(20), 2);
            titleBackground->setHeight(band.getHeight() + scaled(5), 0);
        } else {
            title->setRelativePosition(recti(150, 0, 738, 60));
            title->setStrikethrough(done);
            // Interviews are exempt because showQuest gives their title away on the right page as
            // well.
            const bool teaser = quest.state == QS_Available && quest.questType != QT_Interview;
            title->setText(teaser ? L"???" : quest.title.c_str());
            // The first index is 0 for an open quest and 1 for a finished one, the second is the
            // style state from 0 to 2.
            const irr::u32 colours[2][3] = {{0xFF323296, 0xFF5A64B4, 0xFF323296}, {0xFF808080, 0xFF3C3C3C, 0xFF808080}};
            for (s32 state = 0; state < 3; ++state) {
                title->getStateStyle(state).color = SColor(colours[done ? 1 : 0][state]);
                title->getStateStyle(state).hasColor = true;
            }
        }

        // Only running quests get these three children. Prompt and pin start hidden, and
        // refreshPinMarks finds them by name when it decides which to show.
        if (quest.isRunning()) {
            GUIFreeTypeText* prompt = addText(env, row, "PinInstruct", recti(538, 10, 738, 60), "MenuMedium", 33);
            prompt->setTextAlignment(irr::gui::EGUIA_LOWERRIGHT, irr::gui::EGUIA_UPPERLEFT);
            prompt->setShadowOffset(scaled(2), scaled(2));
            prompt->setTextShadowColour(SColor(0xFF0D4C85));
            prompt->setOutlineColour(SColor(0xFF2986BC));
            prompt->setOutlineThickness(scaled(2));
            prompt->setText((irr::core::stringw(L"$InputMenuToggle ") + hudinternal::languageString(401)).c_str());
            prompt->setVisible(false);
            addImage(env, row, "Pin", recti(40, 5, 85, 50), "Content/Screens/Journal/QuestPin.dds")->setVisible(false);
            addImage(env, row, "Unread", recti(718, -10, 778, 60), kUnreadMark)
                ->setVisible(save && save->hasNewInfo(quest.name.c_str()));
        }

        // A header is entered with -1, so refreshPinMarks can't match it to the pinned quest and
        // the pin lands on the quest's own row below.
        questRows.push_back(QuestRow{header ? -1 : quest.id, quest.name});
        questList->addItem(row);
        row->onSelected = onQuestRowFocused;
        // A header row is followed by its quest's own row.
        if (header)
            --i;
    }

    // The new rows were added after the tab strip, so the strip is brought back to the front to be
    // drawn over them, for example over a sticker that reaches 20 above its row.
    questList->bringToFront(typeHolder);
    questList->linkItemNeighbours();
    questList->setFocusedItem(0);
    refreshPinMarks();
}

// Creates the right page's elements without a quest in them; showQuest fills them through the
// pointers kept in questPage. An earlier page is removed first and the struct reset, so that no
// pointer to a removed element stays behind.
void JournalScreen::buildQuestPage()
{
    irr::gui::IGUIEnvironment* env = Environment;
    irr::gui::IGUIElement* holder = pageHolders[JournalTab::Quests];
    if (!holder)
        holder = this;
    if (questPage.root)
        questPage.root->remove();
    QuestPage& p = questPage;
    p = QuestPage();
    const s32 w = scaled(960);
    const s32 h = scaled(1080);

    p.root = addImage(env, holder, "QuestRightPage", recti(960, 0, 960 + w, h));
    p.root->setScaleImage(true);
    p.picture = addImage(env, p.root, "", recti(w - 800, h - 400, w, h));
    p.picture->setScaleImage(true);

    GUIImage* band = addLooseImage(p.root, "", recti(85, 60, 885, 170), kStrokeSliceable, kOpenRowColour);
    band->setNineSlice({0.1f, 0.1f}, 0);
    p.headerTitle = addText(env, band, "QuestHeaderTitle", recti(0, 0, 800, 110), "CharacterMedium", 72);
    p.headerTitle->setOutlineColour(SColor(kKindColour));
    p.headerTitle->setOutlineThickness(scaled(4));
    p.headerTitle->setTextShadowColour(SColor(kPageText));
    p.headerTitle->setShadowOffset(0, scaled(7));
    p.headerTitle->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    p.headerTitle->setUpperCase(true);
    p.headerTitle->setFitWidth(0.9f, 0, 0.5f);
    p.headerTitle->moveY(-scaled(7));

    p.description = addText(env, p.root, "QuestDesc", recti(100, 200, 920, 400), "MenuMedium", 33, SColor(kPageText));
    p.description->setWordWrap(true);
    p.description->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);

    p.location =
        addText(env, p.root, "QuestLocation", recti(600, 150, 1000, 350), "MenuMedium", 33, SColor(0xFF000000));
    p.location->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
    // Empty until a quest is shown: an English placeholder word would show in every language.

    for (int i = 0; i < kQuestPageRows; ++i) {
        // A starting grid, one row per 50 from 550 down. showQuest stacks the rows by their real
        // text height and puts the boxes beside them, which is why the boxes are made at 0, 0 and
        // hidden.
        const s32 y = 550 + 50 * i;
        GUIFreeTypeText* text =
            addText(env, p.root, "QuestRequirement", recti(170, y, 890, y + 50), "MenuMedium", 33, SColor(kPageText));
        text->setBalancedWrap(true);
        text->setWordWrap(true);
        text->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_UPPERLEFT);
        text->setLineSpacingFromHeight(scaled(35));
        p.requirements[i] = text;
        p.boxes[i] = addLooseImage(p.root, "", recti(0, 0, 50, 50), kBoxTexture);
        p.boxes[i]->setVisible(false);
    }

    GUIImage* objective =
        addImage(env, p.root, "", recti(100, 420, 520, 530), kStrokeSliceable, SColor(kOpenRowColour));
    objective->setNineSlice({0.1f, 0.1f}, 0);
    objective->setHeight(90, 2);
    GUIFreeTypeText* objectiveTitle =
        addText(env, objective, "ObjectiveTitle", recti(0, 0, 420, 90), "CharacterMedium", 60);
    objectiveTitle->setOutlineColour(SColor(kKindColour));
    objectiveTitle->setOutlineThickness(scaled(3));
    objectiveTitle->setTextShadowColour(SColor(kPageText));
    objectiveTitle->setShadowOffset(0, scaled(7));
    objectiveTitle->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    objectiveTitle->setUpperCase(true);
    objectiveTitle->setTextScale(0.8f);
    objectiveTitle->setText(hudinternal::languageString(400));
    objectiveTitle->moveY(-scaled(7));

    // A row focused before this page existed had no effect on it, since showQuest returns early
    // without a root. Asking again for the focused row's quest fills the new page.
    if (irr::gui::IGUIElement* focused = getFocusedElement())
        if (irr::gui::IGUIElement* title = findChild(focused, "QuestTitle"))
            showQuest(title->getID() - kQuestTitleIdBase);
}

// Fills the page with the quest of this id and does nothing before buildQuestPage has run. For an
// id the manager doesn't know, the former quest stays on the page and in shownQuestName, and just
// the marks are refreshed.
void JournalScreen::showQuest(s32 questId)
{
    QuestPage& p = questPage;
    if (!p.root)
        return;
    QuestManager* quests = questManager();
    Quest* quest = quests ? quests->findQuestById(questId) : nullptr;
    if (!quest) {
        refreshPinMarks();
        return;
    }
    // pinShownQuest and refreshPinMarks look the quest up by this name, so it has to be set before
    // the refresh at the end.
    shownQuestName = quest->name;
    const bool teaser = quest->state == QS_Available;

    irr::core::stringw description = L"   ";
    description += quest->description;
    irr::core::stringw title = quest->title;
    // A quest still in QS_Available keeps its description back: the page shows the giver's name
    // key and a general sentence, one for interviews and one for the rest. An interview keeps its
    // title.
    if (teaser) {
        description = irr::core::stringw(L"$") + quest->character.c_str() + L" ";
        description += hudinternal::languageString(quest->typeText == "Interview" ? 1201 : 1202);
        if (quest->typeText != "Interview")
            title = L"???";
    }
    p.description->setText(description.c_str());
    p.headerTitle->setText(title.c_str());
    p.location->setText(locationTitle(quest->location).c_str());

    // The picture: the quest's own file in the wide frame, else the one the quest names.
    const s32 w = scaled(960);
    const s32 h = scaled(1080);
    irr::core::stringc path = ownPicturePath(*quest);
    if (!path.empty()) {
        // Leaves the same margin at both sides and at the bottom. With w at 960 and h at 1080, m
        // is 30 and the picture covers 30 to 930 across and 600 to 1050 down.
        const s32 m = (w - 900) / 2;
        p.picture->setRelativePosition(recti(w - m - 900, h - m - 450, w - m, h - m));
        // Printed in the page's ink: the image shader cuts the colour out by the picture.
        p.picture->setCustomMaterial(GUIImage::builtInShaderMaterial(1), kInkPictureMode);
        p.picture->setColor(SColor(kPageText));
    } else if (!quest->picture.empty() && isPictureName(quest->picture, "picture")) {
        path = picturePath(quest->picture);
        irr::core::stringc base = quest->picture;
        const s32 dot = base.findLast('.');
        if (dot >= 0)
            base = base.subString(0, static_cast<irr::u32>(dot));
        // The rectangle is read from the file name without its extension, and just its proportions
        // count. A square picture gets 500 by 500 in the lower right corner, any other 800 by 400:
        // with w at 960 and h at 1080 they start at 460, 580 and at 160, 680.
        const recti placed = parseRectFromName(base);
        if (placed.getWidth() != 0) {
            // One image element serves all quests, so the ink material of a quest shown earlier
            // has to be taken off, and the colour set back to white, before a picture appears in
            // its own colours.
            p.picture->clearCustomMaterial();
            p.picture->setRelativePosition(placed.getWidth() == placed.getHeight() ? recti(w - 500, h - 500, w, h)
                                                                                   : recti(w - 800, h - 400, w, h));
            p.picture->setColor(SColor(0xFFFFFFFF));
        }
    }
    // The path is empty when the quest has no picture of either sort, and it is passed on all the
    // same so that the previous quest's path doesn't stay.
    p.picture->setTexturePathThreaded(path.c_str());

    // The lines are counted after setText, because the count has to be that of the new text. The 0
    // for up to four lines takes back what a longer description set before.
    p.description->setLineSpacingFromHeight(p.description->getLineCount() > 4 ? scaled(38) : 0);

    // The requirement rows: the parts, then the way back to the giver once the quest is met.
    const int parts = static_cast<int>(quest->parts.size());
    recti previous;
    for (int i = 0; i < kQuestPageRows; ++i) {
        irr::core::stringw text;
        bool done = false;
        // Row i shows part i, and parts past kQuestPageRows have no row. With two parts and the
        // conditions met, row 2 sends the player back to returnTo and the rows after it get empty
        // text.
        if (i < parts) {
            bool ready = false, delivery = false;
            quests->formatPartText(true, *quest, i, text, done, ready, delivery);
        } else if (i == parts && !quest->returnTo.empty() && quest->state == QS_ConditionMet) {
            text = hudinternal::languageString(504);
            text.replace(L"$Name", (irr::core::stringw(L"$") + quest->returnTo.c_str()).c_str());
        }
        // Done after the text is made, so that a row with nothing to say stays empty and gets no
        // question marks.
        if (teaser && !text.empty())
            text = L"???";
        GUIFreeTypeText* row = p.requirements[i];
        row->setText(text.c_str());
        recti rect = row->getRelativePosition();
        // Row 0 keeps its place and each later row starts where the text above it ends: a first
        // row at 550 with text 70 high puts the second at 620. The loop has to run downwards,
        // since it needs the previous row's final place and text.
        if (i > 0) {
            const s32 top = previous.UpperLeftCorner.Y + p.requirements[i - 1]->getTextHeight();
            rect = recti(rect.UpperLeftCorner.X, top, rect.LowerRightCorner.X, top + row->getTextHeight());
            row->setRelativePosition(rect);
        }
        previous = rect;
        GUIImage* box = p.boxes[i];
        // The box sits left of the text and follows the row's new top: with the text at 170 it
        // runs from 110 to 160.
        const s32 left = rect.UpperLeftCorner.X;
        box->setRelativePosition(recti(left - 60, rect.UpperLeftCorner.Y, left - 10, rect.UpperLeftCorner.Y + 50));
        box->setVisible(!text.empty());
        box->setTexturePath(done ? kBoxCheckedTexture : kBoxTexture);
    }
    refreshPinMarks();
}

// Handles at most one action per call: the pin first, then left before right when both were
// pressed. The kind sound comes before the search for another tab, so it is heard even if the kind
// stays the same.
void JournalScreen::updateQuestInput()
{
    InputActionMap* map = hudinternal::firstActionMap();
    if (!map)
        return;
    if (map->wasActionPressed(kMenuToggleAction)) {
        pinShownQuest();
        return;
    }
    const bool left = map->wasActionPressed(kMenuLeftAction);
    if (left || map->wasActionPressed(kMenuRightAction)) {
        hudinternal::playUISound(kKindSound);
        cycleQuestKind(left ? kMenuLeftAction : kMenuRightAction);
    }
}

// Pins the quest on the page if it is running. Pinning the one that is already pinned returns
// early, without a sound or a change to the save; it doesn't unpin.
void JournalScreen::pinShownQuest()
{
    SaveManager* save = saves();
    Quest* quest = findQuestNamed(shownQuestName);
    if (!save || !isPinnable(quest) || save->getPinnedQuest() == quest->name)
        return;
    // A user-made level's save is never written by the journal.
    if (isUserLevel())
        return;
    // The save has to hold the new name before refreshPinMarks runs, because that reads the pinned
    // quest back from the save.
    save->setPinnedQuest(quest->name.c_str());
    saveOnClose = true;
    hudinternal::playUISound(kPinSound);
    refreshPinMarks();
    if (QuestManager* quests = questManager())
        quests->refresh();
}

// Works the marks out anew from the save, shownQuestName and the focus. All pins and prompts are
// hidden first, then at most one of each is shown, so nothing has to remember which row was marked
// before.
void JournalScreen::refreshPinMarks()
{
    if (!questList)
        return;
    for (s32 i = 0; i < questList->getItemCount(); ++i) {
        irr::gui::IGUIElement* row = questList->getItem(i);
        setShown(findChild(row, "Pin"), false);
        setShown(findChild(row, "PinInstruct"), false);
    }
    SaveManager* save = saves();
    const Quest* pinned = save ? findQuestNamed(save->getPinnedQuest()) : nullptr;
    // The pinned quest may belong to a kind that isn't listed now; then no row has its id and no
    // pin appears.
    if (isPinnable(pinned))
        for (size_t i = 0; i < questRows.size(); ++i)
            if (questRows[i].questId == pinned->id) {
                setShown(findChild(questList->getItem(static_cast<s32>(i)), "Pin"), true);
                break;
            }
    // Both pointers come from the same lookup by name, so comparing them tells whether the shown
    // quest is the pinned one. The prompt goes on the focused element, and it is left out where
    // there is nothing more to pin.
    const Quest* shown = findQuestNamed(shownQuestName);
    if (isPinnable(shown) && shown != pinned)
        setShown(findChild(getFocusedElement(), "PinInstruct"), true);
}

// Moves to the next kind that has quests, round the end if need be. An unknown current kind counts
// as the first one.
void JournalScreen::cycleQuestKind(s32 direction)
{
    if (!questList)
        return;
    int start = 0;
    for (int i = 0; i < kKindCount; ++i)
        if (currentQuestKind == kQuestKinds[i])
            start = i;
    // Left is a step of 2 modulo 3 instead of -1, which keeps the index from going negative: from
    // 0 it leads to 2, then 1.
    const int step = direction == kMenuLeftAction ? kKindCount - 1 : 1;
    irr::gui::IGUIElement* typeHolder = findChild(questList, "TypeHolder");
    int position = start;
    // Hidden tabs are passed over: going right from Main without interviews skips position 1 and
    // shows Side at 2. Arriving back at the start means no other kind has quests, and the list is
    // left as it is.
    for (int n = 0; n < kKindCount; ++n) {
        position = (position + step) % kKindCount;
        if (position == start)
            return;
        irr::gui::IGUIElement* tab = findChild(typeHolder, kQuestKinds[position]);
        if (tab && tab->isVisible()) {
            showQuestKind(kQuestKinds[position]);
            return;
        }
    }
}
