#include "hud/dialogue/GUIDialogue.h"

#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/QuestManager.h"
#include "gui/DialogBox.h"
#include "gui/GUIElementTypes.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "hud/HudServices.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "levels/SaveManager.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"
#include "sound/VoiceSpeaker.h"
#include "triggers/TriggerObject.h"

#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;
using core::recti;
using video::SColor;

GUIDialogue* GUIDialogue::instance = nullptr;

namespace {

constexpr const c8* kHighlightPath = "Content/Screens/Interview/InterviewHighlight.dds";
constexpr f32 kHighlightRatioX = 0.2f;
constexpr f32 kHighlightRatioY = 0.3f;
constexpr u32 kConfirmCode = 1004;
// A line that would last no time at all (no voice, a duration of 0 or unreadable) lasts this.
constexpr f32 kShortestLineTime = 1.0f;

bool isGameBlocked()
{
    const HudServices& hud = hudServices();
    return hud.isGameBlocked && hud.isGameBlocked();
}

bool isUserLevel()
{
    const SceneServices& scene = sceneServices();
    return scene.isUserLevel && scene.isUserLevel();
}

// The clock that touches are stamped with, so that a touch can be compared with a line start.
u32 deviceTimeMs()
{
    if (runState().engineTimer)
        return runState().engineTimer->getRealTime();
    return runState().getTimeMs();
}

void makeInactive(FloatTween& tween)
{
    tween.value = tween.from = tween.to = tween.previous = 0.f;
    tween.elapsed = tween.delay = tween.delayElapsed = 0.f;
    tween.ease = 0;
    tween.duration = -1.f;
}

void startTween(FloatTween& tween, f32 duration, s32 ease)
{
    tween.value = tween.from = 0.f;
    tween.to = 1.f;
    tween.duration = duration;
    tween.elapsed = tween.delay = tween.delayElapsed = 0.f;
    tween.ease = ease;
}

// The run has reached its end (or has no run at all).
bool hasTweenFinished(const FloatTween& tween)
{
    return tween.delay == 0.f && (tween.value == tween.to || tween.elapsed == tween.duration);
}

// What the voice is attached to: the character that speaks it, else the scene object it sits under.
SceneObject* soundOwner(SoundObject* sound)
{
    if (!sound)
        return nullptr;
    if (VoiceSpeaker* speaker = sound->getSpeaker())
        if (SceneObject* object = speaker->getVoiceSpeakerObject())
            return object;
    scene::ISceneNode* parent = sound->getParent();
    auto* object = dynamic_cast<SceneObject*>(parent);
    return object && parent != sound->getSceneManager()->getRootSceneNode() ? object : nullptr;
}

// Every character of the level with that name, in list order.
template <typename Visit>
void forEachCharacterNamed(const c8* name, Visit visit)
{
    if (!name || !*name)
        return;
    LevelManager* levels = levelInfoManager();
    if (LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr) {
        for (SceneObject* object : registry->getKindList(LevelObjectRegistry::Characters))
            if (auto* character = dynamic_cast<CharacterObject*>(object))
                if (std::strcmp(character->getName(), name) == 0)
                    visit(character);
        return;
    }
    for (CharacterObject* character : CharacterObject::allCharacters())
        if (std::strcmp(character->getName(), name) == 0)
            visit(character);
}

// Calls visit with each blank-free, comma-separated name of the list.
template <typename Visit>
void forEachListedName(const core::stringc& list, Visit visit)
{
    const c8* text = list.c_str();
    c8 name[128];
    while (*text) {
        const c8* end = std::strchr(text, ',');
        const size_t length = end ? static_cast<size_t>(end - text) : std::strlen(text);
        if (length > 0 && length < sizeof(name)) {
            std::memcpy(name, text, length);
            name[length] = 0;
            visit(name);
        }
        text += length;
        if (*text == ',')
            ++text;
    }
}

void setGameplayBlocked(bool unblock)
{
    InputManager* input = InputManager::getInstance();
    if (!input || !input->isInitialised())
        return;
    const u32 count = input->getActionMapCount(0);
    for (u32 i = 0; i < count; ++i)
        if (InputActionMap* map = input->getActionMap(static_cast<s32>(i), 0))
            map->setGameplayActionsBlocked(unblock);
}

SColor scaledColour(SColor colour, f32 factor)
{
    return SColor(colour.getAlpha(), static_cast<u32>(colour.getRed() * factor),
                  static_cast<u32>(colour.getGreen() * factor), static_cast<u32>(colour.getBlue() * factor));
}

f32 clampShare(f32 share)
{
    share = std::clamp(share, 0.f, 1.f);
    return std::fabs(share - 1.f) < 0.000001f ? 1.f : share;
}

} // namespace

