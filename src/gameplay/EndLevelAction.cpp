#include "gameplay/EndLevelAction.h"

#include "core/RunState.h"
#include "core/Settings.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "gameplay/PlayerObject.h"
#include "levels/LevelEvent.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "levels/LoadingTransition.h"
#include "levels/SaveManager.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/UserLevelPaths.h"
#include "triggers/AttributeReading.h"
#include "triggers/TriggerObject.h"
#include "triggers/ValueActions.h"

#include <IAttributes.h>

#include <cmath>

using namespace irr;

const c8* const endLevelTransitionLiterals[] = {
    "None",         "Fade",    "Loading",       "CircleWipe",   "CircleWipeInvert", "DirectionalWipe",  "SwirlWipe",
    "GradientMask", "Feeding", "CameraBurning", "CameraFrozen", "CameraWet",        "CameraUnderwater", "CameraSick",
    "CameraSticky", nullptr};

namespace {

constexpr s32 kLoadingTransition = 2;
// The launch mode of a level chosen in the level select, which is not the save's story.
constexpr int kSelectedLevelLaunchMode = 2;

bool isUserLevel(const LevelManager* levels) { return levels && levels->isUserLevel(); }

// An "irr" extension after the last '.', in any case.
bool hasLevelExtension(const core::stringc& path)
{
    const s32 dot = path.findLast('.');
    if (dot < 0)
        return false;
    return equalsIgnoringAsciiCase(path.c_str() + dot + 1, "irr");
}

} // namespace

EndLevelAction::EndLevelAction(SceneObject* owner) : Action(owner)
{
    m_typeIndex = AT_END_LEVEL;
    if (!runState().runtimeActive)
        return;
    if (PlayerObject* player = runState().getPlayer(0)) {
        player->addEndLevelAction(this);
        m_registeredWithPlayer = true;
    }
}

EndLevelAction::~EndLevelAction()
{
    // The player keeps the action by pointer for its exit prompt.
    if (m_registeredWithPlayer)
        if (PlayerObject* player = runState().getPlayer(0))
            player->removeEndLevelAction(this);
}

core::stringc EndLevelAction::ownerLabel() const
{
    SceneObject* owner = getOwner();
    return owner ? getSceneNodeLabel(owner, false) : core::stringc("End Level");
}

SceneObject* EndLevelAction::getTitleTrigger() const
{
    SceneObject* owner = getOwner();
    if (!m_titleTriggerOverride.isSet())
        return getTrigger();
    if (!owner)
        return nullptr;
    // Asked every frame by the player's prompt: through the reference's cache, and quietly.
    return resolveObjectReferenceQuiet(owner, m_titleTriggerOverride, SOT_TRIGGER);
}

f32 EndLevelAction::getOutLength() const { return m_transitionType == kLoadingTransition ? 0.5f : 1.0f; }

f32 EndLevelAction::getInLength() const { return m_transitionLength == 0.f ? getOutLength() : m_transitionLength; }

bool EndLevelAction::nextLevelExists() const
{
    return !m_nextLevelRefused && hasLevelExtension(m_nextLevelNarrow) && fileExists(m_nextLevelNarrow);
}

void EndLevelAction::execute(TriggerEventInfo& /*event*/)
{
    logExecution("End Level", nullptr);
    logConcat("Ending Level, transitioning to: ", m_nextLevelNarrow.c_str(), ELL_INFORMATION);

    LevelManager* levels = levelInfoManager();
    // A level ends once. An exit met again while the change it queued is still ahead (a player
    // jostled in and out of the exit's edge by a swinging gate, say) would queue the whole
    // change a second time behind the first: the loading screen refuses a second change only
    // while a load is the last queued event, and the closing transition follows it. The next
    // level would then be loaded again under a player who has already walked into it.
    if (levels && (levels->isChangingLevel() || levels->hasQueuedLevelEvent(LevelEventType::ShowThanksScreen))) {
        logConcat("End Level: the level is already ending; nothing more for ", ownerLabel().c_str(), ELL_INFORMATION);
        return;
    }
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    const bool userLevel = isUserLevel(levels);
    if (saves) {
        saves->setSavingEnabled(false);
        // A user-made level leaves the slot's resume point as it was (Continue keeps its place).
        if (levels->getLaunchMode() == kSelectedLevelLaunchMode && !userLevel)
            saves->setAutoSaveExists(false);
    }
    // A user-made level adds no play time to the save.
    if (levels && !userLevel)
        levels->reportLevelEnd();

    LoadingTransition transition;
    transition.intro = true;
    transition.type = m_transitionType;
    transition.fadeInTime = getInLength();
    transition.fadeOutTime = getOutLength();
    transition.holdTime = m_holdLength;
    transition.overlay = 0;
    transition.setTextureName(0, m_transitionTexturePath.c_str());

    LoadingScreen* loading = levels ? levels->getLoadingScreen() : nullptr;
    Platform* platform = Platform::getInstance();
    if (demoModeEnabled) {
        if (levels && equalsIgnoringAsciiCase(levels->getLevelPath().c_str(), kDemoControlsLevel)) {
            // The level the demo's selection chose to follow the controls course; without one
            // (or with one outside Content/) the demo returns to the main menu.
            const core::stringc next = levels->getNextLevelPath();
            if (loading && !next.empty() && isAllowedContentPath(next.c_str(), "the demo's level selection", "level"))
                loading->queueLevelChange(nullptr, next.c_str(), false, true);
            else {
                levels->queueTransition(transition);
                levels->queueReturnToMainMenu();
            }
        } else if (levels) {
            levels->queueTransition(transition);
            levels->queueShowThanksScreen();
        }
    } else {
        if (levels && m_saveLevelLength)
            levels->stopPlayTime();
        // A user-made level and a refused path leave the save's resume point alone.
        if (saves && !userLevel && !m_nextLevelRefused && m_nextLevel.size() >= 2) {
            if (!m_setSaveLevelPath)
                saves->setAutoSavePath(m_nextLevelNarrow.c_str());
            else if (!m_saveLevelPath.empty() && !m_saveLevelPathRefused)
                saves->setAutoSavePath(core::stringc(m_saveLevelPath.c_str()).c_str());
            saves->setAutoSaveExists(false);
        }
        if (nextLevelExists()) {
            if (platform)
                platform->onEndLevelTransition();
            if (loading)
                loading->queueLevelChange(&transition, m_nextLevelNarrow.c_str(), false, true);
        } else if (levels) {
            if (m_nextLevelRefused)
                logFormat("Warning: \"%s\": End Level's \"NextLevel\" \"%s\" was refused; returning to the main menu.",
                          ownerLabel().c_str(), m_nextLevelNarrow.c_str());
            levels->queueTransition(transition);
            levels->queueReturnToMainMenu();
        }
    }

    if (platform)
        platform->onLevelEnded();
    if (saves) {
        saves->setSavingAllowed(true);
        saves->enableAndSave();
    }
}

void EndLevelAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    const bool editor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    addPathText(out, "NextLevel", m_nextLevelNarrow.c_str());
    out->addEnum("TransitionType", m_transitionType, endLevelTransitionLiterals);
    addPathText(out, "TransitionTexturePath", m_transitionTexturePath.c_str());
    if (editor || m_transitionLength != 0.f)
        out->addFloat("TransitionLength", m_transitionLength);
    out->addFloat("HoldLength", m_holdLength);
    out->addBool("SaveLevelLength", m_saveLevelLength);
    out->addBool("SetSaveLevelPath", m_setSaveLevelPath);
    if (m_setSaveLevelPath)
        addPathText(out, "SaveLevelPath", core::stringc(m_saveLevelPath.c_str()).c_str());
    if (auto* set = dynamic_cast<AttributeSet*>(out))
        set->addIds("TitleTriggerOverrideID", m_titleTriggerOverride.getText());
    else
        out->addString("TitleTriggerOverrideID", m_titleTriggerOverride.getText());
}

void EndLevelAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("NextLevel")) {
        m_nextLevel = in->getAttributeAsStringW("NextLevel");
        m_nextLevelNarrow = core::stringc(m_nextLevel.c_str());
    }
    if (in->existsAttribute("TransitionType"))
        m_transitionType = readEnumAttribute(in, "TransitionType", endLevelTransitionLiterals, m_transitionType);
    if (in->existsAttribute("TransitionTexturePath"))
        m_transitionTexturePath = in->getAttributeAsString("TransitionTexturePath");
    if (m_transitionTexturePath.empty())
        m_transitionTexturePath = kDefaultTransitionTexture;
    readFiniteFloat(in, "TransitionLength", getOwner(), m_transitionLength);
    readFiniteFloat(in, "HoldLength", getOwner(), m_holdLength);
    if (in->existsAttribute("SaveLevelLength"))
        m_saveLevelLength = in->getAttributeAsBool("SaveLevelLength");
    if (in->existsAttribute("SetSaveLevelPath"))
        m_setSaveLevelPath = in->getAttributeAsBool("SetSaveLevelPath");
    if (in->existsAttribute("SaveLevelPath"))
        m_saveLevelPath = in->getAttributeAsStringW("SaveLevelPath");
    if (in->existsAttribute("TitleTriggerOverrideID"))
        m_titleTriggerOverride.parse(in->getAttributeAsString("TitleTriggerOverrideID").c_str());
    checkPaths();
}

void EndLevelAction::checkPaths()
{
    const core::stringc label = ownerLabel();
    // A user-made level's paths stay inside its own folder.
    m_nextLevelRefused = !isAllowedLevelPath(m_nextLevelNarrow.c_str(), label.c_str(), "NextLevel");
    const core::stringc savePath(m_saveLevelPath.c_str());
    m_saveLevelPathRefused = !isAllowedLevelPath(savePath.c_str(), label.c_str(), "SaveLevelPath");
    if (!isAllowedLevelPath(m_transitionTexturePath.c_str(), label.c_str(), "TransitionTexturePath"))
        m_transitionTexturePath = kDefaultTransitionTexture;
}

void registerEndLevelAction()
{
    registerActionType(AT_END_LEVEL, [](SceneObject* owner) -> Action* { return new EndLevelAction(owner); });
}
