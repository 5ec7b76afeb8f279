/*
 * Fades colours, plays texture frames, scrolls texture coordinates and switches animation clips on
 * scene nodes. Settings arrive through the property tables, and the deserializeAttributes
 * overrides replace unusable values before animateNode relies on them. Lights, billboards,
 * particle systems and physics objects are reached through the entries of animatorServices, which
 * are tested before use, so an absent entry skips that effect or leaves the plain material path to
 * do it. A completed step ends in Animator::animateNode; the early returns leave that call out.
 */
#include "animators/MaterialAnimators.h"

#include "animators/AnimatorTypes.h"
#include "animators/MaterialAttributes.h"
#include "animators/MotionAnimators.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObject.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IMeshManipulator.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <SAnimatedMesh.h>
#include <SMesh.h>

#include <cmath>

using namespace irr;

namespace {

// Blends one colour channel; s must lie in 0..1, since a negative sum cannot be converted to
// unsigned. Adding 0.5 before the cast rounds to nearest where the cast alone would cut off: from
// 0 to 255 at s = 0.5 gives 127.5, then 128.
u32 channel(f32 s, u32 from, u32 to)
{
    return static_cast<u32>((1.f - s) * static_cast<f32>(from) + s * static_cast<f32>(to) + 0.5f);
}

} // namespace

// ---- animateColor ----------------------------------------------------------------------------

ColorAnimator::ColorAnimator()
{
    m_speedReferenceSupported = true;
    m_previousEnabled = true;
}

// The table is built once, at the first call, and chained to the base table. disableWhenFinished
// and alphaOnly have no entry here, so they are not reachable as properties.
const PropertyTable& ColorAnimator::properties()
{
    using C = ColorAnimator;
    static const PropertyTable table = makePropertyTable<C>(&Animator::properties(), [](auto& t) {
        t.add("TimeToComplete", &C::timeToComplete);
        t.add("SpawnTime", &C::spawnTime);
        t.add("StartFromOriginalColor", &C::startFromOriginalColor);
        t.add("OriginalColor", &C::originalColor);
        t.add("TargetColor", &C::targetColor);
        t.add("ApplyToAllMaterials", &C::applyToAllMaterials);
        t.add("MaterialIndex", &C::materialIndex);
        t.add("Loop", &C::loop);
        t.add("PingPong", &C::pingPong);
        t.add("ResetOnDisable", &C::resetOnDisable);
    });
    return table;
}

// Leaves out values that the next load would not need: the original colour when it is sampled from
// the node, and the material index when all materials are written.
void ColorAnimator::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    if (startFromOriginalColor)
        filter.skip("OriginalColor");
    if (applyToAllMaterials)
        filter.skip("MaterialIndex");
}

void ColorAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Animator::deserializeAttributes(in, options);
    // The name TimeToFade is accepted as a fallback, and only when TimeToComplete is absent, so
    // the latter wins if both are present.
    if (in && !in->existsAttribute("TimeToComplete") && in->existsAttribute("TimeToFade"))
        timeToComplete = in->getAttributeAsFloat("TimeToFade");
    // The finite test comes first because a NaN compares false with everything and would pass the
    // range test. Zero is let through here and dealt with in animateNode.
    if (!std::isfinite(timeToComplete) || timeToComplete < 0.f)
        timeToComplete = 3.f;
    if (!std::isfinite(spawnTime))
        spawnTime = 0.f;
    // The fade starts part of the way through when spawnTime is above 0. Only the progress is
    // limited to 0..1: a spawnTime of 1.5 starts at 1, while the field itself keeps 1.5 for
    // saving.
    m_progress = spawnTime < 0.f ? 0.f : (spawnTime > 1.f ? 1.f : spawnTime);
}