// ---- DialogueLine ----

DialogueLine::DialogueLine(GUIDialogue* owner) : m_owner(owner)
{
    lineTimer.finished.addHandler(Callback<>(this, &DialogueLine::onTimerEnd));
}

DialogueLine::~DialogueLine() = default;

void DialogueLine::begin(const SubtitleEntry& source, SoundObject* sound)
{
    SceneObject* owner = soundOwner(sound);
    speakerObject.set(owner);
    speakerResident.set(asBlorvin(owner));
    if (SaveManager* saves = playerSaves(); saves && !isUserLevel())
        saves->markDialogueLinePlayed(source.collection.c_str(), source.id, true);
    if (&source != &entry)
        entry = source;

    if (BlorvinObject* resident = asBlorvin(speakerResident.get())) {
        if (entry.hasEmotionStart)
            resident->setEmotionAnimName(entry.emotionStart.c_str());
        if (!entry.turnToCharacter.empty())
            forEachCharacterNamed(entry.turnToCharacter.c_str(),
                                  [resident](CharacterObject* character) { resident->setVoiceTarget(character); });
        if (!entry.lookAtCharacter.empty())
            forEachCharacterNamed(entry.lookAtCharacter.c_str(), [this, resident](CharacterObject* character) {
                BlorvinObject* other = asBlorvin(character);
                savedLookAt.set(other ? other->getLookAtTarget() : nullptr);
                resident->setLookAtTarget(character);
            });
    }

    f32 time = entry.duration;
    if (sound)
        time = std::max(time, sound->getEventLength());
    if (m_owner && m_owner->getDialogueTextMode() == 1 && !entry.unskippable && !entry.enableControls)
        time += 30.f;
    // A line of no length would never end and keep the controls held for good.
    if (!(time > 0.f))
        time = kShortestLineTime;
    startTween(lineTimer, time, FloatTween::EaseLinear);
}

void DialogueLine::clearRecord()
{
    entry.character = L"";
    entry.collection = "";
    entry.id = 0;
    entry.hasEmotionStart = entry.hasEmotionEnd = false;
    entry.duration = 1.0f;
    entry.indent = 0;
    entry.enableControls = entry.allowBack = entry.isBack = entry.freeLine = entry.focusTarget = false;
    entry.useTriggerForPosition = entry.isEat = entry.hiddenByDefault = entry.hidden = false;
    entry.unskippable = entry.isJump = false;
    // A cleared record leads nowhere: no next line and no trigger may come of it later.
    entry.nextIds.clear();
    entry.nextTriggerID = "";
    ++serial;
}

bool DialogueLine::isTimerRunning() const
{
    return lineTimer.delay != 0.f || (lineTimer.value != lineTimer.to && lineTimer.elapsed != lineTimer.duration);
}

void DialogueLine::onTimerEnd()
{
    if (m_owner)
        m_owner->onLineTimerEnd(this);
}

// ---- GUIDialogue: construction ----

GUIDialogue::GUIDialogue(gui::IGUIEnvironment* environment, gui::IGUIElement* parent)
    : GUIScreen(environment, parent, nullptr, -1, recti(0, 0, runState().screenWidth, runState().screenHeight)),
      m_mainLine(this)
{
    Type = guiElementType(GUI_TYPE_HUD);
    setName("Dialogue");
    setSubElement(true);
    setPointerInteractive(false);
    instance = this;
    makeInactive(m_controlsTimer);
    makeInactive(m_revealTween);
    m_controlsTimer.finished.addHandler(Callback<>(this, &GUIDialogue::onControlsTimerEnd));
    createLayout();
    Settings* settings = Settings::getInstance();
    setDialogueTextMode(settings ? settings->getInt("Game_DialogueText") : 0);
    loadSubtitleCollection(kSubtitleFileList);
    if (!isGameBlocked())
        GUIScreen::OnPostRender(runState().getTimeMs());
    if (ScreenManager* manager = ScreenManager::getInstance())
        manager->screenClosedEvent.addHandler(Callback<GUIScreen*>(this, &GUIDialogue::onScreenPopped),
                                              &m_handlerLinks);
}

