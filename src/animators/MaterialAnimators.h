/*
 * Declares four Animator subclasses whose public fields are their settings and whose private
 * fields hold the state of a run. Loading attributes fills the settings, then animateNode is
 * called with the node for each step and changes it in place. What is remembered about a node,
 * such as its first offsets or a copied mesh, belongs to one animator object, so an instance is
 * meant to stay with a single node.
 */
#pragma once

// Animators that change how a node looks: a colour fade of its materials, a flip-book
// texture, a scrolling texture offset and a one-shot switch of a mesh's animation clip.

#include "animators/Animator.h"
#include "animators/AnimatorServices.h"

#include <SColor.h>
#include <vector2d.h>

#include <memory>

namespace irr::scene {
class IAnimatedMesh;
}
#include <vector>

class ColorAnimator : public Animator
{
public:
    ColorAnimator();

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1005);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // The node's colour now: a light's, else the chosen material's diffuse colour.
    irr::video::SColor getCurrentColour(irr::scene::ISceneNode* node) const;
    // Also used to put originalColor back after disabling, which is why it takes the colour as an
    // argument.
    void applyColour(irr::scene::ISceneNode* node, irr::video::SColor colour) const;

    irr::f32 timeToComplete = 3.f;
    // Starting progress of the fade, 0..1, not a time.
    irr::f32 spawnTime = 0.f;
    bool startFromOriginalColor = true;
    // Overwritten with the node's colour at progress 0 while startFromOriginalColor is set.
    irr::video::SColor originalColor{0xffffffff};
    irr::video::SColor targetColor{0xffffffff};
    bool applyToAllMaterials = true;
    irr::s32 materialIndex = 0;
    bool loop = true;
    bool pingPong = true;
    bool resetOnDisable = true;
    // Set by code only.
    bool disableWhenFinished = false;
    // Limits the material write to the alpha channel.
    bool alphaOnly = false;

private:
    // Sign of the progress step, 1 at first; kept between calls so that a ping-pong run remembers
    // which way it is going.
    irr::f32 m_direction = 1.f;
};

class TextureAnimator : public Animator
{
public:
    TextureAnimator();
    ~TextureAnimator() override;

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1003);
    OWN_PROPERTY_TABLE;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    void setAnimationFile(const irr::c8* path);
    void setFrameRange(irr::s32 first, irr::s32 last);
    // May be null; the pointer is invalid after the next reload, so it should not be stored.
    TextureFrameSource* getFrames() const { return m_frames.get(); }

    irr::core::stringc animFilePath;
    irr::s32 textureIndex = 0;
    // Read when the frame source is built; changing it later has no effect until a reload.
    irr::f32 framesPerSecond = 30.f;
    bool textureOnly = false;
    bool loop = true;
    bool resetOnDisable = false;

private:
    void reload();

    std::unique_ptr<TextureFrameSource> m_frames;
    irr::scene::IAnimatedMesh* m_copiedMesh = nullptr; // one reference, dropped in the destructor
    // The texture coordinates of the copy's first buffer before any frame was mapped in.
    std::vector<irr::core::vector2df> m_recordedCoords;
    // Also set when there was no mesh to copy, so it does not prove that m_copiedMesh exists.
    bool m_coordsRecorded = false;
};

class UVAnimator : public Animator
{
public:
    UVAnimator();

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1004);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;

    // Offset added per unit of scaled time, in texture widths and heights.
    irr::core::vector2df translationSpeed{0.f, 0.f};
    bool applyToAllMaterials = true;
    irr::s32 materialIndex = 0;
    bool resetOnDisable = false;

private:
    // Indexed by material, one entry for each material the node had at the first enabled step.
    std::vector<irr::core::vector2df> m_startTranslations;
    bool m_recorded = false;
};

class FrameAnimator : public Animator
{
public:
    static const irr::c8* const loopFramesLiterals[];

    FrameAnimator();

    void animateNode(irr::scene::ISceneNode* node, irr::u32 timeMs) override;
    ANIMATOR_TYPE(1002);
    OWN_PROPERTY_TABLE;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    // Stays false after a switch made while the runtime is active, because that case clears
    // m_enabled instead.
    bool isApplied() const { return m_applied; }

    irr::s32 loopFrames = 0; // "Unchanged", "True", "False"
    irr::core::stringc useAnimationFrom;
    irr::core::stringc charAnimationName;
    irr::s32 startFrame = 0;
    // 0 leaves the mesh's current frame range alone.
    irr::s32 endFrame = 0;
    irr::f32 blendTime = 1.f;
    bool changeFps = false;
    irr::f32 newFps = 30.f;
    irr::s32 nextAnimatorId = -1;

private:
    bool m_applied = false;
};