video::SColor ColorAnimator::getCurrentColour(scene::ISceneNode* node) const
{
    const AnimatorServices& services = animatorServices();
    // A light answers with its own colour. If the service is absent or reports failure, control
    // falls through to the material below.
    if (SceneObject* light = sceneObjectCast(node, SOT_LIGHT)) {
        // The float channels are expected in 0..1 and are truncated, not rounded: 0.5 becomes 127.
        video::SColorf c;
        if (services.getLightColour && services.getLightColour(light, c))
            return video::SColor(static_cast<u32>(c.a * 255.f), static_cast<u32>(c.r * 255.f),
                                 static_cast<u32>(c.g * 255.f), static_cast<u32>(c.b * 255.f));
    }
    // A negative materialIndex is tested as a signed value below, because the cast turns it into a
    // huge index. That test also counts when all materials are chosen, so a negative index then
    // yields opaque black as well.
    const u32 index = applyToAllMaterials ? 0u : static_cast<u32>(materialIndex);
    if (node && materialIndex >= 0 && index < node->getMaterialCount())
        return node->getMaterial(index).DiffuseColor;
    return video::SColor(255, 0, 0, 0);
}

// Writes the colour everywhere the node may show it: first the light, billboard or physics object
// behind it, then its materials. The node must not be null, as its material count is read without
// a test.
void ColorAnimator::applyColour(scene::ISceneNode* node, video::SColor c) const
{
    const AnimatorServices& services = animatorServices();
    if (SceneObject* light = sceneObjectCast(node, SOT_LIGHT))
        if (services.setLightColour)
            services.setLightColour(light, video::SColorf(c));
    if (SceneObject* billboard = sceneObjectCast(node, SOT_BILLBOARD))
        if (services.setBillboardColours)
            services.setBillboardColours(billboard, c);
    // A physics object carries an alpha override beside its materials. It is moved from 1 to 0.99
    // when the colour becomes translucent and back to 1 when the colour is fully opaque. An
    // override of, say, 0.5 matches neither case and is left as it is.
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS)) {
        f32 alpha = 1.f;
        if (services.getAlphaOverride && services.setAlphaOverride && services.getAlphaOverride(physics, alpha)) {
            if (alpha == 1.f && c.getAlpha() < 255)
                services.setAlphaOverride(physics, 0.99f);
            else if (std::fabs(alpha - 0.99f) <= 0.000001f && c.getAlpha() == 255)
                services.setAlphaOverride(physics, 1.f);
        }
    }
    const u32 count = node->getMaterialCount();
    const u32 first = applyToAllMaterials ? 0u : static_cast<u32>(materialIndex);
    // One range serves both modes: 0 to count for all materials, or index to index + 1 for one.
    // With index 2 and 5 materials the loop visits only 2; with index 7 the i < count test makes
    // it visit none.
    const u32 last = applyToAllMaterials ? count : first + 1;
    if (!applyToAllMaterials && materialIndex < 0)
        return;
    for (u32 i = first; i < last && i < count; ++i) {
        video::SMaterial& m = node->getMaterial(i);
        // With alphaOnly the red, green and blue of each material survive the fade. The light and
        // billboard calls above still receive the whole colour.
        if (alphaOnly)
            m.DiffuseColor.setAlpha(c.getAlpha());
        else
            m.DiffuseColor = c;
    }
}

