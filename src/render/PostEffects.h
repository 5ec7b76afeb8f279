#pragma once

// The post-effect list: full-screen shader passes over the rendered frame, each with the
// phase it runs in, its effect group, its target size per quality level and the constants
// object that feeds its shader.

#include <dimension2d.h>
#include <irrTypes.h>
#include <matrix4.h>

#include <memory>
#include <string>
#include <vector>

namespace irr::video {
class ITexture;
class SMaterial;
} // namespace irr::video
class EffectHandler;
class PostShaderCallback;
struct PostEffectEntry;

// Sets an entry's uniforms before its quad is drawn and may touch the quad's material.
class PostEffectConstants
{
public:
    virtual ~PostEffectConstants() = default;
    virtual void onSetConstants(EffectHandler& effects, PostEffectEntry& entry, irr::video::SMaterial& quad) = 0;
    virtual void onSetMaterial(EffectHandler& effects, PostEffectEntry& entry, irr::video::SMaterial& quad)
    {
        (void)effects;
        (void)entry;
        (void)quad;
    }
    // True when the pass would hand its input on unchanged this frame (its strength is zero):
    // it is left out of the chain then.
    virtual bool isNeutral(const EffectHandler& effects) const
    {
        (void)effects;
        return false;
    }
};

struct PostEffectEntry
{
    PostEffectEntry() = default;
    PostEffectEntry(PostEffectEntry&& other) noexcept;
    PostEffectEntry& operator=(PostEffectEntry&& other) noexcept;
    ~PostEffectEntry();

    PostShaderCallback* constants = nullptr; // the shader manager's
    std::unique_ptr<PostEffectConstants> callback;
    int materialType = -1; // negative: the entry never runs
    int shaderIndex = 0;
    irr::video::ITexture* extraTexture = nullptr;  // grabbed
    irr::video::ITexture* secondTexture = nullptr; // grabbed
    int phase = 1;                                 // 1 final chain, 2 refraction step, 4 per view
    int group = -1;
    int targetLevel = 1;
    std::vector<irr::core::dimension2du> sizes; // by target level; zero is full size
    std::vector<irr::u8> allowed;               // by target level; past the end is allowed

    void setExtraTexture(irr::video::ITexture* texture);
    void setSecondTexture(irr::video::ITexture* texture);
    bool isLevelAllowed() const;
    irr::core::dimension2du sizeAtLevel() const;
};

namespace PostEffectPhase {
constexpr int Final = 1;
constexpr int Refraction = 2;
constexpr int PerView = 4;
} // namespace PostEffectPhase

// The motion blur's blend from the matrix recorded after the last draw towards the current
// one, by the milliseconds since the recording.
float motionBlurBlend(irr::u32 elapsedMs);

// The constants objects of the groups.
std::unique_ptr<PostEffectConstants> makeOcclusionConstants();
std::unique_ptr<PostEffectConstants> makeCombineConstants();
std::unique_ptr<PostEffectConstants> makeDepthOfFieldConstants();
std::unique_ptr<PostEffectConstants> makeDepthOfFieldBlurConstants();
std::unique_ptr<PostEffectConstants> makeMotionBlurConstants();
std::unique_ptr<PostEffectConstants> makeBloomConstants();
std::unique_ptr<PostEffectConstants> makeColourGradingConstants();
