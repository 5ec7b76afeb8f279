#pragma once

// The game's picture element and the base of most of its own elements (screens, buttons,
// texts): a texture drawn stretched, unscaled or as a nine-slice frame, with a colour, an
// opacity, a drop shadow and per-state colours, a list of named timed animators, and the
// placement operations the screens lay out their elements with.

#include "content/texture/TextureAnimation.h"
#include "gui/GUIElementBase.h"

#include <EMaterialTypes.h>
#include <IGUIImage.h>
#include <S3DVertex.h>
#include <SColor.h>
#include <SMaterial.h>
#include <rect.h>
#include <vector2d.h>

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class GUIElementAnimator;
class TextureRegistry;
namespace irr::video {
class IVideoDriver;
}

// Colours of one state of the element that selects them (a button's state).
// Colours and pictures of one state of the element that selects them (a button's state).
// The pictures are set through GUIImage::setStateImage, which holds a reference to them.
struct GUIStateStyle
{
    irr::video::SColor color{255, 255, 255, 255};
    irr::video::SColor shadowColor{0};
    irr::video::SColor overlayColor{255, 255, 255, 255};
    irr::video::ITexture* image = nullptr;        // grabbed
    irr::video::ITexture* overlayImage = nullptr; // grabbed
    bool hasColor = false;
    bool hasShadowColor = false;
    bool hasOverlayColor = false;
};

// The nine pieces of a nine-slice frame in drawing order: left column top, middle, bottom,
// then the middle column, then the right column (index = column * 3 + row).
struct NineSlice
{
    std::array<irr::core::recti, 9> dest;
    std::array<irr::core::recti, 9> source;
};

// Cuts dest into nine pieces whose corners are cornerPixels square (or, when 0, the smaller
// of the element's width and height times the fractions), never more than half the element,
// and the source picture (0,0)-(sourceSize) into the matching pieces by the fractions.
NineSlice computeNineSlice(const irr::core::recti& dest, const irr::core::dimension2di& sourceSize,
                           const irr::core::vector2df& cornerFractions, irr::s32 cornerPixels);

// Draws one textured quad: source (all zero: the whole texture) mapped onto dest, turned by
// rotation degrees about dest's centre, with corner colours (upper left, lower left, lower
// right, upper right; null: white) multiplying the texture. With wrap the texture repeats
// where the source runs past its edges. The transforms are kept as they were.
// effectTexture, when given, goes into texture layer 2 (the image shader's noise).
void drawTexturedQuad(irr::video::IVideoDriver* driver, irr::video::E_MATERIAL_TYPE materialType,
                      irr::video::ITexture* texture, const irr::core::recti& dest, const irr::core::recti& source,
                      const irr::video::SColor* colors, bool useAlpha, float rotation, bool wrap = false,
                      irr::video::ITexture* effectTexture = nullptr);

// Draws four vertices already in the device's -1..1 space (upper left, upper right, lower
// right, lower left) with the material; the transforms are kept as they were.
void drawDeviceQuad(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                    const irr::video::S3DVertex (&vertices)[4]);

// The product of two 0-255 opacities; either one at 255 leaves the other exact.
irr::u32 multiplyAlpha(irr::u32 a, irr::u32 b);

class GUIImage : public GUIElementBase<irr::gui::IGUIImage>
{
public:
    using ElementCallback = std::function<void(GUIImage*)>;

    GUIImage(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
             const irr::core::recti& rectangle);
    ~GUIImage() override;