// Advances the progress, shapes it, mixes the two colours and writes the result. beginTimedStep
// decides first whether this call runs, does nothing or puts originalColor back.
void ColorAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    switch (beginTimedStep(node, m_direction, resetOnDisable)) {
    case TimedStep::Restore: applyColour(node, originalColor); return;
    case TimedStep::Skip: return;
    case TimedStep::Go: break;
    }
    // The starting colour is sampled before this step writes anything, and only at progress 0. A
    // fade that begins at a spawnTime above 0 therefore starts from the stored originalColor.
    if (m_progress == 0.f && startFromOriginalColor)
        originalColor = getCurrentColour(node);
    // Keeps the division below from dividing by zero. The tiny value is stored in the field, so it
    // replaces the 0 from then on.
    if (timeToComplete == 0.f)
        timeToComplete = 0.0001f;
    // The step is the share of the whole fade covered by this call: a scaled delta of 0.03 with a
    // time of 3 gives 0.01. m_direction and m_reversed each turn its sign, so both together move
    // forwards again.
    const f32 step = m_direction * getScaledDelta(node) / timeToComplete;
    m_progress += m_reversed ? -step : step;
    // Both the progress and the direction are passed to be changed, and the loop and pingPong
    // settings go with them. This has to come before the colour is computed, because the raw sum
    // may lie outside 0..1.
    wrapProgress(m_progress, m_direction, loop, pingPong);
    const f32 p = m_progress;
    // Smoothstep: slow at both ends, fastest in the middle. p = 0.25 gives 0.1875 - 0.03125 =
    // 0.15625, so a channel going from 0 to 255 stands at 40.
    const f32 s = 3.f * p * p - 2.f * p * p * p;
    const video::SColor colour(channel(s, originalColor.getAlpha(), targetColor.getAlpha()),
                               channel(s, originalColor.getRed(), targetColor.getRed()),
                               channel(s, originalColor.getGreen(), targetColor.getGreen()),
                               channel(s, originalColor.getBlue(), targetColor.getBlue()));
    // Recorded before the animator may switch itself off below, so after the finishing step the
    // stored state is still enabled while m_enabled is already false.
    m_previousEnabled = m_enabled;
    applyColour(node, colour);
    // The exact comparison works only if the progress lands on 1 itself, not merely close to it.
    if (disableWhenFinished && m_progress == 1.f)
        m_enabled = false;
    Animator::animateNode(node, timeMs);
}

// The copy starts as a fresh animator and receives the attributes, so running state such as
// m_direction begins at its default. The caller owns the returned reference.
scene::ISceneNodeAnimator* ColorAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new ColorAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- animateTexture --------------------------------------------------------------------------

TextureAnimator::TextureAnimator() { m_speedReferenceSupported = true; }

// Releases the reference held since the mesh copy was created. A node still showing the copy holds
// its own reference, so the mesh lives on until that node lets go.
TextureAnimator::~TextureAnimator()
{
    if (m_copiedMesh)
        m_copiedMesh->drop();
}

const PropertyTable& TextureAnimator::properties()
{
    using T = TextureAnimator;
    static const PropertyTable table = makePropertyTable<T>(&Animator::properties(), [](auto& t) {
        t.add("AnimFilePath", &T::animFilePath).as(PVK_PATH);
        t.add("TextureIndex", &T::textureIndex);
        t.add("FramesPerSecond", &T::framesPerSecond);
        t.add("TextureOnly", &T::textureOnly);
        t.add("Loop", &T::loop);
        t.add("ResetOnDisable", &T::resetOnDisable);
    });
    return table;
}

// The values are checked before reload, which hands the path and the frame rate to the frame
// source. A rejected path becomes empty, which leaves the animator without frames.
void TextureAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Animator::deserializeAttributes(in, options);
    if (!animFilePath.empty() && !isAllowedLevelPath(animFilePath.c_str(), "animateTexture", "AnimFilePath"))
        animFilePath = "";
    // The index is later used as a material layer, so it must lie in 0..MATERIAL_MAX_TEXTURES - 1;
    // anything else falls back to the first layer.
    if (textureIndex < 0 || textureIndex >= static_cast<s32>(video::MATERIAL_MAX_TEXTURES))
        textureIndex = 0;
    if (!std::isfinite(framesPerSecond) || framesPerSecond < 0.f)
        framesPerSecond = 30.f;
    reload();
}

// A null path counts as an empty one and removes the current frames.
void TextureAnimator::setAnimationFile(const c8* path)
{
    animFilePath = path ? path : "";
    reload();
}

// The range goes straight to the current frame source and is not remembered here. It has no effect
// before a source exists, and must be set again after a reload.
void TextureAnimator::setFrameRange(s32 first, s32 last)
{
    if (m_frames)
        m_frames->setFrameRange(first, last);
}

