// The interview page: the resident's questions, the tape recorder, and the hand-back of the
// chosen question to the dialogue.
#include "hud/journal/JournalScreen.h"

#include "characters/CharacterObject.h"
#include "characters/CharacterStates.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/DialogBox.h"
#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/GUIScrollList.h"
#include "gui/GUITween.h"
#include "hud/HudInternal.h"
#include "hud/dialogue/GUIDialogue.h"
#include "hud/journal/JournalPagesInternal.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "sound/SoundObject.h"
#include "sound/SubtitleTable.h"

#include <cstring>
#include <set>
#include <string>

using irr::u32;
using namespace journalpages;

// The line id of the chosen question, -1 for none. chooseQuestion sets it and handBackInterview
// takes it and puts it back to -1. Being static, it outlives the screen that set it, which is why
// the first page build clears it.
irr::s32 JournalScreen::currentQuestionId = -1;
// In this file it is only ever cleared, by handBackInterview: when no question was chosen, or when
// the chosen one has allowBack. After any other question it keeps its value, so the interview goes
// on.
bool JournalScreen::interviewInProgress = false;

namespace {

constexpr const char* kOcclusion = "Content/Models/Tools/Journal/InterviewOcclusion.dds";
constexpr const char* kHeaderTint = "Content/Screens/Interview/InterviewHeaderTintable.dds";
constexpr const char* kHeaderWhite = "Content/Screens/Interview/InterviewHeaderWhite.dds";
constexpr const char* kPaperClip = "Content/Screens/Interview/PaperClip.dds";
constexpr const char* kDivider = "Content/Screens/Interview/JournalDivider.dds";
constexpr const char* kArrow = "Content/Screens/Interview/DoodlesArrow.dds";
constexpr const char* kStickerFolder = "Content/Screens/Stickers/Blorvin/";
constexpr const char* kStickerSuffix = "HappySticker.dds";
constexpr const char* kRecorderName = "TapeRecorder";

constexpr u32 kHeaderColour = 0xff0000ff;
constexpr u32 kPaperClipColour = 0xff386bb0;
constexpr u32 kArrowColour = 0xffa59190;
constexpr u32 kTextColour = 0xff000000;
constexpr u32 kHeardColour = 0xff998685;
constexpr u32 kHighlightTextColour = 0xffffffff;
constexpr s32 kRowWidth = 800;
constexpr s32 kRowHeight = 45;
constexpr s32 kTextMargin = 15;
constexpr s32 kRowFontSlot = 3;
// Start delay of the tween that closes the journal after a leaving question; the PressStop clip
// begins just before it and needs this time to be seen.
constexpr float kLeavingDelay = 0.6f;

// Stands in the header until the first shown question line replaces it, so it stays visible when
// the interview yields no row.
const wchar_t* const kPlaceholderName = L"Quendle";

// Speaker names already refused for a sticker path, so each is logged once.
std::set<std::string>& refusedStickerNames()
{
    // The static set lives until the program ends, so a refused name is logged once per run and
    // not once per page build.
    static std::set<std::string> names;
    return names;
}

// The resident's happy sticker for a speaker name; empty (logged once per name) when the name
// could reach another folder or the path breaks the content rule.
std::string stickerPathFor(const irr::core::stringc& name)
{
    // Folder, speaker name and suffix are simply joined: a speaker "Mimi" gives
    // "Content/Screens/Stickers/Blorvin/MimiHappySticker.dds". The name therefore has to be
    // checked before the path is used.
    const std::string path = std::string(kStickerFolder) + name.c_str() + kStickerSuffix;
    if (isPlainPathName(name.c_str()) && isAllowedContentPath(path.c_str(), "the interview", "speaker sticker"))
        return path;
    // insert reports true in second only when the name was not in the set yet, which makes the set
    // itself the log-once test.
    if (refusedStickerNames().insert(name.c_str()).second)
        logFormat("Warning: interview speaker \"%s\" is no plain name; the page shows no sticker.", name.c_str());
    return {};
}

void playOn(CharacterObject* character, const char* clip)
{
    // A null character is allowed, so playRecorderClip can pass on getTapeRecorder() unchecked and
    // the arms still play when there is no recorder.
    if (!character)
        return;
    // The walking state only carries the clip here: the character enters that state, and the
    // state's animation is then replaced by the named clip. playRecorderClip uses the same state
    // for the player's arms.
    character->changeState(CS_WALKING);
    character->setStateAnimation(CS_WALKING, clip, true);
}

// The recorder and the player's arms play the clip together.
void playRecorderClip(JournalScreen* journal, const char* clip)
{
    playOn(journal->getTapeRecorder(), clip);
    if (PlayerObject* owner = journal->getPlayer())
        owner->setArmsAnimation(CS_WALKING, clip);
}

void setStateColour(GUIImage* element, GUIButtonState state, SColor colour)
{
    // The style is edited in place through the reference; a copy would lose the change. The colour
    // is stored together with its hasColor flag, so both must be kept in step.
    GUIStateStyle& style = element->getStateStyle(static_cast<s32>(state));
    style.color = colour;
    style.hasColor = true;
}

void onQuestionPressed(GUIScreen* screen, GUIButton* row)
{
    // The row's element id is the subtitle line id given to it in buildInterviewPage, so no
    // separate table from rows to questions is needed. A press on another kind of screen does
    // nothing.
    if (auto* journal = dynamic_cast<JournalScreen*>(screen))
        journal->chooseQuestion(row->getID());
}

} // namespace

