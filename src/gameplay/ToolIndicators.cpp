// The tool's marks on the HUD: its slot in the row of tool slots, the sticker floating above
// it in the world, and a snap trap's escape countdown while it holds a creature.

#include "gameplay/ToolSystem.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TransformUtils.h"
#include "gameplay/PlayerObject.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "gui/TimerSticker.h"
#include "input/InputActionMap.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/NodeExtensions.h"
#include "scene/SceneObjectTypes.h"
#include "scene/VariableObject.h"
#include "sound/SoundManager.h"
#include "triggers/ClassVariables.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <algorithm>

using namespace irr;

namespace {

// World units between the tool's centre and the point its sticker hangs from. projectAbove() and
// the near/far test in updateIndicator() both add it, so the fade is measured at the point where
// the sticker is drawn.
constexpr f32 kIndicatorLift = 1.5f;
// The outline around the countdown's seconds, in pixels.
constexpr s32 kStickerTextOutline = 2;

// Writes out even when the point is off screen, so the return value decides whether the position
// may be used. The owner is dereferenced unchecked; callers test it for null first.
bool projectAbove(ClassObject* owner, const core::vector3df& center, core::position2di& out)
{
    s32 x = 0, y = 0;
    const bool onScreen =
        worldToScreen(owner->getSceneManager(), center + core::vector3df(0.f, kIndicatorLift, 0.f), x, y);
    out.X = x;
    out.Y = y;
    return onScreen;
}

// Stretches the whole texture over rect. One colour goes to all four corners, so its alpha fades
// the image evenly. A null texture draws nothing, which lets callers pass icons that were not
// loaded.
void drawTexture(video::IVideoDriver* driver, video::ITexture* texture, const core::recti& rect, video::SColor color)
{
    if (!texture)
        return;
    const core::dimension2du size = texture->getOriginalSize();
    const video::SColor colors[4] = {color, color, color, color};
    driver->draw2DImage(texture, rect, core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)),
                        nullptr, colors, true);
}

} // namespace

void ToolSystem::onRunningTick()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    // Refreshed before updateIndicator(), which holds the fade at zero while the action is off.
    m_useActionEnabled = m_actions && m_actions->isActionEnabled(InputActionMap::FIRE_PRIMARY);
    core::position2di point;
    PlayerObject* holder = player();
    // The projection serves only as an on-screen test here and its point is dropped. While the
    // test fails, the sticker keeps the last time it was given.
    if (m_sticker && projectAbove(owner, m_center, point)
        && (isOwned() || (holder && holder->getSelectedTool() == owner))) {
        // The previous write is kept for the whole-second rumble.
        m_sticker->previousRemaining = m_sticker->remainingTime;
        m_sticker->remainingTime = objectFloat(kCountdownVariableId);
    }
    updateIndicator();
}