// Replaces the frame source. The old one goes first, so each early return leaves m_frames empty
// and animateNode then does nothing.
void TextureAnimator::reload()
{
    m_frames.reset();
    const AnimatorServices& services = animatorServices();
    if (animFilePath.empty() || !services.createTextureFrames)
        return;
    m_frames = services.createTextureFrames();
    if (!m_frames)
        return;
    m_frames->load(animFilePath.c_str());
    // A rate of 30 gives a frame time of about 0.033. A rate of 0 has no reciprocal, so the source
    // keeps its own frame time.
    if (framesPerSecond != 0.f)
        m_frames->setFrameTime(1.f / framesPerSecond);
    m_frames->setReversed(m_reversed);
    m_frames->setLooping(loop);
}

// Moves the frame source on, prepares a private mesh copy where one is needed, then shows the
// current texture and rectangle in the way that suits the node type.
void TextureAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!m_frames)
        return;
    if (!m_enabled) {
        // This repeats on every call while disabled. Neither choice touches the node, which keeps
        // the texture and mapping it was last given.
        if (resetOnDisable)
            m_frames->rewind();
        else
            m_frames->stop();
        return;
    }
    m_frames->play();
    if (!node)
        return;
    m_frames->update(getScaledDelta(node));
    const AnimatorServices& services = animatorServices();
    SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS);
    scene::IAnimatedMeshSceneNode* meshNode =
        physics && services.getAnimatedMeshNode ? services.getAnimatedMeshNode(physics) : nullptr;
    const core::rectf frame = m_frames->getCurrentUVRect();
    // One-time preparation, entered again on later calls until m_coordsRecorded is set.
    // textureOnly skips it, as the coordinates then stay as they are.
    if (meshNode && !textureOnly && !m_coordsRecorded) {
        scene::IAnimatedMesh* mesh = meshNode->getMesh();
        // A skinned mesh is refused before any copy is made. The animator also switches itself
        // off, so the message is not logged again on every frame.
        if (mesh && mesh->getMeshType() == scene::EAMT_SKINNED) {
            logMessage("ERROR: Texture animator does not work on animated types.", ELL_ERROR);
            m_enabled = false;
            return;
        }
        // A frame without a rectangle maps nothing: the coordinates are taken at the first
        // frame that has one.
        const bool emptyFrame =
            core::iszero(frame.UpperLeftCorner.X, 0.000001f) && core::iszero(frame.UpperLeftCorner.Y, 0.000001f)
            && core::iszero(frame.LowerRightCorner.X, 0.000001f) && core::iszero(frame.LowerRightCorner.Y, 0.000001f);
        scene::ISceneManager* smgr = meshNode->getSceneManager();
        if (mesh && smgr && !m_copiedMesh) {
            // A private copy, made once: the frames remap its coordinates, never the shared mesh's.
            scene::SMesh* copy = smgr->getMeshManipulator()->createMeshCopy(mesh->getMesh(0));
            auto* animated = new scene::SAnimatedMesh(copy);
            // SAnimatedMesh takes its own reference to the mesh it is given, so the one from
            // createMeshCopy is released here and the wrapper becomes the sole owner.
            copy->drop();
            // The texture coordinates are rewritten while the animation plays, so the buffers are
            // marked as changing often.
            animated->setHardwareMappingHint(scene::EHM_DYNAMIC, scene::EBT_VERTEX_AND_INDEX);
            // setMesh fills the node's materials from the new mesh, so the first material is saved
            // before the call and put back after it. Without this, changes made to it on the node
            // would be lost.
            const video::SMaterial first = meshNode->getMaterial(0);
            meshNode->setMesh(animated);
            if (meshNode->getMaterialCount() > 0)
                meshNode->getMaterial(0) = first;
            // Keeps the creation reference; the node takes another one in setMesh. The pointer
            // also stops a second copy when an empty frame makes this block run again.
            m_copiedMesh = animated;
        }
        // Leaves before m_coordsRecorded is set, so the next call tries again. The texture is not
        // set on this call either.
        if (emptyFrame)
            return;
        // The untouched coordinates have to be saved before the first remapping, since each frame
        // is mapped from them and not from the previous result. Only the first buffer is covered.
        if (m_copiedMesh && m_copiedMesh->getMeshBufferCount() > 0) {
            const scene::IMeshBuffer* buffer = m_copiedMesh->getMeshBuffer(0);
            m_recordedCoords.resize(buffer->getVertexCount());
            for (u32 i = 0; i < buffer->getVertexCount(); ++i)
                m_recordedCoords[i] = buffer->getTCoords(i);
        }
        m_coordsRecorded = true;
    }
    video::ITexture* texture = m_frames->getCurrentTexture();
    const u32 layer = static_cast<u32>(textureIndex);
    // A physics object stays in this branch even when it has no mesh node. A particle system or
    // billboard whose service is absent ends in the last branch and uses the material transform.
    if (physics) {
        if (meshNode)
            meshNode->setMaterialTexture(layer, texture);
        // Only the copy is remapped, never a mesh that others share.
        if (!textureOnly && services.applyTextureRect && meshNode && m_copiedMesh
            && meshNode->getMesh() == m_copiedMesh)
            services.applyTextureRect(physics, frame, m_recordedCoords);
    } else if (SceneObject* particles = sceneObjectCast(node, SOT_PARTICLE); particles && services.setParticleUVRect) {
        // A particle system shows the frame on every particle's quad.
        node->setMaterialTexture(layer, texture);
        // A rectangle without area would squeeze the texture to a line or a point, so the previous
        // mapping stays in place.
        if (!textureOnly && frame.getWidth() > 0.f && frame.getHeight() > 0.f)
            services.setParticleUVRect(particles, frame);
    } else if (SceneObject* billboard = sceneObjectCast(node, SOT_BILLBOARD);
               billboard && services.setBillboardUVRect) {
        // A billboard shows the frame through its own texture coordinates.
        node->setMaterialTexture(layer, texture);
        if (!textureOnly && frame.getWidth() > 0.f && frame.getHeight() > 0.f)
            services.setBillboardUVRect(billboard, frame);
    } else {
        // Other nodes show the frame through their material's texture transform.
        node->setMaterialTexture(layer, texture);
        if (!textureOnly && frame.getWidth() > 0.f && frame.getHeight() > 0.f) {
            TextureTransform t;
            // The frame size becomes the scale and its corner the offset. For a frame from (0.25,
            // 0.5) to (0.5, 1), u = 1 maps to 1 * 0.25 + 0.25 = 0.5, the right edge of the frame.
            t.scale.set(frame.getWidth(), frame.getHeight());
            t.translation = frame.UpperLeftCorner;
            for (u32 i = 0; i < node->getMaterialCount(); ++i)
                setMaterialTextureTransform(node, i, t);
        }
    }
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* TextureAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new TextureAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- animateUVs ------------------------------------------------------------------------------