// Removes the page's elements and clears what refers to them, so that buildInterviewPage can start
// from nothing. Calling it with no page built is harmless, since the list is then null and the
// element vector empty.
void JournalScreen::dropInterviewPage()
{
    // Climbs from the focused element through its parents to see whether the focus lies on the
    // list or inside it. The focus has to be released before the list is removed, or it would stay
    // on an element that has left the screen.
    if (interviewList)
        for (irr::gui::IGUIElement* e = getFocusedElement(); e; e = e->getParent())
            if (e == interviewList) {
                setFocusedElement(nullptr);
                break;
            }
    // Only top-level elements are in this vector. The title and name texts are children of the
    // white header and the rows are children of the list, so they leave with their parents.
    for (irr::gui::IGUIElement* element : interviewPageElements)
        element->remove();
    interviewPageElements.clear();
    interviewList = nullptr;
    interviewHeaderTint = nullptr;
    interviewTitle = nullptr;
    interviewName = nullptr;
    interviewSticker = nullptr;
    // The name must be forgotten along with the image: the next build makes a new sticker element,
    // and an unchanged name would make it skip setting the picture.
    interviewStickerName = "";
}

// Builds the header, the list and one row per visible line of interviewLineIds, then focuses the
// first question not heard yet. It may run again while the journal is open, since it drops the
// earlier page first.
void JournalScreen::buildInterviewPage()
{
    // The first build belongs to a new opening: a question chosen in an earlier opening is not
    // this opening's choice (closing without a choice hands nothing back).
    if (!interviewPageBuilt)
        currentQuestionId = -1;
    interviewPageBuilt = true;
    dropInterviewPage();
    firstOpenQuestion = -1;

    irr::gui::IGUIEnvironment* env = Environment ? Environment : guiEnvironment();
    GUIImage* occlusion = addImage(env, this, "InterviewOcclusion", recti(-200, -50, 1010, 1130));
    occlusion->setTexturePathThreaded(kOcclusion);
    interviewHeaderTint =
        addImage(env, this, "InterviewHeaderTint", recti(932, 50, 1632, 216), kHeaderTint, SColor(kHeaderColour));
    // The white header is made after the tinted one, so it is drawn over it. It is also the parent
    // of both texts, whose rectangles are relative to it.
    GUIImage* white = addImage(env, this, "InterviewHeaderWhite", recti(932, 50, 1632, 216), kHeaderWhite);
    const FontSlot& titleFont = journalFonts[1];
    interviewTitle = addText(env, white, "Interview", recti(220, 25, 570, 75), titleFont.fontName, titleFont.size,
                             SColor(kHeaderColour));
    interviewTitle->setText(L"$JournalHeaderInterview");
    interviewName = addText(env, white, "InterviewName", recti(220, 85, 570, 135), titleFont.fontName, titleFont.size,
                            SColor(kHeaderColour));
    interviewName->setText(kPlaceholderName);
    GUIImage* clip =
        addImage(env, this, "PaperClip", recti(1030, -14, 1158, 114), kPaperClip, SColor(kPaperClipColour));
    interviewSticker = addImage(env, this, "Sticker", recti(1630, 50, 1886, 306));
    interviewSticker->setRotation(-10.0f);
    interviewSticker->setShadowOffset(4, 4);
    interviewSticker->setShadowColor(SColor(0x80000000));
    // Pictures only: the pointer reaches the question rows through them.
    for (GUIImage* element : {occlusion, interviewHeaderTint, white, clip, interviewSticker}) {
        element->setNotClipped(true);
        element->setPointerInteractive(false);
        interviewPageElements.push_back(element);
    }

    // 840 x 800 at (120,240) on the left page, moved 960 to the right page.
    auto* list = new GUIScrollList(this, env, this, -1, recti(120 + 960, 240, 960 + 960, 1040));
    // new leaves one reference with the creator and the parent holds its own, so the creator's is
    // given up at once. The rows below follow the same pattern.
    list->drop();
    list->setName("ListButtonInterview");
    list->setSubElement(true);
    // One column, and as many rows as fit: 800 / (45 + 12) = 14, which takes 14 * 57 = 798 of the
    // 800 units. The 12 is the row spacing set below, so the two must change together.
    list->setGrid(1, 800 / (kRowHeight + 12));
    list->columnSpacing = 0;
    list->rowSpacing = 12;
    list->setUpArrowTexture("Content/Screens/Journal/ListUpButton.dds");
    list->setDownArrowTexture("Content/Screens/Journal/ListDownButton.dds");
    list->setArrowSize(256, 32);
    list->setScrollBarColors(SColor(0xff323296), SColor(0xffbebebe));
    addChild(list);
    interviewList = list;
    interviewPageElements.push_back(list);

    openQuestionCount = 0;
    s32 previousIndent = 0;
    SaveManager* save = saves();
    const FontSlot& rowFont = journalFonts[kRowFontSlot];
    for (s32 lineId : interviewLineIds) {
        // Id 0 is treated as an empty slot and is never looked up. Missing and hidden lines are
        // skipped as well and leave no gap in the list.
        const SubtitleEntry* line = lineId != 0 ? findSubtitle(interviewCollection.c_str(), lineId) : nullptr;
        if (!line || line->hidden)
            continue;
        const SColor lineColour(line->colour);
        // The header shows one speaker, but each visible line writes its own name and colour into
        // it. With several speakers the last visible line wins.
        interviewName->setText(line->character.c_str());
        const irr::core::stringc speaker = line->characterName();
        // The sticker is only touched when the speaker changes, so ten lines of one resident set
        // it once. A refused name gives an empty path, which clears the picture of the speaker
        // before.
        if (speaker != interviewStickerName) {
            interviewStickerName = speaker;
            const std::string sticker = stickerPathFor(speaker);
            if (sticker.empty())
                interviewSticker->setImage(nullptr);
            else
                interviewSticker->setTexturePath(sticker);
        }
        interviewHeaderTint->setColor(lineColour);
        interviewTitle->setColor(lineColour);
        interviewName->setColor(lineColour);

        // Read before addItem appends the row at the end of the loop, so it is this row's own
        // index in the list. It can be lower than the position in interviewLineIds when lines were
        // skipped.
        const s32 index = list->getItemCount();
        auto* row = new GUIButton(this, env, list, lineId, recti(0, 0, kRowWidth, kRowHeight));
        row->drop();
        row->setNotClipped(true);
        row->setName("Question");
        row->setSpriteSheet(false);

        GUIImage* divider = addImage(env, row, "Divider", recti(0, 45, 750, 55), kDivider);
        divider->moveX(-40);
        // Indents 0, 1 and 2 shift the row's stroke by 0, 40 and 60; deeper levels stay at 60.
        const s32 indentShift = line->indent >= 2 ? 60 : line->indent == 1 ? 40 : 0;
        GUIImage* stroke = addImage(env, row, "Stroke", recti(0, 0, kRowWidth, kRowHeight), kStrokeSliceable);
        stroke->moveX(scaled(indentShift));
        stroke->setStateSource(row);
        setStateColour(stroke, GUIButtonState::Hovered, lineColour);
        setStateColour(stroke, GUIButtonState::Selected, lineColour);
        // The arrow marks a step inward from the row shown before. Indents 0, 1, 1, 2 put an arrow
        // on the second and fourth rows only. Skipped lines do not reach previousIndent, so they
        // do not count as a step.
        if (line->indent > previousIndent) {
            GUIImage* arrow = addImage(env, row, "Arrow", recti(-30, -30, 35, 35), kArrow, SColor(kArrowColour));
            if (line->indent >= 2)
                arrow->moveX(20);
        }
        previousIndent = line->indent;

        // A question counts as heard when the first line that follows it has been played according
        // to the save. Without a following line or without a save it counts as open.
        const bool heard = !line->nextIds.empty() && save
                           && save->isDialogueLinePlayed(interviewCollection.c_str(), line->nextIds.front());
        // Taken from the stroke's real position after its indent, so the text follows the stroke
        // without repeating the scaling.
        const s32 textLeft = stroke->getRelativePosition().UpperLeftCorner.X + kTextMargin;
        GUIFreeTypeText* text = addText(env, row, "Text", recti(textLeft, 0, kRowWidth, kRowHeight), rowFont.fontName,
                                        rowFont.size, SColor(heard ? kHeardColour : kTextColour));
        text->setOutlineThickness(rowFont.outline);
        text->setTextAlignment(irr::gui::EGUIA_UPPERLEFT, irr::gui::EGUIA_CENTER);
        text->setStateSource(row);
        setStateColour(text, GUIButtonState::Normal, SColor(heard ? kHeardColour : kTextColour));
        setStateColour(text, GUIButtonState::Hovered, SColor(kHighlightTextColour));
        setStateColour(text, GUIButtonState::Selected, SColor(kHighlightTextColour));
        text->setText(line->option0.c_str());
        // Must come after setText, because the stroke is fitted to the measured text with a margin
        // on both sides: a text 200 wide gives 200 + 2 * 15 = 230.
        stroke->setWidth(text->getTextWidth() + 2 * kTextMargin, 0);
        // The row itself has to receive the pointer, so the pictures and text on it let it
        // through. The cast is unchecked: whatever is added to a row before this loop must be a
        // GUIImage.
        for (irr::gui::IGUIElement* child : row->getChildren())
            static_cast<GUIImage*>(child)->setPointerInteractive(false);

        if (!heard) {
            ++openQuestionCount;
            if (firstOpenQuestion == -1)
                firstOpenQuestion = index;
        }
        row->onClick = onQuestionPressed;
        list->addItem(row);
    }

    // Linking and arranging work on the finished list, so they wait until the last row is in.
    list->linkItemNeighbours();
    list->arrangeItems();
    // Still -1 here means that each listed question was heard, or that there is no row at all. The
    // index falls back to the first row, and the focus is only set when a row exists.
    if (firstOpenQuestion < 0)
        firstOpenQuestion = 0;
    if (list->getItemCount() > 0)
        list->setFocusedItem(firstOpenQuestion);
    if (list->getItemCount() == 0)
        logFormat("Warning: interview of \"%s\" lists no question (missing or hidden lines).",
                  interviewCollection.c_str());
}