// Works out the slot, position, fade and visibility that drawIndicator() later uses. The checks at
// the end override what was set before them, so their place after the fade matters.
void ToolSystem::updateIndicator()
{
    ClassObject* owner = getClassObject();
    PlayerObject* holder = player();
    if (!owner || !holder) {
        m_indicatorShown = false;
        return;
    }
    const bool broken = isBroken();
    const bool held = isHeld();
    const bool selected = holder->getSelectedTool() == owner;
    const bool selectedUnreported = selected && !m_brokenReported;
    const bool owned = isOwned();
    // Catches the one tick on which ownership ends, so forgetTool() is called once per loss and
    // not on each tick without the tool. The selection was read above and still counts for this
    // tick.
    if (m_ownedBefore && !owned)
        holder->forgetTool(owner);
    m_ownedBefore = owned;
    LevelManager* levels = levelInfoManager();
    SaveManager* saves = levels ? levels->getSaveManager() : nullptr;
    const bool selectable = !owned && saves && !m_definitionPath.empty()
                            && saves->isSelectable(m_definitionPath.c_str()) && !m_brokenReported;

    // A tool with a negative index has no slot, and its slot icon and rectangle are left as they
    // are.
    if (m_cycleIndex >= 0) {
        if (owned || selectedUnreported || selectable) {
            m_slotIcon = m_hudIcon1;
            // Slots repeat every 75 units and are 60 wide with a margin of 6 on each side. At a
            // screen scale of 1, index 2 gives left 150 - 6 = 144 and right 144 + 72 = 216.
            const s32 left = scaleToScreen(75) * m_cycleIndex - scaleToScreen(6);
            const s32 top = -scaleToScreen(6);
            m_slotRect = core::recti(left, top, left + scaleToScreen(60) + scaleToScreen(12),
                                     top + scaleToScreen(60) + scaleToScreen(12));
        } else {
            m_slotIcon = nullptr;
        }
    }

    const bool onScreen = projectAbove(owner, m_center, m_screenPos);
    const core::vector3df above = m_center + core::vector3df(0.f, kIndicatorLift, 0.f);
    m_far = holder->getEyePosition().getDistanceFrom(above) > kNearIndicatorDistance;
    const f32 step = 4.f * runState().getDeltaTime();
    // The fade grows while the player is far and shrinks when near. A delta of 0.05 gives a step
    // of 0.2, so a full fade takes five ticks.
    m_indicatorAlpha = std::clamp(m_indicatorAlpha + (m_far ? step : -step), 0.f, 1.f);
    // The first fifth of the fade stays invisible: 0.2 gives 0, 0.6 gives 0.5 and 1 gives 1.
    const f32 alpha = std::clamp((m_indicatorAlpha - 0.2f) / 0.8f, 0.f, 1.f);
    const u32 grey = selected ? 255u : 150u;
    m_indicatorColor = video::SColor(static_cast<u32>(255.f * alpha), grey, grey, grey);
    m_indicatorShown = onScreen && (owned || selected);

    bool parentVisible = true;
    if (auto* extensions = dynamic_cast<NodeExtensions*>(static_cast<scene::ISceneNode*>(owner)))
        parentVisible = extensions->isParentVisible();
    // Clearing the fade as well makes the sticker fade in from nothing once the tool is visible or
    // put down again.
    if (!owner->getVisibleFlag() || !parentVisible || held) {
        m_indicatorAlpha = 0.f;
        m_indicatorShown = false;
    }
    if (broken)
        m_indicatorShown = false;
    if (!m_useActionEnabled)
        m_indicatorAlpha = 0.f;
}

