/*
 * Runs the emoji marker that floats by a creature: choosing its picture or animation, popping it
 * in, timing it out and placing it. A request comes through showEmoji, which hands the path to
 * setMarkerPath and on to playMarkerAnimation, then starts m_emojiTimer. updateMarker is the
 * per-frame step: it serves the queued path, reacts to the hidden and caught tags, moves the
 * marker and calls hideMarker when the timer runs out. hideMarker and resetMarker arm
 * m_markerPopInArmed, and the next showEmoji uses that up to choose a full pop-in over a wobble.
 */
#include "gameplay/MunchkitsObject.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "animators/Easing.h"
#include "animators/MaterialAnimators.h"
#include "characters/BehaviorSettings.h"
#include "characters/CharacterBehaviorObject.h"
#include "core/RunState.h"
#include "core/util/TransformUtils.h"
#include "gameplay/PlayerAccess.h"
#include "gui/ScreenManager.h"
#include "scene/ClassObject.h"
#include "scene/SceneSearch.h"
#include "scene/VariableObject.h"
#include "triggers/Expression.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <coreutil.h>

#include <algorithm>
#include <cstring>

using namespace irr;

namespace {

// Near zero rather than zero, so a transform built from this scale can still be inverted.
const core::vector3df kTinyScale(0.001f, 0.001f, 0.001f);
const core::vector3df kUnitScale(1.0f, 1.0f, 1.0f);
const core::vector3df kMarkerOffset(0.0f, 4.5f, 0.0f);
constexpr float kShelterLift = 1.5f;
constexpr float kHideBlendSpeed = 3.0f;
// A creature that comes out within this long of its last marker shows that marker again.
constexpr float kReshowWindow = 1.0f;

bool isUiHidden()
{
    const ScreenManager* screens = ScreenManager::getInstance();
    return screens && !screens->isUIVisible();
}

// Accepts a null tween, so callers can pass on an animation call's result unchecked.
void ease(AttributeAnimator* tween, s32 shape, s32 end)
{
    if (tween)
        tween->setEasing(shape, end);
}

} // namespace

void MunchkitsObject::showEmoji(const c8* path, float duration)
{
    // A null path or a hidden UI becomes the empty path, which setMarkerPath answers by switching
    // both billboards off.
    if (!path || isUiHidden())
        path = "";
    SceneObject* visual = m_marker.visual();
    BillboardObject* emoji = m_marker.emojiBillboard();
    // Asking again for the path already on show skips the reload and the wobble, and just restarts
    // the timer. An empty path does not count as the same.
    const bool same = visual && visual->getVisibleFlag() && !m_markerPath.empty() && m_markerPath == path;
    if (!same)
        setMarkerPath(path);
    if (m_markerPopInArmed) {
        m_markerPopInArmed = false;
        if (visual)
            visual->setScale(kTinyScale);
        // The wobble below may have left the emoji small or turned; it goes back to rest so that
        // the visual's scale alone drives the pop-in.
        if (emoji) {
            emoji->setScale(kUnitScale);
            emoji->setRotation(core::vector3df(0.0f, 0.0f, 0.0f));
        }
        if (visual) {
            // hideMarker leaves an animator that switches Visible off after half a second. Left in
            // place, it would hide the marker just shown.
            removeAttributeAnimators(visual, "Visible", false);
            visual->setVisible(true);
            ease(animateAttributeVector(visual, 1.3f, "Scale", kUnitScale), EASE_ELASTIC, EASE_OUT);
        }
    } else if (!same && emoji) {
        // A new marker while one shows: the emoji wobbles instead of popping in.
        emoji->setScale(core::vector3df(0.5f, 0.5f, 0.5f));
        ease(animateAttributeVector(emoji, 0.8f, "Scale", kUnitScale), EASE_ELASTIC, EASE_OUT);
        emoji->setRotation(core::vector3df(0.0f, 0.0f, 60.0f));
        ease(animateAttributeVector(emoji, 2.8f, "Rotation", core::vector3df(0.0f, 0.0f, 0.0f)), EASE_ELASTIC,
             EASE_OUT);
    }
    if (SceneObject* root = m_marker.root())
        updateAbsolutePositionTree(root);
    // With a duration of zero the countdown in updateMarker does not run, so the marker stays
    // until something else hides it.
    m_emojiTimer = duration;
    m_timeSinceMarkerShown = 0.0f;
}