void JournalScreen::chooseQuestion(s32 lineId)
{
    // One choice per opening: the rows go dead with it, so a second press (or one in the delay
    // before a leaving question closes) cannot replace it.
    if (questionChosen || isClosing())
        return;
    // A line gone from the collection is ignored: the rows stay for another choice.
    const SubtitleEntry* line = findSubtitle(interviewCollection.c_str(), lineId);
    if (!line) {
        logFormat("Warning: interview question %d is not in \"%s\"; ignored.", lineId, interviewCollection.c_str());
        return;
    }
    const bool leaving = line->allowBack;
    // Set only after the line was found, so an unknown id does not use up the one choice of this
    // opening.
    questionChosen = true;
    if (interviewList)
        interviewList->setItemsEnabled(false);
    currentQuestionId = lineId;

    if (CharacterObject* recorder = getTapeRecorder()) {
        recorder->setName(kRecorderName);
        if (auto* voice = dynamic_cast<SoundObject*>(recorder->getVoiceSound())) {
            voice->setVoiceoverTrack(kRecorderName);
            // The recorder speaks the answers as the resident: every line its voice starts
            // renames it after that line's character.
            voice->setRenameSpeaker(true);
        }
        if (LevelManager* levels = hudinternal::hudLevels())
            if (LevelObjectRegistry* registry = levels->getObjectRegistry())
                registry->moveToFront(recorder, LevelObjectRegistry::Characters);
    }

    // A leaving question plays the stop clip and closes after a delay; the other questions fall
    // through, silence the recorder and the open dialogue, and close at once.
    if (leaving) {
        playRecorderClip(this, "PressStop");
        GUITween::create(
            "onDelayedExit", this,
            [](GUITween* tween) {
                // The callback can also arrive while the tween is running; only the finished tween
                // closes the journal. The lambda captures nothing and gets the journal back from
                // the tween's owner.
                if (tween->isRunning())
                    return;
                if (auto* journal = dynamic_cast<JournalScreen*>(tween->getOwner()))
                    journal->close();
            },
            0.0f)
            ->setStartDelay(kLeavingDelay);
        return;
    }
    if (CharacterObject* recorder = getTapeRecorder())
        if (auto* voice = dynamic_cast<SoundObject*>(recorder->getVoiceSound()))
            voice->stop(true);
    if (GUIDialogue* dialogue = GUIDialogue::instance)
        dialogue->closeAll();
    openQuestionCount = 0;
    close();
}