    // ---- engine element ----
    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    void setVisible(bool visible) override;
    const irr::c8* getTypeName() const override { return "GUIImage"; }
    void addPictureState(PictureSignature& signature) const override;
    bool isPictureVisible(bool visible) const override { return m_drawOnly ? m_storedVisible : visible; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    // ---- IGUIImage ----
    void setImage(irr::video::ITexture* texture) override;
    irr::video::ITexture* getImage() const override { return m_texture; }
    void setColor(irr::video::SColor color) override { m_color = color; }
    irr::video::SColor getColor() const override { return m_color; }
    void setScaleImage(bool scale) override { m_scaleImage = scale; }
    bool isImageScaled() const override { return m_scaleImage; }
    void setUseAlphaChannel(bool use) override { m_useAlphaChannel = use; }
    bool isAlphaChannelUsed() const override { return m_useAlphaChannel; }

    // ---- picture ----
    // Loads the texture of that path through the video driver; an empty path, or one that
    // fails to load, leaves the element without texture and with an empty path.
    virtual void setTexturePath(const std::string& path);
    virtual const std::string& getTexturePath() const { return m_texturePath; }
    // As setTexturePath, but a DDS file the driver does not hold yet loads on a job thread
    // (through the ScreenManager's texture registry; at once without one). Until its pixels
    // are in, the element shows kThreadedPlaceholder in its place.
    virtual void setTexturePathThreaded(const std::string& path);
    static constexpr const char* kThreadedPlaceholder = "Content/Models/Editor/Transparent.dds";
    // The texture shown meanwhile while the element's own is still loading; null otherwise.
    irr::video::ITexture* getPendingPlaceholder() const { return m_placeholder; }
    // Whether the content pipeline still loads the texture (false without a registry).
    static bool isTexturePending(irr::video::ITexture* texture);

    // ---- flip-books ----
    // Takes the frames of a sprite animation file (from the shared cache) in place of the
    // texture; the same path again, whatever its letter case, keeps the running animation.
    void loadTextureAnimation(const std::string& path);
    // Copies the animation into the element's own (the element's handler stays).
    virtual void setTextureAnimation(const TextureAnimation& animation);
    void clearTextureAnimation();
    TextureAnimation* getTextureAnimation() const { return m_textureAnimation.get(); }
    const std::string& getTextureAnimationPath() const { return m_textureAnimPath; }
    void stopTextureAnimation();
    void setTextureAnimationFrame(irr::s32 frame);
    void setTextureAnimationFrameTime(float seconds);
    void setTextureAnimationLooping(bool looping);
    // With it, one frame advances the flip-book by at most 1/60 s (and never backwards).
    void setClampAnimationStep(bool clamp) { m_clampAnimationStep = clamp; }
    // The flip-book wrapped or reached an end; for derived elements.
    virtual void onTextureAnimationEvent() {}
    // Replaces the alpha byte of the colour.
    virtual void setAlpha(irr::u32 a);
    virtual void setDrawOnly(bool drawOnly) { m_drawOnly = drawOnly; }
    // The size that alignment without a reference element measures against: the screen's.
    virtual irr::s32 getReferenceWidth() const;
    virtual irr::s32 getReferenceHeight() const;
    // The state that selects the state style when this element is another's state source
    // (a button's state; a plain image is always in state 0).
    virtual irr::s32 getStyleState() const { return 0; }

    // The element opacity, combined with every draw colour's alpha; setTreeAlpha also gives
    // it to the images, buttons and texts below (not to other element kinds, but to theirs).
    irr::s32 getOpacity() const { return m_alpha; }
    void setOpacity(irr::s32 alpha) { m_alpha = alpha; }
    void setTreeAlpha(irr::s32 alpha);

    void setCropToElement(bool crop) { m_cropToElement = crop; }
    void setShadowOffset(irr::s32 x, irr::s32 y) { m_shadowOffset.set(x, y); }
    void setShadowColor(irr::video::SColor color) { m_shadowColor = color; }
    irr::video::SColor getShadowColor() const { return m_shadowColor; }
    void setNineSlice(const irr::core::vector2df& cornerFractions, irr::s32 cornerPixels);
    void setRotation(float degrees) { m_rotation = degrees; }
    // Draws through the element's own textured quad even without rotation (custom materials).
    void setForceQuad(bool force) { m_forceQuad = force; }
    void setMaterialType(irr::video::E_MATERIAL_TYPE type) { m_materialType = type; }
    irr::video::E_MATERIAL_TYPE getMaterialType() const { return m_materialType; }
    bool isForceQuad() const { return m_forceQuad; }
    // A custom material: the element draws through its own quad with the material type, and
    // the built-in image shader takes the parameter as its mode (4: the colour cut out by the
    // picture). A type below 0 (a shader that is not made) keeps the plain material. Switched
    // off, the element draws its plain picture again.
    void setCustomMaterial(irr::s32 type, float parameter);
    void clearCustomMaterial();
    bool hasCustomMaterial() const { return m_customMaterial; }
    float getCustomMaterialParameter() const { return m_customParameter; }
    // The screen-copy noise effect: the element draws through the built-in image shader
    // (builtInShaderMaterial(1)) with the noise texture in layer 2 and the effect values mode 2,
    // 0.05 and strength x 0.015, and turns the effect on. Without that shader it keeps its own
    // material (and still draws through its quad).
    void useScreenCopyTexture(float strength);
    // Whether the effect is on: on, the image shader gets the element's values and noise
    // texture; off, it draws the plain picture.
    bool usesScreenCopyTexture() const { return m_screenCopy; }
    void setNoiseEffect(bool on) { m_screenCopy = on; }
    // The three effect values: the shader mode, then its first and second parameter.
    void setNoiseValues(float mode, float param1, float param2);
    void setNoiseMode(float mode) { m_shaderMode = mode; }
    // Values A and B of the effect: the picture's weight and the noise's (1 and 0 show the
    // picture as it is). Non-finite values are ignored.
    void setNoiseBlend(float a, float b);
    float getNoiseBlendA() const { return m_noiseBlendA; }
    float getNoiseBlendB() const { return m_noiseBlendB; }
    // The image shader's values of this element: mode, first and second parameter.
    float getShaderMode() const { return m_shaderMode; }
    float getShaderParam1() const { return m_shaderParam1; }
    float getShaderParam2() const { return m_shaderParam2; }
    irr::video::ITexture* getEffectTexture() const { return m_effectTexture; }
    static constexpr const char* kNoiseTexturePath = "Content/FX/RGBNoise.dds";
    // The material type of a built-in shader by index, from the source the Game sets; -1
    // without a source or when the shader is not made.
    static irr::s32 builtInShaderMaterial(irr::s32 index);
    static void setShaderMaterialSource(std::function<irr::s32(irr::s32 index)> source);
    void setFillScreen(bool fill) { m_fillScreen = fill; }
    void setClickCallback(ElementCallback callback) { m_clickCallback = std::move(callback); }
    void setPreDrawCallback(ElementCallback callback) { m_preDrawCallback = std::move(callback); }
    void setStateSource(GUIImage* source) { m_stateSource = source; }
    // Made on first use; a state outside 0-5 gives state 0's record.
    GUIStateStyle& getStateStyle(irr::s32 state);
    bool hasStateStyles() const { return m_stateStyles != nullptr; }
    // The state's picture (or the picture drawn over the children), referenced; null clears.
    void setStateImage(irr::s32 state, irr::video::ITexture* texture);
    void setStateOverlayImage(irr::s32 state, irr::video::ITexture* texture);
    GUIImage* getStateSource() const { return m_stateSource; }
    bool isOnScreen() const;
    const irr::core::position2di& getLastMousePos() const { return m_lastMousePos; }

    // The colour a draw uses: the colour with its alpha combined with the element opacity.
    irr::video::SColor effectiveColor(irr::video::SColor color) const;
    // Draws the element's picture into its absolute rectangle (stretched, unscaled or nine-slice).
    // A stretched picture with four corner colours (upper left, lower left, lower right, upper
    // right), through the driver's 2D draw, or the element's quad when rotated or forced.
    void drawTexture(irr::video::ITexture* texture, const irr::core::recti& dest, const irr::core::recti& source,
                     const irr::core::recti* clip, const irr::video::SColor* colors, bool useAlpha);
    void drawImage(irr::video::ITexture* texture, const irr::core::recti& source, irr::video::SColor color,
                   irr::video::SColor shadowColor);

    // ---- animators ----
    // Takes a reference. An animator of a name already attached stops and removes that one
    // and attaches nothing (GUITween::create removes first and so always replaces).
    void addAnimator(GUIElementAnimator* animator);
    void removeAnimator(GUIElementAnimator* animator);
    // An empty name removes nothing, not even the unnamed animators.
    void removeAnimatorsNamed(const std::string& name);
    void removeAllAnimators();
    void updateAnimators();
    irr::u32 getAnimatorCount() const { return static_cast<irr::u32>(m_animators.size()); }
    GUIElementAnimator* getAnimator(irr::u32 index) const;

    // ---- placement (on the relative rectangle; modes 0 near edge, 1 far edge, 2 centre) ----
    void alignElementTo(irr::gui::IGUIElement* element, irr::s32 hMode, irr::s32 vMode, irr::s32 offsetX,
                        irr::s32 offsetY, irr::gui::IGUIElement* reference);
    void alignElement(irr::gui::IGUIElement* element, irr::s32 hMode, irr::s32 vMode, irr::s32 offsetX,
                      irr::s32 offsetY);
    // Width and height around an anchor: 0 keeps the near edge, 1 the far edge, 2 the centre.
    void setWidth(irr::s32 width, irr::s32 anchorMode);
    void setHeight(irr::s32 height, irr::s32 anchorMode);
    void growWidth(irr::s32 delta, irr::s32 anchorMode);
    void setPositionX(irr::s32 x);
    void setPositionY(irr::s32 y);
    void moveBy(const irr::core::position2di& offset);
    void moveX(irr::s32 dx);
    void moveY(irr::s32 dy);
    void moveOutsideTopLeft();
    void clearRect();
    irr::core::position2di getTopCentre() const;
    irr::core::position2di getBottomCentre() const;
    // The starting rectangle that tweens return to; an all-zero one is first taken from now.
    const irr::core::recti& getBaseRect();
    void storeBaseRect();
    void restoreBaseRect();
    // The rectangle a picture is placed and sized from: the relative rectangle of the first
    // call, kept from then on whatever later placements do.
    const irr::core::recti& getOriginalRect();

protected:
    TextureAnimation& ensureTextureAnimation();
    void dropPlaceholder();
    // Shows a freshly looked-up texture (null: the look-up failed, which is logged).
    void takeLoadedTexture(const std::string& path, irr::video::ITexture* texture);
    // The ScreenManager's registry of threaded textures; null without one.
    static TextureRegistry* textureRegistry();

    ElementCallback m_clickCallback;
    ElementCallback m_preDrawCallback;
    std::unique_ptr<std::array<GUIStateStyle, 6>> m_stateStyles;
    std::unique_ptr<TextureAnimation> m_textureAnimation; // its endReached calls onTextureAnimationEvent
    std::unique_ptr<TextureAnimation> m_retiredAnimation; // cleared while firing; freed after the fire
    GUIImage* m_stateSource = nullptr;                    // not owned; set by the screens that build buttons
    std::vector<GUIElementAnimator*> m_animators;         // each grabbed
    std::vector<GUIElementAnimator*> m_animatorWalk;      // updateAnimators' copy, reused
    bool m_walkingAnimators = false;
    irr::video::ITexture* m_texture = nullptr;     // grabbed
    irr::video::ITexture* m_placeholder = nullptr; // grabbed while m_texture loads on a job thread
    std::string m_texturePath;
    std::string m_textureAnimPath;
    irr::video::SColor m_color{255, 255, 255, 255};
    irr::video::SColor m_shadowColor{180, 0, 0, 0};
    irr::s32 m_alpha = 255;
    irr::core::recti m_baseRect;
    irr::core::recti m_originalRect;
    bool m_originalRectKept = false;
    float m_textureFps = 30.0f;
    float m_rotation = 0.0f;
    irr::core::position2di m_shadowOffset{0, 0};
    irr::core::position2di m_lastMousePos{0, 0};
    irr::core::vector2df m_nineSliceCorner{0.0f, 0.0f};
    irr::s32 m_nineSliceBorder = 0;
    bool m_drawOnly = false;
    bool m_cropToElement = true;
    bool m_overrideTextureFps = false;
    bool m_useAlphaChannel = true;
    bool m_scaleImage = true;
    bool m_storedVisible = true;
    bool m_fillScreen = false;
    bool m_forceQuad = false;
    bool m_clampAnimationStep = false;
    bool m_animationUpdating = false; // inside the flip-book's update, whose handlers may clear it
    irr::video::E_MATERIAL_TYPE m_materialType = irr::video::EMT_ONETEXTURE_BLEND;
    bool m_customMaterial = false;
    float m_customParameter = 0.0f;
    // The screen-copy effect: the image shader's values and its noise texture (grabbed).
    bool m_screenCopy = false;
    float m_shaderMode = 0.0f;
    float m_shaderParam1 = 0.0f;
    float m_shaderParam2 = 0.0f;
    float m_noiseBlendA = 1.0f;
    float m_noiseBlendB = 0.0f;
    irr::video::ITexture* m_effectTexture = nullptr;
    // A coloured shadow's picture: the texture's alpha under white, tinted by the shadow colour.
    irr::video::ITexture* m_silhouetteSource = nullptr; // the texture it was made for (not held)
    irr::video::ITexture* m_silhouette = nullptr;       // grabbed; null when it could not be made
    // The silhouette of the texture (made once, shared by name in the driver); null when its
    // pixels cannot be read (then the shadow is the tinted texture).
    irr::video::ITexture* silhouetteFor(irr::video::ITexture* texture);
    void releaseSilhouette();
    // The element's quad through its material; with the screen-copy effect, its shader values
    // and noise texture too; with a custom material, its parameter as the shader's mode.
    void drawEffectQuad(irr::video::IVideoDriver* driver, irr::video::ITexture* texture, const irr::core::recti& dest,
                        const irr::core::recti& source, const irr::video::SColor* colors, bool useAlpha);
};

// Places an element of its own size at a point: mode 0 ends at the point, 1 starts there,
// 2 is centred on it; other modes only move by the offset.
void alignElementAtPoint(irr::gui::IGUIElement* element, const irr::core::position2di& point, irr::s32 hMode,
                         irr::s32 vMode, irr::s32 offsetX, irr::s32 offsetY);
// A rectangle of rect's size placed inside a container of container's size, in the
// container's own coordinates.
irr::core::recti alignRectInRect(const irr::core::recti& rect, const irr::core::recti& container, irr::s32 hMode,
                                 irr::s32 vMode, irr::s32 offsetX, irr::s32 offsetY);