UVAnimator::UVAnimator() { m_speedReferenceSupported = true; }

const PropertyTable& UVAnimator::properties()
{
    using U = UVAnimator;
    static const PropertyTable table = makePropertyTable<U>(&Animator::properties(), [](auto& t) {
        t.add("TranslationSpeed", &U::translationSpeed);
        t.add("ApplyToAllMaterials", &U::applyToAllMaterials);
        t.add("MaterialIndex", &U::materialIndex);
        t.add("ResetOnDisable", &U::resetOnDisable);
    });
    return table;
}

void UVAnimator::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    if (applyToAllMaterials)
        filter.skip("MaterialIndex");
}

// Adds speed times scaled delta to the texture offset of the chosen materials. The offsets found
// at the first enabled step are kept for resetOnDisable.
void UVAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!m_enabled) {
        // Only the translation is put back; the scale and rotation are read afresh and kept.
        // Before the first enabled step the list is empty and nothing happens. The size test also
        // covers a node that has gained materials since.
        if (resetOnDisable && node)
            for (u32 i = 0; i < node->getMaterialCount() && i < m_startTranslations.size(); ++i) {
                TextureTransform t = getMaterialTextureTransform(node, i);
                t.translation = m_startTranslations[i];
                setMaterialTextureTransform(node, i, t);
            }
        return;
    }
    if (!node)
        return;
    // Recorded once, before the first scroll. Enabling the animator again later does not record
    // again, so a reset returns to the very first offsets.
    if (!m_recorded) {
        m_recorded = true;
        m_startTranslations.resize(node->getMaterialCount());
        for (u32 i = 0; i < node->getMaterialCount(); ++i)
            m_startTranslations[i] = getMaterialTextureTransform(node, i).translation;
    }
    // With no speed on either axis the transforms are left unwritten, so values set by others are
    // not disturbed.
    if (!(std::fabs(translationSpeed.X) <= 0.000001f && std::fabs(translationSpeed.Y) <= 0.000001f)) {
        const f32 d = getScaledDelta(node);
        const u32 count = node->getMaterialCount();
        const u32 first = applyToAllMaterials ? 0u : static_cast<u32>(materialIndex);
        const u32 last = applyToAllMaterials ? count : first + 1;
        // The sign test sits in the loop condition and holds for both modes: a negative
        // materialIndex stops scrolling even with applyToAllMaterials.
        for (u32 i = first; materialIndex >= 0 && i < last && i < count; ++i) {
            TextureTransform t = getMaterialTextureTransform(node, i);
            t.translation += translationSpeed * d;
            // Keeps the offset small enough for single precision to retain its fraction. The wrap
            // is a whole number of repeats, so a repeating texture does not jump: 1000.25 becomes
            // 0.25, and -1000.25 becomes -0.25.
            t.translation.X = std::fmod(t.translation.X, 1000.f);
            t.translation.Y = std::fmod(t.translation.Y, 1000.f);
            setMaterialTextureTransform(node, i, t);
        }
    }
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* UVAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new UVAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- animateFrame ----------------------------------------------------------------------------