void JournalScreen::updateRecording()
{
    // recordPending stays set until the screen is more than half faded in and the arms have
    // reached their InterviewIdle clip, so the call can be repeated until both hold. Without a
    // player or an arms rig the request simply waits.
    if (!recordPending || getTransitionAlpha() <= 0.5f)
        return;
    PlayerObject* owner = getPlayer();
    auto* arms = owner ? dynamic_cast<CharacterObject*>(owner->getArmsRig()) : nullptr;
    if (!arms || std::strcmp(arms->getCurrentAnimationName(), "InterviewIdle") != 0)
        return;
    playRecorderClip(this, "PressRecord");
    recordPending = false;
}

void JournalScreen::handBackInterview()
{
    const s32 chosen = currentQuestionId;
    // The id is cleared before the dialogue runs, so one choice is handed back once. A second call
    // would take the path without a choice and also end the interview.
    currentQuestionId = -1;
    const SubtitleEntry* found = chosen != -1 ? findSubtitle(interviewCollection.c_str(), chosen) : nullptr;
    if (!found) {
        // Closed without a choice (a UI reset, a video-mode change): nothing goes back, and the
        // interview is over; the next "Interview" jump starts a new one.
        interviewInProgress = false;
        return;
    }
    // The dialogue may change the table while it plays the answer: keep a copy.
    const SubtitleEntry line = *found;
    if (GUIDialogue* dialogue = GUIDialogue::instance) {
        // The option lives on the stack and is passed by address, so it is only valid during
        // onChoiceSelected.
        DialogBoxOption option;
        option.text = line.option0;
        option.index = 0;
        dialogue->fillOption(option, line);
        dialogue->onChoiceSelected(&option);
    }
    if (line.allowBack)
        interviewInProgress = false;
}