GUIDialogue::~GUIDialogue()
{
    // A rebuild or the shutdown must not leave the player's controls held.
    unblockControls();
    releaseChoiceSound();
    if (DialogBox* box = liveChoiceBox())
        if (ScreenManager* manager = ScreenManager::getInstance())
            manager->popScreen(box, true);
    m_choiceBox = nullptr;
    m_retiredLines.clear();
    m_backgroundLines.clear();
    subtitleTable().clear();
    if (instance == this)
        instance = nullptr;
}

void GUIDialogue::createLayout()
{
    gui::IGUIEnvironment* env = Environment;
    const bool drawing = env->getVideoDriver() && env->getVideoDriver()->getDriverType() != video::EDT_NULL;
    m_panelRect = recti(0, 0, scaleToScreen(970), scaleToScreen(210));

    m_subtitlePanel = new GUIImage(env, this, -1, m_panelRect);
    m_subtitlePanel->drop();
    m_subtitlePanel->setName("SubtitlePanel");
    m_subtitlePanel->setSubElement(true);
    m_subtitlePanel->setPointerInteractive(false);
    m_subtitlePanel->setVisible(false);

    m_innerPanel = new GUIImage(env, m_subtitlePanel, -1, m_panelRect);
    m_innerPanel->drop();
    m_innerPanel->setSubElement(true);
    m_innerPanel->setPointerInteractive(false);

    m_subtitleText = new GUIFreeTypeText(L"", false, env, m_innerPanel, -1, m_panelRect);
    m_subtitleText->drop();
    m_subtitleText->setSubElement(true);
    m_subtitleText->setPointerInteractive(false);
    m_subtitleText->setColor(SColor(0xffffffff));
    m_subtitleText->setWordWrap(true);
    m_subtitleText->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    m_subtitleText->setBackgroundColor(SColor(0xff000000));
    m_subtitleText->setDrawBackground(m_subtitleBackground);

    for (GUIFreeTypeText*& row : m_rowTexts) {
        row = new GUIFreeTypeText(L"", false, env, m_innerPanel, -1, m_panelRect);
        row->drop();
        row->setSubElement(true);
        row->setPointerInteractive(false);
        row->setColor(SColor(0xffffffff));
        row->setWordWrap(false);
        row->setBackgroundColor(SColor(0xff2887aa));
        row->setDrawBackground(false);
        if (drawing)
            row->setTexturePath(kHighlightPath);
        row->setNineSlice(core::vector2df(kHighlightRatioX, kHighlightRatioY), 0);
        row->setVisible(false);
    }

    m_speakerNameText = new GUIFreeTypeText(L"", false, env, m_innerPanel, -1, m_panelRect);
    m_speakerNameText->drop();
    m_speakerNameText->setSubElement(true);
    m_speakerNameText->setPointerInteractive(false);
    // It stands above the text rectangle, outside the panel that holds it.
    m_speakerNameText->setNotClipped(true);
    m_speakerNameText->setColor(SColor(0xffffffff));
    m_speakerNameText->setWordWrap(true);
    m_speakerNameText->setTextAlignment(gui::EGUIA_UPPERLEFT, gui::EGUIA_LOWERRIGHT);
    m_speakerNameText->setOutlineThickness(2);

    applyFonts();
}

void GUIDialogue::applyFonts()
{
    if (gui::IGUIFont* subtitle = getNamedFont("Subtitle")) {
        if (m_subtitleText)
            m_subtitleText->setOverrideFont(subtitle);
        for (GUIFreeTypeText* row : m_rowTexts)
            if (row)
                row->setOverrideFont(subtitle);
    }
    if (gui::IGUIFont* name = getNamedFont("CharacterMedium"))
        if (m_speakerNameText)
            m_speakerNameText->setOverrideFont(name);
}

bool GUIDialogue::loadSubtitleCollection(const c8* listPath)
{
    applyFonts();
    return subtitleTable().loadSubtitleCollection(listPath);
}

