/*
 * Tells whether a character's animation passed a listed frame during the latest step. Each update
 * finds the character anew, then compares the mesh node's current frame with the one the character
 * held before its animation step. Listed frames are shifted by the start of the profile animation,
 * which is looked up through the character and cached until the attributes are read again. Writing
 * the attributes uses the same character to offer its profile's animation names.
 */
#include "characters/AnimationCondition.h"

#include "characters/CharacterObject.h"
#include "core/util/TextUtils.h"
#include "scene/PropertyDescriptor.h"
#include "scene/SceneObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>

#include <cmath>

using namespace irr;

AnimationCondition::AnimationCondition(SceneObject* owner) : Condition(owner) { m_typeIndex = CT_ANIMATION; }

CharacterObject* AnimationCondition::getAnimatedCharacter() const
{
    // The static cast relies on resolveCharacter, which puts nothing but a CharacterObject into
    // the handle.
    return static_cast<CharacterObject*>(m_animatedCharacter.get());
}

void AnimationCondition::resolveCharacter()
{
    // Reset first, so that no match, or a first match that is no character, leaves the handle
    // empty. Later matches are not tried.
    m_animatedCharacter.reset();
    m_animatedIds.collectMatches(getOwner());
    if (SceneObject* first = m_animatedIds.firstMatch())
        if (auto* character = dynamic_cast<CharacterObject*>(first))
            m_animatedCharacter.set(character);
}

void AnimationCondition::update()
{
    m_met = false;
    resolveCharacter();
    CharacterObject* character = getAnimatedCharacter();
    auto* node = character ? dynamic_cast<scene::IAnimatedMeshSceneNode*>(character->getMeshNode()) : nullptr;
    if (!node)
        return;
    // Looked up once; an animation the profile lacks answers (0, 0), so it is asked again.
    if (m_useCharacterProfile && m_frameOffsetStart == 0 && m_frameOffsetEnd == 0)
        character->getProfileFrameRange(m_animationName.c_str(), m_frameOffsetStart, m_frameOffsetEnd);
    const s64 first = node->getStartFrame();
    const s64 last = node->getEndFrame();
    const s64 now = static_cast<s64>(node->getFrameNr() + 0.5f);
    // floor keeps negative values apart from zero: -1 stays -1, where a plain cast of -0.5 would
    // give 0 and frame 0 would no longer count as newly reached.
    const s64 before = static_cast<s64>(std::floor(character->getFrameBeforeAnimationStep() + 0.5f));
    // A current frame below the earlier one means the animation started over in between.
    const bool wrapped = before > now;
    for (u32 i = 0; i < m_frames.size(); ++i) {
        // In 64 bits: a listed frame near the integer limit must not wrap round to a small one.
        const s64 frame = static_cast<s64>(m_frameOffsetStart) + m_frames[i];
        if (frame < first || frame > last || frame > now)
            continue;
        // The frame before the step is excluded, so standing on a listed frame does not meet the
        // condition again. With offset 100 and listed frame 12, a step from 110 to 113 passes 112
        // and meets it. After a wrap from 148 to 103, a listed frame 2 (102) counts although it is
        // below 148.
        if (frame > before || wrapped) {
            m_met = true;
            return;
        }
    }
}

void AnimationCondition::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Condition::serializeAttributes(out, options);
    out->addString("AnimatedObjectID", m_animatedIds.getText());
    out->addBool("UseCharacterProfile", m_useCharacterProfile);
    if (m_useCharacterProfile) {
        CharacterObject* character = getAnimatedCharacter();
        const c8* const* names = character ? character->getProfileAnimationNames() : nullptr;
        if (names && names[0]) {
            // The editor offers the profile's animations; a name it does not list stays text.
            s32 index = -1;
            for (s32 i = 0; names[i]; ++i)
                if (m_animationName == names[i]) {
                    index = i;
                    break;
                }
            // An empty name is written as the profile's first animation.
            if (m_animationName.empty())
                index = 0;
            if (index >= 0)
                out->addEnum("AnimationName", index, names);
            else
                out->addString("AnimationName", m_animationName.c_str());
        } else {
            out->addString("AnimationName", m_animationName.c_str());
        }
    }
    out->addString("AnimationFrames", m_animationFrames.c_str());
}

void AnimationCondition::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Condition::deserializeAttributes(in, options);
    if (in->existsAttribute("AnimatedObjectID"))
        m_animatedIds.setText(in->getAttributeAsString("AnimatedObjectID").c_str());
    readBoolAttribute("UseCharacterProfile", in, m_useCharacterProfile);
    if (in->existsAttribute("AnimationFrames"))
        m_animationFrames = in->getAttributeAsString("AnimationFrames");
    // Unlike the ids and the frame list, a missing name is cleared and does not keep its old
    // value.
    m_animationName = in->existsAttribute("AnimationName") ? in->getAttributeAsString("AnimationName") : "";
    parseIntList(m_animationFrames, m_frames);
    // Back to (0, 0), which makes the next update look up the range of the name just read.
    m_frameOffsetStart = m_frameOffsetEnd = 0;
    // A single reference is looked up now; a longer expression binds its objects when it is
    // first built, so that waits for the first update, when the level's objects all exist.
    if (m_animatedIds.isPlainValue())
        resolveCharacter();
    else
        m_animatedCharacter.reset();
}

void registerAnimationCondition()
{
    registerConditionType(CT_ANIMATION, [](SceneObject* o) -> Condition* { return new AnimationCondition(o); });
}