// An accepted xml path plays the exclamation animation, another non-empty path is drawn as a
// texture inside the thought bubble, and an empty or refused one turns both billboards off.
void MunchkitsObject::setMarkerPath(const c8* path)
{
    if (!path || !m_marker.acceptEmojiPath(path, getName(), "EmojiPath"))
        path = "";
    m_markerPath = path;
    if (core::hasFileExtension(m_markerPath, "xml")) {
        // Exclamation points stand for any animation file; the path itself is not shown.
        playMarkerAnimation(kExclamationAnimation);
        return;
    }
    BillboardObject* emoji = m_marker.emojiBillboard();
    if (!m_markerPath.empty()) {
        playMarkerAnimation(kThoughtBubbleAnimation);
        if (emoji) {
            // The small Z offset keeps the picture out of the bubble's own plane.
            emoji->setPosition(core::vector3df(0.0f, 0.3f, -0.01f));
            emoji->setVisible(true);
            video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
            emoji->getMaterial(0).setTexture(0, driver ? driver->getTexture(m_markerPath) : nullptr);
        }
        return;
    }
    if (emoji)
        emoji->setVisible(false);
    if (BillboardObject* marker = m_marker.markerBillboard())
        marker->setVisible(false);
}

void MunchkitsObject::playMarkerAnimation(const c8* file)
{
    BillboardObject* marker = m_marker.markerBillboard();
    if (TextureAnimator* animator = m_marker.textureAnimator()) {
        animator->setAnimationFile(file);
        animator->setEnabled(true);
        animator->animateNode(marker, 0); // the first frame shows at once
    }
    if (marker)
        marker->setVisible(true);
    if (BillboardObject* emoji = m_marker.emojiBillboard())
        emoji->setVisible(file && std::strstr(file, "ThoughtBubble"));
}

// Compares the coming behaviour with m_currentBehavior, so it has to run while that still holds
// the previous one. An accepted emoji is shown; otherwise the old marker either lingers or shrinks
// away.
void MunchkitsObject::showBehaviorEmoji(SceneObject* behavior)
{
    auto* next = dynamic_cast<CharacterBehaviorObject*>(behavior);
    const c8* emojiPath = "";
    float seconds = 0.0f;
    if (next) {
        emojiPath = next->getSettings().EmojiPath.c_str();
        seconds = next->getSettings().emojiTime;
        if (!m_marker.acceptEmojiPath(emojiPath, next->getName(), "EmojiPath"))
            emojiPath = "";
    }
    if (*emojiPath) {
        showEmoji(emojiPath, seconds);
        return;
    }
    // A behaviour without an emoji or a timer leaves the last one three more seconds.
    auto* previous = dynamic_cast<CharacterBehaviorObject*>(m_currentBehavior.get());
    // The lingering needs a time of exactly zero: a behaviour with 2 seconds but no emoji falls
    // through and hides the marker at once.
    if (next && seconds == 0.0f && previous && !previous->getSettings().EmojiPath.empty()) {
        m_emojiTimer = kEmojiSeconds;
        return;
    }
    if (m_markerPath.empty())
        return;
    m_markerPath = "";
    SceneObject* visual = m_marker.visual();
    // An overshooting pop-in is cut back before shrinking. A scale of 1.2 per axis gives 4.32 and
    // is set to 1, while 0.5 gives 0.75 and shrinks from where it is.
    if (visual && visual->getScale().getLengthSQ() > 1.0f)
        visual->setScale(kUnitScale);
    hideMarker();
}

// Leaves m_markerPath alone. Since the pop-in is armed, asking for the same path during the shrink
// still pops the marker back in.
void MunchkitsObject::hideMarker()
{
    m_markerPopInArmed = true;
    SceneObject* visual = m_marker.visual();
    if (!visual)
        return;
    ease(animateAttributeVector(visual, 0.5f, "Scale", kTinyScale), EASE_BACK, EASE_IN);
    animateAttributeInt(visual, 0.5f, "Visible", 0);
}

void MunchkitsObject::resetMarker()
{
    m_markerPopInArmed = true;
    if (SceneObject* visual = m_marker.visual()) {
        visual->setScale(kTinyScale);
        visual->setVisible(false);
    }
}