// ---- starting a line ----

void GUIDialogue::startLine(s32 id, SoundObject* sound, bool inHearing)
{
    if (LevelManager* levels = levelInfoManager(); levels && levels->isLevelChangePending())
        return;
    for (const std::unique_ptr<SubtitleEntry>& candidate : subtitleTable().getEntries()) {
        SubtitleEntry& entry = *candidate;
        if (entry.id != id || entry.character.empty() || !isSubtitleForSpeaker(entry, sound))
            continue;
        updateHiddenState(entry);
        if (entry.hidden)
            continue;
        playLine(entry, sound, inHearing);
        return;
    }
    if (m_subtitlePanel)
        m_subtitlePanel->setVisible(false);
}

void GUIDialogue::playLine(SubtitleEntry& entry, SoundObject* sound, bool inHearing)
{
    m_lineStartTime = deviceTimeMs();
    const bool choice = entry.isChoiceLine();
    DialogueLine* line = &m_mainLine;
    if (entry.enableControls && !choice && (!inHearing || liveChoiceBox())) {
        m_backgroundLines.push_back(std::make_unique<DialogueLine>(this));
        line = m_backgroundLines.back().get();
    }
    ++line->serial;
    line->voiceSound.set(sound);
    line->setSpeaker(sound, entry);
    line->panelReleased = line != &m_mainLine;

    if (!entry.setQuestRequirement.empty() && !isUserLevel()) {
        PlayerServices& player = playerServices();
        if (QuestManager* quests = player.getQuestManager ? player.getQuestManager() : nullptr) {
            QuestChangeRequest request;
            request.state = QS_ConditionMet;
            request.questIndex = -1;
            request.partName = entry.setQuestRequirement;
            request.partIndex = -1;
            quests->setQuestPartState(request);
        }
    }
    for (s32 hideId : entry.hideBeforeShow)
        if (hideId != 0)
            if (SubtitleEntry* other = findSubtitle(entry.collection.c_str(), hideId))
                other->hidden = true;
    if (!entry.clearRead.empty() && !isUserLevel())
        if (SaveManager* saves = playerSaves())
            for (s32 readId : entry.clearRead)
                saves->markDialogueLinePlayed(entry.collection.c_str(), readId, false);

    if (choice) {
        if (!entry.enableControls) {
            blockControls();
            makeInactive(m_controlsTimer);
        } else {
            unblockControls();
        }
        showChoices(entry, sound);
        return;
    }
    if (entry.isJump) {
        followJump(entry);
        return;
    }
    if (line == &m_mainLine) {
        setControlsEnabled(entry.enableControls);
        showLine(entry, sound);
    }
    line->begin(entry, sound);
}

void GUIDialogue::setControlsEnabled(bool enable)
{
    if (enable) {
        unblockControls();
        return;
    }
    blockControls();
    makeInactive(m_controlsTimer);
}

void GUIDialogue::blockControls()
{
    if (m_controlsBlocked)
        return;
    m_controlsBlocked = true;
    setGameplayBlocked(false);
}

void GUIDialogue::unblockControls()
{
    if (!m_controlsBlocked)
        return;
    m_controlsBlocked = false;
    setGameplayBlocked(true);
}