const c8* const FrameAnimator::loopFramesLiterals[] = {"Unchanged", "True", "False", nullptr};

// Starts disabled, unlike a continuous effect: the switch waits until something enables it.
FrameAnimator::FrameAnimator() { m_enabled = false; }

const PropertyTable& FrameAnimator::properties()
{
    using F = FrameAnimator;
    static const PropertyTable table = makePropertyTable<F>(&Animator::properties(), [](auto& t) {
        t.add("LoopFrames", &F::loopFrames).enumeration(loopFramesLiterals);
        t.add("UseAnimationFrom", &F::useAnimationFrom).as(PVK_PATH);
        t.add("CharAnimationName", &F::charAnimationName);
        t.add("StartFrame", &F::startFrame);
        t.add("EndFrame", &F::endFrame);
        t.add("BlendTime", &F::blendTime);
        t.add("ChangeFPS", &F::changeFps);
        t.add("NewFPS", &F::newFps);
        t.add("NextAnimatorID", &F::nextAnimatorId);
    });
    return table;
}

void FrameAnimator::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    Animator::chooseAttributesToWrite(filter, options);
    if (!changeFps)
        filter.skip("NewFPS");
    // An editor needs to see the field even when it is unset; other writes leave out the -1 that
    // means no next animator.
    if (!hasWriteFlag(options, io::EARWF_FOR_EDITOR) && nextAnimatorId == -1)
        filter.skip("NextAnimatorID");
}

void FrameAnimator::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    Animator::deserializeAttributes(in, options);
    if (!useAnimationFrom.empty() && !isAllowedLevelPath(useAnimationFrom.c_str(), "animateFrame", "UseAnimationFrom"))
        useAnimationFrom = "";
    if (!std::isfinite(blendTime) || blendTime < 0.f)
        blendTime = 1.f;
    // New settings have to be applied again, even where the previous ones already were.
    m_applied = false;
}