void MunchkitsObject::updateMarker()
{
    const float delta = runState().getDeltaTime();
    SceneObject* root = m_marker.root();
    // Undoes the hiding that OnRegisterSceneNode does while the UI is off.
    if (root && !isLevelChanging())
        root->setVisible(true);
    if (!m_queuedEmojiPath.empty()) {
        if (m_marker.acceptEmojiPath(m_queuedEmojiPath.c_str(), getName(), "QueuedEmojiPath"))
            showEmoji(m_queuedEmojiPath.c_str(), kEmojiSeconds);
        // Cleared even when the path was refused, so a bad one is not tried again on the next
        // update.
        m_queuedEmojiPath = "";
    }
    // Counting stops near 100, far above the reshow window it is compared with.
    if (m_timeSinceMarkerShown < 100.0f)
        m_timeSinceMarkerShown += delta;

    const bool hidden = hasStatusTag(TagHidden);
    const bool caught = hasStatusTag(TagCaughtBug);
    const bool unhiddenNow = !hidden && m_wasHidden;
    const bool hiddenNow = hidden && !m_wasHidden;
    const bool caughtNow = caught && !m_wasCaught;
    // Stored right after the comparisons, so each change of tag is acted on in one update.
    m_wasHidden = hidden;
    m_wasCaught = caught;

    const core::vector3df position = getAbsolutePosition();
    core::vector3df at = position + kMarkerOffset;
    s32 orientation = BillboardObject::kLayoutNormal;
    // For a creature at height 10 the marker sits at 14.5 upright, and at -3.5 when upside down.
    if (getUpDirection().Y < 0.0f) {
        // Hanging upside down: the marker hangs below, its shading flipped.
        at = position - kMarkerOffset * 3.0f;
        orientation = BillboardObject::kLayoutFlipped;
    }
    if (BillboardObject* marker = m_marker.markerBillboard())
        marker->setUVLayout(orientation);

    // The window counts from when the marker was shown, not from when the creature hid: shown at
    // 0, hidden at 0.3 and out again at 0.8 seconds brings it back.
    if (unhiddenNow && m_timeSinceMarkerShown < kReshowWindow) {
        // Hiding cleared the marker path; the marker the creature hid with comes back.
        const c8* again = !m_markerPath.empty() ? m_markerPath.c_str() : m_marker.pathBeforeHiding.c_str();
        showEmoji(again, kEmojiSeconds);
    }
    // On hiding, the path is saved before it is cleared, then the nearest object matching the
    // closest-shelter variable's expression is found and its enclosing class becomes the shelter.
    if (hiddenNow) {
        stopTimerSoundsBelow(this);
        m_marker.pathBeforeHiding = m_markerPath;
        m_markerPath = "";
        m_shelterClass.reset();
        if (VariableObject* shelters = getClosestShelterVariable()) {
            m_shelterExpression->setText(shelters->getCompareExpression());
            m_shelterExpression->collectMatches(this);
            SceneNodeArray& matches = m_marker.shelterMatches;
            matches.set_used(0);
            for (SceneObject* match : m_shelterExpression->getMatches())
                if (match)
                    matches.push_back(match);
            if (SceneObject* nearest = isSceneObjectType(findNearestObjectOfType(matches, position, 0)))
                m_shelterClass.set(nearest->getEnclosingClassObject());
            // Emptied after use so that no node pointers outlive this search; the array keeps its
            // memory for the next one.
            matches.set_used(0);
        }
    }
    if (caughtNow)
        setControllerUpDirection(core::vector3df(0.0f, 1.0f, 0.0f)); // caught on a wall: upright

    // At speed 3 the blend takes a third of a second each way.
    m_hideBlend = std::clamp(m_hideBlend + (hidden ? kHideBlendSpeed : -kHideBlendSpeed) * delta, 0.0f, 1.0f);
    // The shelter is not forgotten when the creature comes out, so the marker can glide back from
    // it while the blend falls to zero.
    if (ClassObject* shelter = getShelterClass(); shelter && m_hideBlend != 0.0f) {
        const core::aabbox3df box = shelter->getTransformedBoundingBox();
        const core::vector3df centre = box.getCenter();
        const core::vector3d<f64> target(centre.X, static_cast<double>(box.MaxEdge.Y) + kShelterLift, centre.Z);
        const core::vector3d<f64> from(at.X, at.Y, at.Z);
        const double t = applyEasing(m_hideBlend, EASE_CIRCLE, EASE_IN_OUT);
        const core::vector3d<f64> glided = from + (target - from) * t;
        at.set(static_cast<f32>(glided.X), static_cast<f32>(glided.Y), static_cast<f32>(glided.Z));
    }
    if (root)
        ::setWorldPosition(root, at);

    // The timer is at or below zero after it runs out, so hideMarker is called once per showing.
    if (m_emojiTimer > 0.0f) {
        m_emojiTimer -= delta;
        if (m_emojiTimer <= 0.0f)
            hideMarker();
    }
}

void MunchkitsObject::scaleMarkerByDistance()
{
    SceneObject* scaler = m_marker.scaler();
    if (!scaler || !SceneManager || !SceneManager->getActiveCamera())
        return;
    // A distance of 10 gives 0.3. Anything nearer than about 3.3 stays at 0.1, and anything beyond
    // about 33.3 at 1. The distance is refreshed in clearContacts.
    const float s = std::clamp(0.03f * m_cameraDistance, 0.1f, 1.0f);
    scaler->setScale(core::vector3df(s, s, 1.0f));
    scaler->updateAbsolutePosition();
}

ClassObject* MunchkitsObject::getShelterClass() const { return static_cast<ClassObject*>(m_shelterClass.get()); }

void MunchkitsObject::OnRegisterSceneNode()
{
    // Done before the base class registers the node, so that the marker is already invisible when
    // its turn comes.
    if (SceneObject* root = m_marker.root(); root && isUiHidden())
        root->setVisible(false);
    CharacterObject::OnRegisterSceneNode();
}

void MunchkitsObject::removeDebugChildren()
{
    CharacterObject::removeDebugChildren();
    // The marker's node references are let go once the base class has removed the children.
    m_marker.forgetNodes();
}