void GUIDialogue::showLine(const SubtitleEntry& entry, SoundObject* sound)
{
    m_subtitleText->setWordWrap(true);
    m_subtitleText->setRevealCount(0);
    m_subtitleText->setText(entry.text.c_str());

    m_speakerNameText->setUpperCase(true);
    if (!entry.speakerText.empty()) {
        m_speakerNameText->setText(entry.speakerText.c_str());
    } else {
        core::stringw key = L"$";
        key += entry.character;
        LanguageManager* language = LanguageManager::getInstance();
        const core::stringw* name = language ? &language->getLocalizedText(key.c_str()) : nullptr;
        m_speakerNameText->setText(name && !name->empty() ? name->c_str() : entry.character.c_str());
    }

    m_subtitlePanel->setVisible(true);
    const recti textRect = m_panelRect + core::position2di(1, 1);
    m_subtitleText->setRelativePosition(textRect);
    const s32 lift = textRect.getHeight() + scaleToScreen(15);
    m_speakerNameText->setRelativePosition(recti(textRect.UpperLeftCorner.X, textRect.UpperLeftCorner.Y - lift,
                                                 textRect.LowerRightCorner.X, textRect.LowerRightCorner.Y - lift));
    m_speakerNameText->setShadowOffset(0, scaleToScreen(6));
    m_speakerNameText->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_LOWERRIGHT);
    m_subtitleText->setVisible(false);
    m_revealLength = static_cast<s32>(entry.text.size());

    // The rows: the text cut at line feeds, empty rows dropped, each row's first carriage return out.
    m_rows.clear();
    const wchar_t* text = entry.text.c_str();
    while (*text) {
        const wchar_t* end = std::wcschr(text, L'\n');
        const u32 length = end ? static_cast<u32>(end - text) : static_cast<u32>(std::wcslen(text));
        if (length > 0) {
            core::stringw row(text, length);
            const s32 cr = row.findFirst(L'\r');
            if (cr >= 0)
                row.erase(static_cast<u32>(cr));
            if (!row.empty())
                m_rows.push_back(row);
        }
        text += length;
        if (*text == L'\n')
            ++text;
    }

    u32 colourValue = entry.colour;
    if (colourValue == SubtitleEntry::kGrey && sound) {
        DefinitionCache* definitions = subtitleServices().definitions;
        Definition* colours = definitions ? definitions->get(GUIFreeTypeText::kColorsPath) : nullptr;
        const c8* track = sound->getVoiceoverTrack();
        if (colours && colours->attributes && *track && colours->attributes->existsAttribute(track)) {
            const video::SColorf c = colours->attributes->getAttributeAsColorf(track);
            auto channel = [](f32 x) { return static_cast<u32>(std::clamp(std::floor(x * 255.f + 0.5f), 0.f, 255.f)); };
            colourValue = SColor(channel(c.a), channel(c.r), channel(c.g), channel(c.b)).color;
            // The table's own entry keeps it for the next time the line shows.
            for (const std::unique_ptr<SubtitleEntry>& stored : subtitleTable().getEntries())
                if (stored.get() == &entry) {
                    stored->colour = colourValue;
                    break;
                }
        }
    }
    const SColor colour(colourValue);
    m_speakerNameText->setColor(colour);
    m_speakerNameText->setOutlineColour(scaledColour(colour, 0.75f));

    for (GUIFreeTypeText* row : m_rowTexts) {
        row->setText(L"");
        row->setVisible(false);
        row->setBackgroundColor(colour);
    }

    const bool compact = !entry.enableControls || (hudServices().isChangingLevel && hudServices().isChangingLevel());
    const s32 h = m_panelRect.getHeight();
    const s32 unit = static_cast<s32>(static_cast<f32>(h) / 4.3f);
    const s32 gap = h / 12;
    const u32 brightest = std::max({colour.getRed(), colour.getGreen(), colour.getBlue()});
    const SColor outline = brightest == 0 ? colour : scaledColour(colour, 90.f / static_cast<f32>(brightest));
    const SColor rowColour(colour.getAlpha(), colour.getRed() / 2, colour.getGreen() / 2, colour.getBlue() / 2);
    for (u32 i = 0; i < 3 && i < m_rows.size(); ++i) {
        GUIFreeTypeText* row = m_rowTexts[i];
        row->setVisible(true);
        row->setText(m_rows[i].c_str());
        row->setRevealCount(0);
        const s32 top =
            static_cast<s32>(i) * (gap + (compact ? unit - unit / 4 : unit / 2)) + textRect.UpperLeftCorner.Y;
        row->setRelativePosition(recti(textRect.UpperLeftCorner.X, top, textRect.LowerRightCorner.X, top + unit));
        row->setWidth(row->getTextWidth() + scaleToScreen(50), 2);
        SColor background = colour;
        if (compact) {
            background.setAlpha(255);
            row->setShadowOffset(scaleToScreen(2), scaleToScreen(2));
            row->setOutlineThickness(0);
            row->setOutlineColour(SColor(0xff000000));
        } else {
            background.setAlpha(0);
            row->setShadowOffset(0, 0);
            row->setOutlineThickness(scaleToScreen(3));
            row->setOutlineColour(outline);
        }
        row->setBackgroundColor(background);
        row->setColor(rowColour);
        row->setNineSlice(core::vector2df(kHighlightRatioX, kHighlightRatioY), 0);
    }

    f32 time = entry.duration;
    if (sound)
        time = std::max(time, sound->getEventLength());
    // As the line's own time: a line of no length still shows its text.
    if (!(time > 0.f))
        time = kShortestLineTime;
    time = m_dialogueTextMode == 1 ? 0.3f : time * 0.333f;
    startTween(m_revealTween, time, FloatTween::EaseLinear);
}

