#include "hud/dialogue/GUIDialogue.h"

#include "gui/GUIElementTypes.h"
#include "gui/ScreenManager.h"

using namespace irr;

// Skeleton: the screen's lines, panel and controls are filled in next.

GUIDialogue* GUIDialogue::instance = nullptr;

DialogueLine::DialogueLine(GUIDialogue* owner) : m_owner(owner)
{
    lineTimer.finished.addHandler(Callback<>(this, &DialogueLine::onTimerEnd));
}

DialogueLine::~DialogueLine() = default;

void DialogueLine::begin(const SubtitleEntry& source, SoundObject*) { entry = source; }

void DialogueLine::clearRecord()
{
    entry.character = L"";
    entry.collection = "";
    entry.id = 0;
    entry.duration = 1.0f;
}

bool DialogueLine::isTimerRunning() const { return false; }

void DialogueLine::onTimerEnd()
{
    if (m_owner)
        m_owner->onLineTimerEnd(this);
}

GUIDialogue::GUIDialogue(gui::IGUIEnvironment* environment, gui::IGUIElement* parent)
    : GUIScreen(environment, parent, nullptr, -1, core::recti(0, 0, 0, 0)), m_mainLine(this)
{
    instance = this;
}

GUIDialogue::~GUIDialogue()
{
    if (instance == this)
        instance = nullptr;
}

void GUIDialogue::draw() {}
void GUIDialogue::OnPostRender(u32 timeMs) { GUIScreen::OnPostRender(timeMs); }
void GUIDialogue::update() {}
void GUIDialogue::startLine(s32, SoundObject*, bool) {}
void GUIDialogue::endLine() {}
void GUIDialogue::closeAll() {}
void GUIDialogue::closeChoiceBox() {}
void GUIDialogue::onLevelUnloaded() {}
bool GUIDialogue::loadSubtitleCollection(const c8* listPath) { return subtitleTable().loadSubtitleCollection(listPath); }
bool GUIDialogue::isBusy() const { return m_mainLine.entry.id > 0 || m_controlsBlocked; }
s32 GUIDialogue::getCurrentLineId() const { return m_mainLine.entry.id; }
const c8* GUIDialogue::getCurrentCollection() const { return m_mainLine.entry.collection.c_str(); }
bool GUIDialogue::isLineActive(const c8*, s32) const { return false; }
bool GUIDialogue::isSpeakerPanelVisible() const { return false; }
scene::ISceneNode* GUIDialogue::getSpeakerCharacter() const { return nullptr; }
void GUIDialogue::clearSpeakerObject() { m_choiceSound.reset(); }
bool GUIDialogue::getVoicePosition(core::vector3df& position) const
{
    position = m_voicePosition;
    return m_hasVoicePosition;
}
void GUIDialogue::setSubtitlesEnabled(bool enabled) { m_subtitlesEnabled = enabled; }
void GUIDialogue::setSubtitleStyle(bool background) { m_subtitleBackground = background; }
void GUIDialogue::setDialogueTextMode(s32 mode) { m_dialogueTextMode = mode; }
void GUIDialogue::setControlsEnabled(bool) {}
void GUIDialogue::showLine(const SubtitleEntry&, SoundObject*) {}
void GUIDialogue::onLineTimerEnd(DialogueLine*) {}
void GUIDialogue::onControlsTimerEnd() {}
void GUIDialogue::clearBackgroundLines() { m_backgroundLines.clear(); }
void GUIDialogue::onScreenPopped(GUIScreen* screen)
{
    if (reinterpret_cast<GUIScreen*>(m_choiceBox) == screen)
        m_choiceBox = nullptr;
}
void GUIDialogue::layoutPanel() {}
void GUIDialogue::centerPanelLow() {}
void GUIDialogue::centerPanelHigh() {}
void GUIDialogue::applyFonts() {}
void GUIDialogue::createLayout() {}
void GUIDialogue::blockControls() { m_controlsBlocked = true; }
void GUIDialogue::unblockControls() { m_controlsBlocked = false; }