// Applies the clip settings in one call and then blocks itself. Only a physics object with a mesh
// node has its mesh changed, but the call counts as done for other nodes too.
void FrameAnimator::animateNode(scene::ISceneNode* node, u32 timeMs)
{
    if (!node || !m_enabled || m_applied)
        return;
    const AnimatorServices& services = animatorServices();
    if (SceneObject* physics = sceneObjectCast(node, SOT_PHYSICS)) {
        // The ids -1 and 0 are not reported. The next animator's id below is passed on even when
        // it is -1.
        if (m_id != -1 && m_id != 0 && services.setFrameAnimatorId)
            services.setFrameAnimatorId(physics, m_id);
        if (services.setPendingAnimator)
            services.setPendingAnimator(physics, nextAnimatorId);
        scene::IAnimatedMeshSceneNode* mesh =
            services.getAnimatedMeshNode ? services.getAnimatedMeshNode(physics) : nullptr;
        if (mesh) {
            // Names shorter than two characters count as unset. Both meshes must be skinned before
            // the casts below, because static_cast checks nothing at run time.
            if (useAnimationFrom.size() >= 2)
                if (scene::ISceneManager* smgr = mesh->getSceneManager())
                    if (scene::IAnimatedMesh* source = smgr->getMesh(useAnimationFrom))
                        if (mesh->getMesh() && mesh->getMesh()->getMeshType() == scene::EAMT_SKINNED
                            && source->getMeshType() == scene::EAMT_SKINNED)
                            static_cast<scene::ISkinnedMesh*>(mesh->getMesh())
                                ->useAnimationFrom(static_cast<scene::ISkinnedMesh*>(source));
            // The small addition keeps the transition time above zero. Irrlicht selects joint
            // control for such a time, so with no blending wanted the joint mode has to be cleared
            // after this call, not before it.
            mesh->setTransitionTime(blendTime + 0.001f);
            if (blendTime == 0.f)
                mesh->setJointMode(scene::EJUOR_NONE);
            // Follows the order of loopFramesLiterals: 1 is "True" and 2 is "False". With 0,
            // "Unchanged", the mesh keeps its current loop mode.
            if (loopFrames == 1)
                mesh->setLoopMode(true);
            else if (loopFrames == 2)
                mesh->setLoopMode(false);
            if (changeFps)
                mesh->setAnimationSpeed(newFps);
            // A character plays the named clip of its profile in place of the given frames.
            s32 first = startFrame, last = endFrame;
            // The range is passed to be overwritten; if the service leaves it alone, the given
            // frames stay in force.
            if (charAnimationName.size() >= 2 && services.getCharacterClipRange)
                services.getCharacterClipRange(physics, charAnimationName.c_str(), first, last);
            // An end frame of 0 means that no range was given, so the default settings can change
            // blending or speed without moving the clip.
            if (last != 0)
                mesh->setFrameLoop(first, last);
        }
    }
    // While running, m_applied stays false, so enabling is enough to apply again. Otherwise
    // m_enabled keeps its saved value, and m_applied blocks repeats until the attributes are
    // loaded again.
    if (runState().runtimeActive)
        m_enabled = false; // a trigger enables it again to apply again
    else
        m_applied = true;
    Animator::animateNode(node, timeMs);
}

scene::ISceneNodeAnimator* FrameAnimator::createClone(scene::ISceneNode*, scene::ISceneManager*)
{
    auto* copy = new FrameAnimator();
    copyAnimatorAttributes(*this, *copy);
    return copy;
}

// ---- factory ---------------------------------------------------------------------------------

scene::ISceneNodeAnimator* createColorAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    // The factories ignore both arguments and attach nothing. The caller receives a new object
    // with one reference and has to drop it when done.
    return new ColorAnimator();
}
scene::ISceneNodeAnimator* createTextureAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new TextureAnimator();
}
scene::ISceneNodeAnimator* createUVAnimator(scene::ISceneNode*, scene::ISceneManager*) { return new UVAnimator(); }
scene::ISceneNodeAnimator* createFrameAnimator(scene::ISceneNode*, scene::ISceneManager*)
{
    return new FrameAnimator();
}