// ---- frames ----

void GUIDialogue::update()
{
    GUIScreen::update();
    if (isGameBlocked())
        return;
    updateCameraFocus();
    const f32 dt = std::clamp(runState().getDeltaTime(), 0.f, 0.2f);

    ++m_walkDepth;
    m_mainLine.lineTimer.update(dt);
    for (size_t i = 0; i < m_backgroundLines.size();) {
        DialogueLine* line = m_backgroundLines[i].get();
        line->lineTimer.update(dt);
        if (i >= m_backgroundLines.size() || m_backgroundLines[i].get() != line)
            continue; // the list was emptied under us (its lines wait in the retired list)
        if (hasTweenFinished(line->lineTimer))
            m_backgroundLines.erase(m_backgroundLines.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    m_revealTween.update(dt);
    m_controlsTimer.update(dt);
    handleSkipInput();
    --m_walkDepth;
    if (m_walkDepth == 0)
        m_retiredLines.clear();
}

void GUIDialogue::handleSkipInput()
{
    InputManager* input = InputManager::getInstance();
    if (!input || !input->isInitialised())
        return;
    bool pressed = input->isMenuNavigationPressed(kConfirmCode);
    if (!pressed)
        if (MouseDevice* mouse = input->getMouse())
            pressed = mouse->wasLeftButtonPressed();
    if (!pressed)
        if (TouchDevice* touch = input->getTouch())
            if (TouchPoint* point = touch->getActiveTouch())
                pressed = point->active && point->startTime > m_lineStartTime;
    if (!pressed || !m_controlsBlocked || m_mainLine.entry.unskippable)
        return;
    m_lineStartTime = deviceTimeMs();
    FloatTween& timer = m_mainLine.lineTimer;
    if (timer.elapsed > 0.3f && !hasTweenFinished(m_revealTween)) {
        m_revealTween.update(m_revealTween.duration);
        return;
    }
    const f32 shortest = m_dialogueTextMode == 1 ? 0.5f : 0.3f;
    if (timer.elapsed > shortest && m_mainLine.isTimerRunning()) {
        timer.update(timer.duration);
        skipVoiceLines();
    }
}

void GUIDialogue::OnPostRender(u32 timeMs)
{
    if (!isGameBlocked())
        GUIScreen::OnPostRender(timeMs);
}

void GUIDialogue::draw()
{
    if (!m_subtitlesEnabled)
        return;
    layoutPanel();
    ScreenManager* manager = ScreenManager::getInstance();
    if (!IsVisible || (manager && manager->isPauseScreenVisible()))
        return;
    for (gui::IGUIElement* child : Children)
        child->draw();
}

void GUIDialogue::layoutPanel()
{
    ScreenManager* manager = ScreenManager::getInstance();
    if (manager && manager->isScopeScreenVisible())
        centerPanelHigh();
    else
        centerPanelLow();

    const f32 v = m_revealTween.value;
    m_subtitleText->setRevealCount(static_cast<s32>(static_cast<f32>(m_revealLength) * v));
    const u32 rows = std::min<u32>(3, static_cast<u32>(m_rows.size()));
    if (rows == 0)
        return;
    if (rows == 1) {
        m_rowTexts[0]->setRevealCount(static_cast<s32>(static_cast<f32>(m_rows[0].size()) * v));
        return;
    }
    f32 total = 0.f;
    for (u32 i = 0; i < rows; ++i)
        total += static_cast<f32>(m_rows[i].size());
    f32 before = 0.f;
    for (u32 i = 0; i < rows; ++i) {
        const f32 length = static_cast<f32>(m_rows[i].size());
        const f32 share = length / total;
        const f32 shown = share > 0.f ? clampShare((v - before) / share) : 1.f;
        m_rowTexts[i]->setRevealCount(static_cast<s32>(length * shown));
        before += share;
    }
}

void GUIDialogue::centerPanelLow()
{
    const s32 w = m_panelRect.getWidth();
    const s32 h = m_panelRect.getHeight();
    const s32 left = (getReferenceWidth() - w) / 2;
    const s32 bottom = getReferenceHeight() - scaleToScreen(80);
    m_subtitlePanel->setRelativePosition(recti(left, bottom - h, left + w, bottom));
}

void GUIDialogue::centerPanelHigh()
{
    const s32 w = m_panelRect.getWidth();
    const s32 h = m_panelRect.getHeight();
    const s32 left = (getReferenceWidth() - w) / 2;
    const s32 top = scaleToScreen(180);
    m_subtitlePanel->setRelativePosition(recti(left, top, left + w, top + h));
}

// ---- line ends ----

void GUIDialogue::onLineTimerEnd(DialogueLine* line)
{
    const SubtitleEntry* next = nullptr;
    if (!line->entry.nextIds.empty()) {
        next = findSubtitle(line->entry.collection.c_str(), line->entry.nextIds[0]);
        if (next && next->character == line->entry.character)
            next = nullptr;
    }

    if (BlorvinObject* resident = asBlorvin(line->speakerResident.get())) {
        if (!next || line->entry.hasEmotionStart || line->entry.hasEmotionEnd)
            resident->setEmotionAnimName(line->entry.hasEmotionEnd ? line->entry.emotionEnd.c_str() : "");
        if (!line->entry.lookAtCharacter.empty()) {
            resident->setLookAtTarget(line->savedLookAt.get());
            line->savedLookAt.reset();
        }
    }
    forEachListedName(line->entry.faceSpeaker, [](const c8* name) {
        forEachCharacterNamed(name, [](CharacterObject* character) { character->setVoiceTarget(nullptr); });
    });

    // The trigger may start the next line on this very record, end the talk or clear the
    // background lines: what follows acts only while the record still holds the ended line.
    const u32 serial = line->serial;
    std::unique_ptr<SubtitleEntry> ended;
    if (!line->entry.nextTriggerID.empty()) {
        scene::ISceneNode* context = line->speakerResident.get();
        if (!context)
            context = line->voiceSound.get();
        if (context) {
            ended = std::make_unique<SubtitleEntry>(line->entry);
            ObjectReference reference(ended->nextTriggerID);
            SceneObject* found = resolveObjectReferenceQuiet(context, reference, SOT_TRIGGER);
            if (auto* trigger = dynamic_cast<TriggerObject*>(found))
                trigger->runTrigger();
        }
    }
    if (line->serial != serial) {
        if (ended)
            applyAfterSelection(*ended);
        return;
    }

    auto hide = [this, line] {
        if (line->panelReleased)
            return;
        m_subtitlePanel->setVisible(false);
        line->panelReleased = true;
    };
    auto* voice = dynamic_cast<SoundObject*>(line->voiceSound.get());
    const bool slowNext = next && line->entry.nextDialogueDelay > 0.3f;
    if (voice && voice->getLinkedSoundObject()) {
        if (!next || slowNext)
            hide();
    } else if (next) {
        if (slowNext)
            hide();
    } else if (liveChoiceBox()) {
        hide();
    } else {
        if (!line->panelReleased) {
            startTween(m_controlsTimer, 0.5f, 0);
            line->voiceSound.reset();
        }
        hide();
    }

    applyAfterSelection(line->entry);
    if (line->serial == serial)
        line->clearRecord();
}

void GUIDialogue::onControlsTimerEnd()
{
    unblockControls();
    m_focusAllowed = true;
}

// ---- ending and clearing ----

void GUIDialogue::endLine()
{
    if (m_subtitlePanel)
        m_subtitlePanel->setVisible(false);
    if (DialogBox* box = liveChoiceBox()) {
        m_choiceBox = nullptr;
        if (ScreenManager* manager = ScreenManager::getInstance())
            manager->popScreen(box, true);
    }
    m_choiceBox = nullptr;
    unblockControls();
    releaseChoiceSound();
    // The line's timer stops with it: an end handler running later would act on a cleared
    // record (and on residents a level change may have deleted).
    makeInactive(m_mainLine.lineTimer);
    m_mainLine.clearRecord();
}

void GUIDialogue::closeAll()
{
    clearBackgroundLines();
    endLine();
}

void GUIDialogue::clearBackgroundLines()
{
    for (std::unique_ptr<DialogueLine>& line : m_backgroundLines) {
        makeInactive(line->lineTimer);
        ++line->serial;
        // A line whose own end is running (or any line while the frame walks the list) is
        // freed once the walk is over.
        if (m_walkDepth > 0)
            m_retiredLines.push_back(std::move(line));
    }
    m_backgroundLines.clear();
}

void GUIDialogue::closeChoiceBox()
{
    if (DialogBox* box = liveChoiceBox()) {
        m_choiceBox = nullptr;
        if (ScreenManager* manager = ScreenManager::getInstance())
            manager->popScreen(box, true);
    }
    m_choiceBox = nullptr;
}

void GUIDialogue::onLevelUnloaded()
{
    m_choiceBox = nullptr;
    m_choiceResident.reset();
    releaseChoiceSound();
}

void GUIDialogue::releaseChoiceSound()
{
    if (auto* sound = dynamic_cast<SoundObject*>(m_choiceSound.get())) {
        sound->setChoiceHold(false);
        sound->setEnabled(false);
    }
    m_choiceSound.reset();
}

void GUIDialogue::onScreenPopped(GUIScreen* screen)
{
    if (screen && static_cast<GUIScreen*>(m_choiceBox) == screen)
        m_choiceBox = nullptr;
}

DialogBox* GUIDialogue::liveChoiceBox()
{
    if (!m_choiceBox)
        return nullptr;
    // Compared by address only: a box the manager has deleted is never touched.
    ScreenManager* manager = ScreenManager::getInstance();
    if (!manager)
        return nullptr;
    const GUIScreen* box = m_choiceBox;
    for (int layer = 0; layer < ScreenManager::kLayerCount; ++layer) {
        const std::vector<GUIScreen*>& stack = manager->getStack(layer);
        if (std::find(stack.begin(), stack.end(), box) != stack.end())
            return m_choiceBox;
    }
    if (manager->isDeferredDelete(box))
        return m_choiceBox;
    m_choiceBox = nullptr;
    return nullptr;
}

// ---- settings ----

void GUIDialogue::setDialogueTextMode(s32 mode)
{
    m_dialogueTextMode = mode;
    if (!m_innerPanel)
        return;
    const s32 far = std::max({getReferenceWidth(), getReferenceHeight(), 10000});
    const core::position2di at = mode == 2 ? core::position2di(far, far) : core::position2di(0, 0);
    m_innerPanel->setRelativePosition(recti(at, m_panelRect.getSize()));
}

void GUIDialogue::setSubtitlesEnabled(bool enabled) { m_subtitlesEnabled = enabled; }

void GUIDialogue::setSubtitleStyle(bool background)
{
    m_subtitleBackground = background;
    if (m_subtitleText)
        m_subtitleText->setDrawBackground(background);
}

// ---- queries ----

bool GUIDialogue::isBusy() const { return m_mainLine.entry.id > 0 || m_controlsBlocked; }
s32 GUIDialogue::getCurrentLineId() const { return m_mainLine.entry.id; }
const c8* GUIDialogue::getCurrentCollection() const { return m_mainLine.entry.collection.c_str(); }

bool GUIDialogue::isLineActive(const c8* collection, s32 id) const
{
    if (!collection)
        return false;
    if (m_mainLine.entry.id == id && m_mainLine.entry.collection == collection)
        return true;
    for (const std::unique_ptr<DialogueLine>& line : m_backgroundLines)
        if (line->entry.id == id && line->entry.collection == collection)
            return true;
    return false;
}

bool GUIDialogue::isSpeakerPanelVisible() const
{
    if (m_subtitlePanel && m_subtitlePanel->isVisible())
        return true;
    DialogBox* box = const_cast<GUIDialogue*>(this)->liveChoiceBox();
    return box && box->isVisible();
}

scene::ISceneNode* GUIDialogue::getSpeakerCharacter() const { return m_choiceResident.get(); }
void GUIDialogue::clearSpeakerObject() { releaseChoiceSound(); }

bool GUIDialogue::getVoicePosition(core::vector3df& position) const
{
    position = m_voicePosition;
    return m_hasVoicePosition;
}