void ToolSystem::drawIndicator()
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    const ScreenManager* screens = ScreenManager::getInstance();
    // Done before the early returns below, so the countdown's sounds pause and resume even on
    // frames that draw no sticker.
    if (m_sticker)
        m_sticker->setSoundsPaused(screens && screens->isGameBlockedByScreen());
    if (screens
        && (screens->isScopeScreenVisible() || screens->isJournalScreenVisible() || screens->isFeedingScreenVisible()))
        return;
    if (!m_indicatorShown)
        return;
    video::IVideoDriver* driver = owner->getSceneManager() ? owner->getSceneManager()->getVideoDriver() : nullptr;
    if (!driver)
        return;
    const bool creatureInside = m_kind == TK_SNAP_TRAP && objectFloat(kCaughtVariableId) != 0.f;
    const s32 size = scaleToScreen(creatureInside ? 80 : 30);
    // The projected point is the middle of the bottom edge. With size 30 and the point at (400,
    // 300), the rectangle runs from (370, 240) to (430, 300).
    core::recti rect(m_screenPos.X - size, m_screenPos.Y - 2 * size, m_screenPos.X + size, m_screenPos.Y);
    const f32 distance = getMainCameraPosition(owner->getSceneManager()).getDistanceFrom(m_center);
    // Full size up to a distance of 50, then down to 0.6 at 140 and beyond; a distance of 95 gives
    // 0.8. Only the countdown uses it.
    const f32 scale = 1.f - 0.4f * std::clamp((distance - 50.f) / 90.f, 0.f, 1.f);

    if (!creatureInside) {
        if (m_sticker) {
            // No countdown (the creature got away or was taken): it starts afresh next time.
            m_sticker->totalTime = 0.f;
            m_sticker->secondSoundPath.clear();
            m_sticker->stopSounds();
        }
        if (!m_useActionEnabled)
            return;
        drawTexture(driver, m_indicatorSticker, rect, m_indicatorColor);
        const s32 lift = scaleValueToScreen(15.f);
        rect.UpperLeftCorner.Y -= lift;
        rect.LowerRightCorner.Y -= lift;
        drawTexture(driver, m_kind == TK_SNAP_TRAP && isOpen() ? m_hudIcon2 : m_hudIcon1, rect, m_indicatorColor);
        return;
    }
    if (!m_sticker)
        return;
    // The escape countdown of a caught creature: the creature's rumble is its second sound.
    if (m_sticker->secondSoundPath.empty())
        if (VariableObject* caught = variable("CaughtBugs"))
            if (SceneObject* creature = caught->getValueReference().resolve(owner, SOT_MUNCHKITS))
                if (io::IAttributes* definition = creature->getDefinitionAttributes())
                    m_sticker->secondSoundPath = definition->getAttributeAsString("EscapeRumbleSoundEvent").c_str();
    // A total of 0 marks a new countdown, so the first positive time gets here. With 20 left and a
    // creature that escapes after 12, the total becomes 12 and so does the countdown variable;
    // remainingTime follows on the next tick that copies it.
    if (m_sticker->remainingTime > m_sticker->totalTime) {
        f32 maximum = m_sticker->remainingTime;
        updateSnapTrapTimer(maximum);
        m_sticker->totalTime = maximum;
    }
    if (m_sticker->remainingTime <= 0.f) {
        m_sticker->stopSounds();
        return;
    }
    if (!m_sticker->getTextElement())
        createStickerText();
    m_sticker->update(true, rect, scale);
}

// Needs m_sticker, which drawIndicator() checks. Without a GUI environment no text is made, and
// the next draw tries again. The final drop() gives up the reference from new, so text must not be
// used after it.
void ToolSystem::createStickerText()
{
    ScreenManager* screens = ScreenManager::getInstance();
    gui::IGUIEnvironment* environment = screens ? screens->getEnvironment() : nullptr;
    if (!environment)
        return;
    // Drawn by the sticker itself, outside the GUI tree: no parent.
    auto* text = new GUIFreeTypeText(L"", false, environment, nullptr, 0, core::recti());
    if (LanguageManager* language = LanguageManager::getInstance())
        text->setOverrideFont(language->getFont(TimerSticker::kTextFont));
    text->setTextScale(TimerSticker::kTextScale);
    text->setOutlineThickness(kStickerTextOutline);
    text->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
    m_sticker->setTextElement(text);
    text->drop();
}

// Lowers maximum to the shortest escape time among the caught creatures and stores the result in
// the countdown variable. From 20, creatures with 12 and 15 give 12. It never raises the value,
// and without the caught variable it leaves everything unchanged.
void ToolSystem::updateSnapTrapTimer(f32& maximum)
{
    ClassObject* owner = getClassObject();
    if (!owner)
        return;
    auto* caught = static_cast<VariableObject*>(prefabObject(kCaughtVariableId, SOT_VARIABLE));
    if (!caught)
        return;
    if (m_kind == TK_SNAP_TRAP)
        for (SceneObject* creature : caught->getObjectList())
            if (creature && creature->getDataObject())
                if (io::IAttributes* definition = creature->getDefinitionAttributes()) {
                    const f32 escape = definition->getAttributeAsFloat("SnapTrapTimer");
                    // A zero time sets no limit; without this test it would end the countdown at
                    // once.
                    if (escape != 0.f && escape < maximum)
                        maximum = escape;
                }
    if (auto* countdown = static_cast<VariableObject*>(prefabObject(kCountdownVariableId, SOT_VARIABLE)))
        countdown->setValue(maximum);
}
