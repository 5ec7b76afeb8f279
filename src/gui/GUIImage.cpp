/*
 * Puts a texture on the screen as a GUI element: stretched, at its own size, tiled, cut into nine
 * pieces or as the current cell of a flip-book, with tint, opacity, rotation and shadow. The draw
 * picks the texture (or a placeholder while it loads) and the state's colours, and drawImage then
 * ends in the driver's 2D draw or in a textured quad in device coordinates. OnPostRender moves
 * time on for the animators and the flip-book, whose handlers may change the element while they
 * run. Textures are grabbed when they are taken in and dropped when they are replaced or the
 * element dies. The placement functions at the end work on relative rectangles, one axis at a
 * time.
 */
#include "gui/GUIImage.h"

#include "content/texture/TextureRegistry.h"
#include "core/RunState.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MaterialMatrices.h"
#include "core/util/TextUtils.h"
#include "gui/GUIElementAnimator.h"
#include "gui/GUIElementTypes.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "render/SpecialShaderCallbacks.h"

#include <IAttributes.h>
#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <S3DVertex.h>
#include <SMaterial.h>

#include <algorithm>
#include <cmath>

using irr::s32;
using irr::u32;
using irr::core::recti;
using irr::video::SColor;

// Cuts the destination and the texture into three columns and three rows. The fractions measure
// the corner in the texture; on the screen it is cornerPixels or, when that is 0, the smaller of
// the two fractions of the destination, so that corners come out square. The pieces are stored
// column by column: index 3 is the top of the middle column and index 4 the centre.
NineSlice computeNineSlice(const recti& dest, const irr::core::dimension2di& sourceSize,
                           const irr::core::vector2df& cornerFractions, s32 cornerPixels)
{
    const s32 w = dest.getWidth();
    const s32 h = dest.getHeight();
    s32 j = cornerPixels;
    if (j == 0)
        j = std::min(static_cast<s32>(static_cast<float>(w) * cornerFractions.X),
                     static_cast<s32>(static_cast<float>(h) * cornerFractions.Y));
    // A corner takes at most half of either side, so opposite corners cannot overlap: 20 pixels
    // asked for in a 100 by 30 destination become 15, and the middle row is then 0 high.
    j = std::min({j, w / 2, h / 2});

    const s32 m = static_cast<s32>(static_cast<float>(sourceSize.Width) * cornerFractions.X);
    const s32 o = static_cast<s32>(static_cast<float>(sourceSize.Height) * cornerFractions.Y);
    // A texture 64 wide with a fraction of 0.25 is cut at 0, 16, 48 and 64.
    const s32 sx[4] = {0, m, sourceSize.Width - m, sourceSize.Width};
    const s32 sy[4] = {0, o, sourceSize.Height - o, sourceSize.Height};
    const s32 dx[4] = {dest.UpperLeftCorner.X, dest.UpperLeftCorner.X + j, dest.LowerRightCorner.X - j,
                       dest.LowerRightCorner.X};
    const s32 dy[4] = {dest.UpperLeftCorner.Y, dest.UpperLeftCorner.Y + j, dest.LowerRightCorner.Y - j,
                       dest.LowerRightCorner.Y};
    NineSlice out;
    for (int col = 0; col < 3; ++col)
        for (int row = 0; row < 3; ++row) {
            out.dest[col * 3 + row] = recti(dx[col], dy[row], dx[col + 1], dy[row + 1]);
            out.source[col * 3 + row] = recti(sx[col], sy[row], sx[col + 1], sy[row + 1]);
        }
    return out;
}

// Draws the rectangle as two triangles, which allows a rotation and a material of the caller's
// choice. The colours are null for white or four entries in the order the driver's draw2DImage
// takes them. There is no clip rectangle.
void drawTexturedQuad(irr::video::IVideoDriver* driver, irr::video::E_MATERIAL_TYPE materialType,
                      irr::video::ITexture* texture, const recti& dest, const recti& source, const SColor* colors,
                      bool useAlpha, float rotation, bool wrap, irr::video::ITexture* effectTexture)
{
    if (!driver || !texture)
        return;
    const irr::core::dimension2du size = texture->getOriginalSize();
    const irr::core::dimension2du target = driver->getCurrentRenderTargetSize();
    // All four sizes are divisors further down.
    if (size.Width == 0 || size.Height == 0 || target.Width == 0 || target.Height == 0)
        return;
    float u0 = 0.0f, v0 = 0.0f, u1 = 1.0f, v1 = 1.0f;
    // A source whose lower right corner is zero on both axes stands for the whole texture.
    // Otherwise texels become fractions: 32 to 64 in a texture 128 wide give 0.25 to 0.5.
    if (source.LowerRightCorner.X != 0 || source.LowerRightCorner.Y != 0) {
        u0 = static_cast<float>(source.UpperLeftCorner.X) / static_cast<float>(size.Width);
        v0 = static_cast<float>(source.UpperLeftCorner.Y) / static_cast<float>(size.Height);
        u1 = static_cast<float>(source.LowerRightCorner.X) / static_cast<float>(size.Width);
        v1 = static_cast<float>(source.LowerRightCorner.Y) / static_cast<float>(size.Height);
    }

    irr::video::SMaterial material;
    // Without alpha the material asked for is dropped and the quad is opaque, so a shader material
    // needs useAlpha as well.
    material.MaterialType = useAlpha ? materialType : irr::video::EMT_SOLID;
    // This material reads its blend factors from its parameter. The alpha is the vertex colour's
    // times the texture's, which lets the tint fade the picture.
    if (material.MaterialType == irr::video::EMT_ONETEXTURE_BLEND)
        material.MaterialTypeParam = irr::video::pack_textureBlendFunc(
            irr::video::EBF_SRC_ALPHA, irr::video::EBF_ONE_MINUS_SRC_ALPHA, irr::video::EMFN_MODULATE_1X,
            irr::video::EAS_VERTEX_COLOR | irr::video::EAS_TEXTURE);
    // A shader material sets its blending before the engine applies the material's blend
    // operation, which, left at none, would switch blending off again after a 2D draw.
    if (useAlpha && material.MaterialType > irr::video::EMT_ONETEXTURE_BLEND)
        material.BlendOperation = irr::video::EBO_ADD;
    material.Lighting = false;
    material.ZWriteEnable = false;
    material.ZBuffer = irr::video::ECFN_NEVER; // no depth test
    material.AntiAliasing = irr::video::EAAM_OFF;
    material.BackfaceCulling = false;
    material.TextureLayer[0].Texture = texture;
    // Clamping keeps samples at the border from taking in texels of the opposite edge; a tiled
    // picture needs the repeat, as its coordinates go past 1.
    const auto clampMode = wrap ? irr::video::ETC_REPEAT : irr::video::ETC_CLAMP_TO_EDGE;
    material.TextureLayer[0].TextureWrapU = static_cast<irr::u8>(clampMode);
    material.TextureLayer[0].TextureWrapV = static_cast<irr::u8>(clampMode);
    if (effectTexture)
        material.TextureLayer[2].Texture = effectTexture;

    // The corners are placed in pixels and mapped to the device's -1..1 here, so the three
    // transforms can all be the identity.
    const float cx = static_cast<float>(dest.UpperLeftCorner.X + dest.LowerRightCorner.X) * 0.5f;
    const float cy = static_cast<float>(dest.UpperLeftCorner.Y + dest.LowerRightCorner.Y) * 0.5f;
    const float hw = static_cast<float>(dest.getWidth()) * 0.5f;
    const float hh = static_cast<float>(dest.getHeight()) * 0.5f;
    const float radians = rotation * irr::core::DEGTORAD;
    const float c = std::cos(radians);
    const float sn = std::sin(radians);
    const SColor white(255, 255, 255, 255);
    // Upper left, upper right, lower right, lower left.
    const float corners[4][2] = {{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}};
    const float uv[4][2] = {{u0, v0}, {u1, v0}, {u1, v1}, {u0, v1}};
    // The vertices run clockwise from the upper left, while the colours come as upper left, lower
    // left, lower right, upper right; entries 1 and 3 therefore change places.
    const SColor tint[4] = {colors ? colors[0] : white, colors ? colors[3] : white, colors ? colors[2] : white,
                            colors ? colors[1] : white};
    irr::video::S3DVertex vertices[4];
    for (int i = 0; i < 4; ++i) {
        // The turn is made about the rectangle's centre while the corners are still in pixels:
        // after the mapping it would distort the picture on a target that is not square. As y
        // grows downwards, a positive angle turns clockwise on the screen.
        const float x = cx + corners[i][0] * c - corners[i][1] * sn;
        const float y = cy + corners[i][0] * sn + corners[i][1] * c;
        // Pixel 0 becomes -1 and the far edge 1, with y flipped because the device's y points up.
        // On a 1920 by 1080 target, pixel (960, 270) lands at (0, 0.5).
        vertices[i] = irr::video::S3DVertex(x * 2.0f / static_cast<float>(target.Width) - 1.0f,
                                            1.0f - y * 2.0f / static_cast<float>(target.Height), 0.5f, 0.0f, 0.0f,
                                            -1.0f, tint[i], uv[i][0], uv[i][1]);
    }
    drawDeviceQuad(driver, material, vertices);
}

// Draws four corners that are already in device coordinates and puts the three transforms back
// afterwards, so that later draws find them as they were. The corners must go round the quad in
// order, because the two triangles share the diagonal from 0 to 2.
void drawDeviceQuad(irr::video::IVideoDriver* driver, const irr::video::SMaterial& material,
                    const irr::video::S3DVertex (&vertices)[4])
{
    const irr::u16 indices[6] = {0, 1, 2, 0, 2, 3};
    const irr::core::matrix4 world = driver->getTransform(irr::video::ETS_WORLD);
    const irr::core::matrix4 view = driver->getTransform(irr::video::ETS_VIEW);
    const irr::core::matrix4 projection = driver->getTransform(irr::video::ETS_PROJECTION);
    driver->setTransform(irr::video::ETS_WORLD, irr::core::IdentityMatrix);
    driver->setTransform(irr::video::ETS_VIEW, irr::core::IdentityMatrix);
    driver->setTransform(irr::video::ETS_PROJECTION, irr::core::IdentityMatrix);
    // The driver copies what it is handed into its own material: handed one with a texture
    // matrix in every layer, it copies them into its own without touching the heap.
    static irr::video::SMaterial kept = defaultMaterialWithMatrices();
    // One material object serves all calls, so it has to be filled again before each use, and two
    // calls must not run side by side.
    copyMaterialKeepingMatrices(kept, material);
    driver->setMaterial(kept);
    driver->drawIndexedTriangleList(vertices, 4, indices, 2);
    if (material.MaterialType > irr::video::EMT_ONETEXTURE_BLEND) {
        // A shader material is only let go when the driver switches to another 3D material:
        // a degenerate triangle in a plain one does that before the next 2D draw.
        static const irr::video::SMaterial plain = [] {
            irr::video::SMaterial made = defaultMaterialWithMatrices();
            made.Lighting = false;
            made.ZWriteEnable = false;
            made.ZBuffer = irr::video::ECFN_NEVER;
            return made;
        }();
        driver->setMaterial(plain);
        // All three indices name the same vertex, so the triangle has no area and paints nothing.
        const irr::u16 none[3] = {0, 0, 0};
        driver->drawIndexedTriangleList(vertices, 1, none, 1);
    }
    driver->setTransform(irr::video::ETS_WORLD, world);
    driver->setTransform(irr::video::ETS_VIEW, view);
    driver->setTransform(irr::video::ETS_PROJECTION, projection);
}

// Multiplies two opacities, each a part of 255, and cuts the fraction: 128 and 128 give 64. When
// either is 255 the other comes back exactly, without a trip through floating point that could
// lose one.
u32 multiplyAlpha(u32 a, u32 b)
{
    if (b == 255)
        return a;
    if (a == 255)
        return b;
    return static_cast<u32>(static_cast<float>(a) / 255.0f * (static_cast<float>(b) / 255.0f) * 255.0f);
}

// The base rectangle starts as the one given here, so restoreBaseRect has somewhere to go back to
// before storeBaseRect is ever called.
GUIImage::GUIImage(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, s32 id,
                   const recti& rectangle)
    : GUIElementBase(environment, parent, id, rectangle), m_baseRect(rectangle)
{
    Type = guiElementType(GUI_TYPE_IMAGE);
}

// Each drop gives back a reference this class took with grab, the state pictures' ones through
// replaceTexture. Clearing the flip-book also detaches its end handler, which points at this
// element.
GUIImage::~GUIImage()
{
    if (m_effectTexture)
        m_effectTexture->drop();
    releaseSilhouette();
    clearTextureAnimation();
    if (m_texture)
        m_texture->drop();
    if (m_placeholder)
        m_placeholder->drop();
    removeAllAnimators();
    if (m_stateStyles)
        for (GUIStateStyle& style : *m_stateStyles) {
            if (style.image)
                style.image->drop();
            if (style.overlayImage)
                style.overlayImage->drop();
        }
}

// ---- engine element ----

bool GUIImage::OnEvent(const irr::SEvent& event)
{
    if (event.EventType == irr::EET_MOUSE_INPUT_EVENT) {
        // Kept for every mouse event that arrives, not for clicks alone.
        m_lastMousePos.set(event.MouseInput.X, event.MouseInput.Y);
        // A click is the release of the left button inside the visible part of the element; where
        // the button went down does not matter. Only with a callback set is the event used up
        // here, otherwise it goes on to the parent.
        if (event.MouseInput.Event == irr::EMIE_LMOUSE_LEFT_UP && m_clickCallback && isEnabled()
            && AbsoluteClippingRect.isPointInside(m_lastMousePos)) {
            m_clickCallback(this);
            return true;
        }
    }
    return Parent ? Parent->OnEvent(event) : false;
}

void GUIImage::OnPostRender(u32 timeMs)
{
    if (IsVisible)
        updateAnimators();
    // Visibility is asked again after the animators and again after the children, since either may
    // have changed it.
    if (isVisible())
        for (irr::gui::IGUIElement* child : Children)
            child->OnPostRender(timeMs);
    if (m_textureAnimation && IsVisible) {
        // With the clamp on, a frame that took 0.5 s moves the flip-book by 0.0167 s only, so a
        // stall does not make it jump over cells.
        float dt = runState().getDeltaTime();
        if (m_clampAnimationStep)
            dt = std::clamp(dt, 0.0f, 0.0167f);
        // The animation's handlers may clear it: it is retired, not freed, while it fires.
        m_animationUpdating = true;
        m_textureAnimation->update(dt);
        m_animationUpdating = false;
        // Holds something only if clearTextureAnimation ran during the update; that object can go
        // now that its own update has returned.
        m_retiredAnimation.reset();
    }
}

// Both flags change together, because the draw of a draw-only element overwrites IsVisible from
// the stored one and clears it again at the end.
void GUIImage::setVisible(bool visible)
{
    IsVisible = visible;
    m_storedVisible = visible;
}

void GUIImage::draw()
{
    // A draw-only element is visible just for the length of its draw: the stored wish comes back
    // here, and the last lines hide it again, so OnPostRender does not run its animators or its
    // flip-book.
    if (m_drawOnly)
        IsVisible = m_storedVisible;
    if (!IsVisible)
        return;
    if (m_preDrawCallback)
        m_preDrawCallback(this);

    // A texture still loading on a job thread shows the placeholder in its place.
    irr::video::ITexture* picture = m_texture;
    // Readiness is asked at each draw, so the picture takes over, and the placeholder's reference
    // is given back, at the first draw after the loading is done.
    if (m_placeholder) {
        if (isTexturePending(m_texture))
            picture = m_placeholder;
        else
            dropPlaceholder();
    }
    // Stays empty without a picture. drawImage is still called then, because a flip-book brings
    // its own texture and cell.
    recti source(0, 0, 0, 0);
    if (picture)
        source = recti(0, 0, static_cast<s32>(picture->getOriginalSize().Width),
                       static_cast<s32>(picture->getOriginalSize().Height));
    SColor color = m_color;
    SColor shadow = m_shadowColor;
    if (m_stateStyles && m_stateSource) {
        // Each colour is looked up in three steps: the current state's style, then the style of
        // state 0, then the element's own colour. The two colours fall back separately, so a state
        // may change only one of them.
        const GUIStateStyle& state = getStateStyle(m_stateSource->getStyleState());
        const GUIStateStyle& first = (*m_stateStyles)[0];
        if (state.hasColor)
            color = state.color;
        else if (first.hasColor)
            color = first.color;
        if (state.hasShadowColor)
            shadow = state.shadowColor;
        else if (first.hasShadowColor)
            shadow = first.shadowColor;
    }
    drawImage(picture, source, color, shadow);

    // Children are drawn after the picture and so lie on top of it.
    if (isVisible())
        for (irr::gui::IGUIElement* child : Children)
            child->draw();
    if (m_drawOnly)
        IsVisible = false;
}

// Collects the values that decide what a draw paints, so that a change can be noticed without
// drawing. A new field that alters the picture has to be added here too, or a change of it alone
// leaves the signature as it was.
void GUIImage::addPictureState(PictureSignature& signature) const
{
    // A callback before the draw may change anything: such an element is drawn every time.
    if (m_preDrawCallback)
        signature.changeAlways();
    signature.add(m_texture);
    // The texture pointer stays the same when its loading ends, yet the draw switches from
    // placeholder to picture, so the pending state counts on its own.
    signature.add(isTexturePending(m_texture));
    signature.add(m_placeholder);
    if (m_textureAnimation) {
        // A flip-book moves to its next cell without any setter being called, so the cell itself
        // has to count.
        signature.add(m_textureAnimation->getCurrentTexture());
        signature.add(m_textureAnimation->getCurrentFrameRect());
    }
    signature.add(m_color);
    signature.add(m_shadowColor);
    signature.add(m_alpha);
    signature.add(m_rotation);
    signature.add(m_shadowOffset);
    signature.add(m_nineSliceCorner);
    signature.add(m_nineSliceBorder);
    signature.add(m_cropToElement);
    signature.add(m_useAlphaChannel);
    signature.add(m_scaleImage);
    signature.add(m_fillScreen);
    signature.add(m_forceQuad);
    signature.add(m_materialType);
    signature.add(m_customMaterial);
    signature.add(m_customParameter);
    signature.add(m_screenCopy);
    signature.add(m_shaderMode);
    signature.add(m_shaderParam1);
    signature.add(m_shaderParam2);
    signature.add(m_noiseBlendA);
    signature.add(m_noiseBlendB);
    signature.add(m_effectTexture);
    if (m_stateStyles) {
        // The state that selects the style, and the styles themselves (their pictures included).
        signature.add(m_stateSource ? m_stateSource->getStyleState() : -1);
        for (const GUIStateStyle& style : *m_stateStyles) {
            signature.add(style.color);
            signature.add(style.shadowColor);
            signature.add(style.overlayColor);
            signature.add(style.image);
            signature.add(style.overlayImage);
            signature.add(style.hasColor);
            signature.add(style.hasShadowColor);
            signature.add(style.hasOverlayColor);
        }
    }
}

// The opacity that setTreeAlpha spreads is kept apart from the colour's own alpha and multiplied
// in only here: a colour at 200 under an opacity of 51 is drawn at about 40. It is a signed value,
// so it is clamped before it becomes unsigned.
SColor GUIImage::effectiveColor(SColor color) const
{
    const u32 alpha = static_cast<u32>(std::clamp(m_alpha, 0, 255));
    color.setAlpha(multiplyAlpha(color.getAlpha(), alpha));
    return color;
}

void GUIImage::drawTexture(irr::video::ITexture* texture, const recti& dest, const recti& source, const recti* clip,
                           const SColor* colors, bool useAlpha)
{
    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!texture || !driver)
        return;
    // Only the driver's 2D call takes the clip rectangle; a rotated picture or one with a forced
    // quad goes out without it.
    if (!m_forceQuad && m_rotation == 0.0f)
        driver->draw2DImage(texture, dest, source, clip, colors, useAlpha);
    else
        drawEffectQuad(driver, texture, dest, source, colors, useAlpha);
}

namespace {

// While alive, the driver's 2D draws filter their textures, so a picture drawn larger or
// smaller than its texels stays smooth; the driver's 2D state goes back afterwards.
class SmoothScaling
{
public:
    explicit SmoothScaling(irr::video::IVideoDriver* driver) : m_change(driver)
    {
        // Filtering mixes neighbouring texels, so the clamp belongs with it: a wrapped border
        // would blend in the opposite edge.
        irr::video::SMaterialLayer& layer = m_change.material().TextureLayer[0];
        layer.BilinearFilter = true;
        layer.TextureWrapU = irr::video::ETC_CLAMP_TO_EDGE;
        layer.TextureWrapV = irr::video::ETC_CLAMP_TO_EDGE;
    }

private:
    Material2DChange m_change;
};

} // namespace

// The cases are tried in a fixed order, and the first that applies ends the call: flip-book, nine
// pieces, own size or tiles, stretched. A shadow is drawn before its picture so that it lies
// underneath; flip-books and unscaled pictures have none.
void GUIImage::drawImage(irr::video::ITexture* texture, const recti& source, SColor color, SColor shadowColor)
{
    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!driver)
        return;
    const SColor drawColor = effectiveColor(color);
    const SColor colors[4] = {drawColor, drawColor, drawColor, drawColor};
    // A clipping rectangle without area counts as no clipping, just like NoClip.
    const bool clipless = NoClip || AbsoluteClippingRect.getArea() == 0;
    const recti* clip = clipless ? nullptr : &AbsoluteClippingRect;

    if (m_textureAnimation) {
        // The flip-book's current cell replaces the element's picture, whatever it is.
        irr::video::ITexture* frameTexture = m_textureAnimation->getCurrentTexture();
        if (!frameTexture || isTexturePending(frameTexture))
            return;
        const recti frame = m_textureAnimation->getCurrentFrameRect();
        if (m_scaleImage) {
            const SmoothScaling smooth(driver);
            drawTexture(frameTexture, AbsoluteRect, frame, clip, colors, m_useAlphaChannel);
        } else {
            // Unscaled, the cell keeps its own size and hangs from the element's upper left
            // corner; the element's width and height play no part.
            const recti dest(AbsoluteRect.UpperLeftCorner,
                             AbsoluteRect.UpperLeftCorner + irr::core::vector2di(frame.getWidth(), frame.getHeight()));
            drawTexture(frameTexture, dest, frame, clip, colors, m_useAlphaChannel);
        }
        return;
    }
    // Not ready: its pixels are still the registry's stand-in, which the caller did not ask for.
    if (!texture || isTexturePending(texture))
        return;
    const bool hasShadow = m_shadowOffset.X != 0 || m_shadowOffset.Y != 0;

    // A fixed corner size or a horizontal fraction turns the nine pieces on; a vertical fraction
    // alone does not.
    if (m_nineSliceBorder != 0 || m_nineSliceCorner.X != 0.0f) {
        // Each piece is clipped by the driver together with its texels, so a frame that runs
        // past its clip is cut, never squeezed.
        const NineSlice slices = computeNineSlice(AbsoluteRect, {source.getWidth(), source.getHeight()},
                                                  m_nineSliceCorner, m_nineSliceBorder);
        const SmoothScaling smooth(driver);
        if (hasShadow && !hasGUIType(this, GUI_TYPE_FREETYPE_TEXT)) {
            SColor shadow = shadowColor;
            shadow.setAlpha(multiplyAlpha(drawColor.getAlpha(), shadowColor.getAlpha()));
            const SColor shadows[4] = {shadow, shadow, shadow, shadow};
            // The shadows of all nine pieces come before the first piece, otherwise one piece's
            // shadow would fall on its neighbour.
            for (int i = 0; i < 9; ++i)
                driver->draw2DImage(texture, slices.dest[i] + m_shadowOffset, slices.source[i], nullptr, shadows,
                                    m_useAlphaChannel);
        }
        // Pieces without area are left out, such as the middle row when the corners meet.
        for (int i = 0; i < 9; ++i)
            if (slices.dest[i].getArea() > 0)
                driver->draw2DImage(texture, slices.dest[i], slices.source[i], clip, colors, m_useAlphaChannel);
        return;
    }
    if (!m_scaleImage) {
        if (m_cropToElement) {
            // Tiled: the texture repeats at its own scale across the element, one texel row down.
            const recti tiles(0, 1, AbsoluteRect.getWidth(), AbsoluteRect.getHeight() + 1);
            // The source is as large as the element, not the texture, so the coordinates pass 1
            // and repeat: an element 250 wide over a texture 100 wide shows two and a half copies.
            drawTexturedQuad(driver, m_materialType, texture, AbsoluteRect, tiles, colors, m_useAlphaChannel,
                             m_rotation, true);
        } else {
            const recti dest(AbsoluteRect.UpperLeftCorner,
                             AbsoluteRect.UpperLeftCorner
                                 + irr::core::vector2di(source.getWidth(), source.getHeight()));
            drawTexture(texture, dest, source, clip, colors, m_useAlphaChannel);
        }
        return;
    }
    const SmoothScaling smooth(driver);
    if (hasShadow) {
        SColor shadow = shadowColor;
        // Multiplied with the picture's alpha, so that the shadow fades away together with its
        // picture.
        shadow.setAlpha(multiplyAlpha(shadowColor.getAlpha(), drawColor.getAlpha()));
        const SColor shadows[4] = {shadow, shadow, shadow, shadow};
        // A black shadow is the picture tinted black; any other colour fills the picture's
        // shape with that colour (tinting would keep the picture's own shading).
        irr::video::ITexture* silhouette = (shadowColor.color & 0x00FFFFFFu) != 0 ? silhouetteFor(texture) : nullptr;
        if (silhouette) {
            const irr::core::dimension2du from = texture->getOriginalSize();
            const irr::core::dimension2du to = silhouette->getOriginalSize();
            recti scaled = source;
            // The silhouette is made at the size the driver stores, which can differ from the
            // texture's original size, while the source counts original texels. For a texture 100
            // wide that is stored at 128, a source edge at 50 moves to 64.
            if (from != to && from.Width > 0 && from.Height > 0) {
                const float sx = static_cast<float>(to.Width) / static_cast<float>(from.Width);
                const float sy = static_cast<float>(to.Height) / static_cast<float>(from.Height);
                scaled = recti(static_cast<irr::s32>(static_cast<float>(source.UpperLeftCorner.X) * sx),
                               static_cast<irr::s32>(static_cast<float>(source.UpperLeftCorner.Y) * sy),
                               static_cast<irr::s32>(static_cast<float>(source.LowerRightCorner.X) * sx),
                               static_cast<irr::s32>(static_cast<float>(source.LowerRightCorner.Y) * sy));
            }
            drawTexture(silhouette, AbsoluteRect + m_shadowOffset, scaled, clip, shadows, true);
        } else {
            drawTexture(texture, AbsoluteRect + m_shadowOffset, source, clip, shadows, m_useAlphaChannel);
        }
    }
    // A fully transparent tint would paint nothing, so the draw is saved.
    if (drawColor.getAlpha() != 0)
        drawTexture(texture, AbsoluteRect, source, clip, colors, m_useAlphaChannel);
}

// ---- silhouette ----

void GUIImage::releaseSilhouette()
{
    if (m_silhouette)
        m_silhouette->drop();
    // Both are cleared together: silhouetteFor takes a matching source as proof that m_silhouette
    // is current, and would otherwise hand out a dropped texture.
    m_silhouette = nullptr;
    m_silhouetteSource = nullptr;
}

// Returns a white picture with the texture's alpha, for the caller to tint, or null when none can
// be made. It is registered with the driver under the texture's path and a suffix, so other
// elements with the same picture find it instead of building it again.
irr::video::ITexture* GUIImage::silhouetteFor(irr::video::ITexture* texture)
{
    if (texture == m_silhouetteSource)
        return m_silhouette;
    releaseSilhouette();
    // Noted before anything can fail: a texture that cannot be read is tried and logged once, and
    // later calls return the null straight away.
    m_silhouetteSource = texture;
    irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!driver || !texture)
        return nullptr;
    const irr::io::path name = texture->getName().getPath() + "#silhouette";
    irr::video::ITexture* made = driver->findTexture(name);
    if (!made) {
        const irr::video::ECOLOR_FORMAT format = texture->getColorFormat();
        // Only these four uncompressed formats are read pixel by pixel; for the rest the caller
        // falls back to tinting the picture itself.
        const bool readable = format == irr::video::ECF_A8R8G8B8 || format == irr::video::ECF_A1R5G5B5
                              || format == irr::video::ECF_R8G8B8 || format == irr::video::ECF_R5G6B5;
        void* pixels = readable ? texture->lock(irr::video::ETLM_READ_ONLY) : nullptr;
        if (!pixels) {
            logFormat("Warning: GUI image \"%s\": the pixels of \"%s\" cannot be read; its coloured shadow is "
                      "the tinted picture.",
                      getName(), texture->getName().getPath().c_str());
            return nullptr;
        }
        const irr::core::dimension2du size = texture->getSize();
        // The last argument makes the image copy the pixels, so it keeps its data after the unlock
        // on the next line.
        irr::video::IImage* picture = driver->createImageFromData(format, size, pixels, false);
        texture->unlock();
        irr::video::IImage* shape = driver->createImage(irr::video::ECF_A8R8G8B8, size);
        // White is neutral when colours are multiplied, so the tint comes out exactly as the
        // shadow colour, and only the alpha carries the shape.
        if (picture && shape) {
            for (irr::u32 y = 0; y < size.Height; ++y)
                for (irr::u32 x = 0; x < size.Width; ++x)
                    shape->setPixel(x, y, SColor(picture->getPixel(x, y).getAlpha(), 255, 255, 255));
            made = driver->addTexture(name, shape);
        }
        if (picture)
            picture->drop();
        if (shape)
            shape->drop();
    }
    // The element's own reference, besides the driver's, keeps the silhouette alive even if the
    // driver lets go of it; releaseSilhouette gives it back. This holds for a found texture as
    // well as for a new one.
    if (made)
        made->grab();
    m_silhouette = made;
    return m_silhouette;
}

// ---- picture ----

void GUIImage::setImage(irr::video::ITexture* texture)
{
    // The flip-book goes even if the texture is the one already set, because it would be shown in
    // its place.
    clearTextureAnimation();
    if (texture == m_texture)
        return;
    releaseSilhouette();
    dropPlaceholder();
    // The old texture is dropped before the new one is grabbed. That works because the two differ
    // here: the same texture has already returned above, and could otherwise lose its last
    // reference in between.
    if (m_texture)
        m_texture->drop();
    m_texture = texture;
    if (m_texture) {
        m_texture->grab();
        // This is the driver's name for the texture; takeLoadedTexture replaces it with the path
        // it was given.
        m_texturePath = m_texture->getName().getPath().c_str();
    } else {
        m_texturePath.clear();
    }
}

void GUIImage::setTexturePath(const std::string& path)
{
    // The same path again changes nothing, so a running flip-book goes on as well.
    if (path == m_texturePath)
        return;
    irr::video::ITexture* texture = nullptr;
    // An empty path leaves the texture null, which takes the picture away.
    if (!path.empty() && Environment && Environment->getVideoDriver())
        texture = Environment->getVideoDriver()->getTexture(path.c_str());
    takeLoadedTexture(path, texture);
}

void GUIImage::takeLoadedTexture(const std::string& path, irr::video::ITexture* texture)
{
    // An empty path is a wish for no picture and is not logged. A path that fails to load is, and
    // the old picture is taken away in both cases.
    if (!path.empty() && !texture)
        logFormat("Warning: GUI image \"%s\": texture \"%s\" could not be loaded.", getName(), path.c_str());
    setImage(texture);
    // The path as given, not the driver's absolute name, so that a saved layout stays portable.
    if (texture)
        m_texturePath = path;
    else
        m_texturePath.clear();
}

TextureRegistry* GUIImage::textureRegistry()
{
    // Null without a screen manager. Paths are then loaded at once, and no texture counts as
    // pending.
    ScreenManager* manager = ScreenManager::getInstance();
    return manager ? manager->getServices().textureRegistry : nullptr;
}

// Asks the registry for the texture, which may be handed over before its pixels are there; until
// then the element shows the placeholder. Without a registry the load happens here and now.
void GUIImage::setTexturePathThreaded(const std::string& path)
{
    TextureRegistry* registry = textureRegistry();
    if (!registry)
        setTexturePath(path);
    else if (path != m_texturePath)
        takeLoadedTexture(path, path.empty() ? nullptr : registry->request(path));
    // Comes after the new texture is in, because setImage drops the placeholder of the one before.
    // An element that still has one keeps it.
    if (m_texture && !m_placeholder && isTexturePending(m_texture) && Environment && Environment->getVideoDriver()) {
        m_placeholder = Environment->getVideoDriver()->getTexture(kThreadedPlaceholder);
        if (m_placeholder)
            m_placeholder->grab();
    }
}

bool GUIImage::isTexturePending(irr::video::ITexture* texture)
{
    TextureRegistry* registry = textureRegistry();
    // Null is never pending, and neither is anything when there is no registry to ask.
    return texture && registry && !registry->isReady(texture);
}

void GUIImage::dropPlaceholder()
{
    if (m_placeholder)
        m_placeholder->drop();
    m_placeholder = nullptr;
}

// ---- flip-books ----

TextureAnimation& GUIImage::ensureTextureAnimation()
{
    if (!m_textureAnimation) {
        m_textureAnimation = std::make_unique<TextureAnimation>();
        // Attached once, when the object is made, and not at each load, so the end of a run is
        // reported a single time.
        m_textureAnimation->endReached.addHandler(Callback<>(this, &GUIImage::onTextureAnimationEvent));
    }
    return *m_textureAnimation;
}

void GUIImage::loadTextureAnimation(const std::string& path)
{
    // Asking again for the flip-book that is already playing lets it run on from its current cell;
    // letter case makes no difference.
    if (m_texture && m_textureAnimation && path.size() == m_textureAnimPath.size()
        && equalsIgnoringAsciiCase(path.c_str(), m_textureAnimPath.c_str()))
        return;
    TextureAnimation& animation = ensureTextureAnimation();
    if (animation.getPath() != path)
        animation.loadCached(path);
    m_textureAnimPath = path;
}

void GUIImage::setTextureAnimation(const TextureAnimation& animation)
{
    TextureAnimation& own = ensureTextureAnimation();
    own = animation;
    m_textureAnimPath = own.getPath();
}

void GUIImage::clearTextureAnimation()
{
    if (!m_textureAnimation)
        return;
    m_textureAnimation->endReached.clear();
    // While its own update is running the object is still in use further up the call stack, so it
    // is set aside for OnPostRender to free. After the move the pointer is empty and the reset
    // below does nothing.
    if (m_animationUpdating)
        m_retiredAnimation = std::move(m_textureAnimation);
    m_textureAnimation.reset();
    m_textureAnimPath.clear();
}

// This and the three setters below reach a flip-book only if there is one. The values are not
// stored for later, so the animation has to be loaded first.
void GUIImage::stopTextureAnimation()
{
    if (m_textureAnimation)
        m_textureAnimation->stop();
}

void GUIImage::setTextureAnimationFrame(s32 frame)
{
    if (m_textureAnimation)
        m_textureAnimation->setFrame(frame);
}

void GUIImage::setTextureAnimationFrameTime(float seconds)
{
    if (m_textureAnimation)
        m_textureAnimation->setFrameTime(seconds);
}

void GUIImage::setTextureAnimationLooping(bool looping)
{
    if (m_textureAnimation)
        m_textureAnimation->setLooping(looping);
}

// Changes the alpha of the element's own colour, of which the low eight bits count: 256 becomes 0.
// The opacity of setTreeAlpha is a separate factor.
void GUIImage::setAlpha(u32 a) { m_color.setAlpha(a & 0xFF); }

s32 GUIImage::getReferenceWidth() const { return runState().screenWidth; }
s32 GUIImage::getReferenceHeight() const { return runState().screenHeight; }

// Sets the opacity of this element and of everything of the right kind below it, with a list of
// pending elements in place of recursion. The walk runs only when the value differs from the
// element's own, so a child added later takes it at the next change.
void GUIImage::setTreeAlpha(s32 alpha)
{
    if (m_alpha == alpha)
        return;
    m_alpha = alpha;
    // Depth first, the element before its children; only plain images, rich texts and buttons
    // take the opacity, but the walk goes on below every other kind.
    std::vector<irr::gui::IGUIElement*> pending;
    // Pushed from last to first, so that the first child is taken off the end first. Stepping back
    // from the first node gives the list's end value, which stops the loop.
    for (auto it = Children.getLast(); it != Children.end(); --it)
        pending.push_back(*it);
    while (!pending.empty()) {
        irr::gui::IGUIElement* e = pending.back();
        pending.pop_back();
        // The children's fields are written directly: calling setTreeAlpha on each would start a
        // walk of its own at every level.
        if (hasGUIType(e, GUI_TYPE_IMAGE) || hasGUIType(e, GUI_TYPE_FREETYPE_TEXT) || hasGUIType(e, GUI_TYPE_BUTTON))
            if (auto* image = dynamic_cast<GUIImage*>(e))
                image->m_alpha = alpha;
        const auto& children = e->getChildren();
        for (auto it = children.getLast(); it != children.end(); --it)
            pending.push_back(*it);
    }
}

// A horizontal fraction of 0 together with 0 pixels switches the nine pieces off again.
void GUIImage::setNineSlice(const irr::core::vector2df& cornerFractions, s32 cornerPixels)
{
    m_nineSliceCorner = cornerFractions;
    m_nineSliceBorder = cornerPixels;
}

// The six styles are made at the first call, so an element that never uses states carries none. A
// state outside 0 to 5 gets the style of state 0.
GUIStateStyle& GUIImage::getStateStyle(s32 state)
{
    if (!m_stateStyles)
        m_stateStyles = std::make_unique<std::array<GUIStateStyle, 6>>();
    if (state < 0 || state > 5)
        state = 0;
    return (*m_stateStyles)[static_cast<size_t>(state)];
}

namespace {

void replaceTexture(irr::video::ITexture*& slot, irr::video::ITexture* texture)
{
    // The new texture is grabbed before the old one is dropped, so setting the same texture again
    // cannot bring its count to zero. Null empties the slot.
    if (texture)
        texture->grab();
    if (slot)
        slot->drop();
    slot = texture;
}

} // namespace

void GUIImage::setStateImage(s32 state, irr::video::ITexture* texture)
{
    replaceTexture(getStateStyle(state).image, texture);
}

void GUIImage::setStateOverlayImage(s32 state, irr::video::ITexture* texture)
{
    replaceTexture(getStateStyle(state).overlayImage, texture);
}

// Looks at the left and top of the screen only: an element that has wholly left over one of these
// edges fails, while one past the right or bottom still passes.
bool GUIImage::isOnScreen() const { return AbsoluteRect.LowerRightCorner.X > 0 && AbsoluteRect.LowerRightCorner.Y > 0; }

// ---- attributes ----

void GUIImage::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const
{
    IGUIImage::serializeAttributes(out, options);
    out->addString("TexturePath", m_texturePath.c_str());
    out->addString("TextureAnimPath", m_textureAnimPath.c_str());
    out->addBool("UseAlphaChannel", m_useAlphaChannel);
    out->addColor("Color", m_color);
    out->addBool("ScaleImage", m_scaleImage);
    // A path of fewer than two characters counts as none, here and when reading, so the frame rate
    // is written only along with a flip-book's path.
    if (m_textureAnimPath.size() >= 2) {
        out->addBool("OverrideTextureFPS", m_overrideTextureFps);
        if (m_overrideTextureFps)
            out->addFloat("TextureFPS", m_textureFps);
    }
    out->addBool("FillScreen", m_fillScreen);
}

void GUIImage::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options)
{
    readEngineAttributes(in, options);
    // The engine's attributes can set IsVisible without going through setVisible; a stored flag
    // left behind would undo that at the next draw of a draw-only element.
    m_storedVisible = IsVisible;
    const std::string path = in->getAttributeAsString("TexturePath").c_str();
    if (path.size() >= 2) {
        // The path comes from a layout file: it must name something under Content/.
        if (isAllowedContentPath(path.c_str(), getName(), "TexturePath"))
            setTexturePath(path);
    } else {
        m_texturePath = path;
    }
    const std::string animationPath = in->getAttributeAsString("TextureAnimPath").c_str();
    // These three are applied only when present, so a layout without them leaves the current
    // values alone.
    if (in->existsAttribute("UseAlphaChannel"))
        setUseAlphaChannel(in->getAttributeAsBool("UseAlphaChannel"));
    if (in->existsAttribute("Color"))
        setColor(in->getAttributeAsColor("Color"));
    if (in->existsAttribute("ScaleImage"))
        setScaleImage(in->getAttributeAsBool("ScaleImage"));
    // The flip-book is handled after the texture because setTexturePath ends in setImage, which
    // clears any flip-book. A path too short to count does not stop one that is running.
    if (animationPath.size() < 2) {
        if (!m_textureAnimation)
            m_textureAnimPath = animationPath;
    } else if (isAllowedContentPath(animationPath.c_str(), getName(), "TextureAnimPath")) {
        m_overrideTextureFps = in->getAttributeAsBool("OverrideTextureFPS");
        loadTextureAnimation(animationPath);
        if (m_overrideTextureFps && in->existsAttribute("TextureFPS"))
            m_textureFps = in->getAttributeAsFloat("TextureFPS");
        // Frames per second become seconds per frame: 25 gives 0.04. A rate of 0 leaves the
        // animation's own timing and keeps the division from running into zero.
        if (m_overrideTextureFps && m_textureFps != 0.0f)
            setTextureAnimationFrameTime(1.0f / m_textureFps);
    }
    m_fillScreen = in->getAttributeAsBool("FillScreen");
    // Takes the place of the rectangle read with the engine's attributes, so a layout saved at one
    // screen size still fills another.
    if (m_fillScreen)
        setRelativePosition(recti(0, 0, runState().screenWidth, runState().screenHeight));
}

// ---- screen-copy effect ----

namespace {

// The one source for the whole program. As a local static it is made at first use, so it can be
// set or asked for at any point of the start-up.
std::function<irr::s32(irr::s32)>& shaderMaterialSource()
{
    static std::function<irr::s32(irr::s32)> source;
    return source;
}

} // namespace

// Gives -1 while no source is set. Callers test for a negative value: useScreenCopyTexture keeps
// its material then, and setCustomMaterial falls back to plain blending.
irr::s32 GUIImage::builtInShaderMaterial(irr::s32 index)
{
    const auto& source = shaderMaterialSource();
    return source ? source(index) : -1;
}

void GUIImage::setShaderMaterialSource(std::function<irr::s32(irr::s32 index)> source)
{
    shaderMaterialSource() = std::move(source);
}

void GUIImage::useScreenCopyTexture(float strength)
{
    const s32 shader = builtInShaderMaterial(1);
    if (shader >= 0)
        m_materialType = static_cast<irr::video::E_MATERIAL_TYPE>(shader);
    // The driver's 2D draw takes neither the shader material nor a second texture, so the picture
    // has to go through drawEffectQuad even when it is not rotated.
    m_forceQuad = true;
    m_screenCopy = true;
    m_shaderMode = 2.0f;
    m_shaderParam1 = 0.05f;
    // A strength of 2 becomes 0.03; a value that is not finite becomes 0 and never reaches the
    // shader.
    m_shaderParam2 = std::isfinite(strength) ? strength * 0.015f : 0.0f;
    if (!m_effectTexture) {
        irr::video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
        // A texture the driver already has is used first, and the file is asked for only if it
        // exists, so without one the effect simply runs with no noise texture.
        irr::video::ITexture* noise = driver ? driver->findTexture(kNoiseTexturePath) : nullptr;
        if (!noise && driver && fileExistsIfDevice(kNoiseTexturePath))
            noise = driver->getTexture(kNoiseTexturePath);
        if (noise) {
            noise->grab();
            m_effectTexture = noise;
        }
    }
}

// A negative type means there is no shader: the picture is blended as usual, though still drawn as
// a quad. The parameter reaches the shader through drawEffectQuad.
void GUIImage::setCustomMaterial(irr::s32 type, float parameter)
{
    m_materialType = type >= 0 ? static_cast<irr::video::E_MATERIAL_TYPE>(type) : irr::video::EMT_ONETEXTURE_BLEND;
    m_forceQuad = true;
    m_customMaterial = true;
    m_customParameter = std::isfinite(parameter) ? parameter : 0.0f;
}

// Back to plain blending, and to the driver's own 2D draw for pictures that are not rotated.
void GUIImage::clearCustomMaterial()
{
    m_materialType = irr::video::EMT_ONETEXTURE_BLEND;
    m_forceQuad = false;
    m_customMaterial = false;
    m_customParameter = 0.0f;
}

void GUIImage::setNoiseValues(float mode, float param1, float param2)
{
    m_shaderMode = std::isfinite(mode) ? mode : 0.0f;
    m_shaderParam1 = std::isfinite(param1) ? param1 : 0.0f;
    m_shaderParam2 = std::isfinite(param2) ? param2 : 0.0f;
}

// A value that is not finite leaves the old one standing, unlike setNoiseValues, which turns it
// into 0. Each of the two is judged by itself.
void GUIImage::setNoiseBlend(float a, float b)
{
    if (std::isfinite(a))
        m_noiseBlendA = a;
    if (std::isfinite(b))
        m_noiseBlendB = b;
}

void GUIImage::drawEffectQuad(irr::video::IVideoDriver* driver, irr::video::ITexture* texture, const recti& dest,
                              const recti& source, const SColor* colors, bool useAlpha)
{
    // Plain rotation needs no shader values, so the shared ones are left untouched.
    if (!m_screenCopy && !m_customMaterial) {
        drawTexturedQuad(driver, m_materialType, texture, dest, source, colors, useAlpha, m_rotation);
        return;
    }
    // The image shader reads the values of the element being drawn; others see the defaults.
    float* values = ImageShaderCallback::userData();
    float* blend = ImageShaderCallback::userData2();
    // The pointers lead into storage that all elements share, so its contents are set aside here
    // and written back after the draw.
    float saved[4], savedBlend[2];
    std::copy(values, values + 4, saved);
    std::copy(blend, blend + 2, savedBlend);
    // When both modes are on, the screen copy wins: the third value is then its mode and not the
    // custom parameter. A custom material alone gets zeros, its parameter and a blend of 1 and 0.
    values[0] = m_screenCopy ? m_shaderParam1 : 0.0f;
    values[1] = m_screenCopy ? m_shaderParam2 : 0.0f;
    values[2] = m_screenCopy ? m_shaderMode : m_customParameter;
    values[3] = 0.0f;
    blend[0] = m_screenCopy ? m_noiseBlendA : 1.0f;
    blend[1] = m_screenCopy ? m_noiseBlendB : 0.0f;
    drawTexturedQuad(driver, m_materialType, texture, dest, source, colors, useAlpha, m_rotation, false,
                     m_screenCopy ? m_effectTexture : nullptr);
    std::copy(saved, saved + 4, values);
    std::copy(savedBlend, savedBlend + 2, blend);
}

// ---- animators ----

void GUIImage::addAnimator(GUIElementAnimator* animator)
{
    if (!animator)
        return;
    // Unnamed animators never collide: an empty name is no name.
    for (auto it = m_animators.begin(); it != m_animators.end(); ++it) {
        GUIElementAnimator* same = *it;
        // Adding under a name that is in use ends the animator that has it and does not attach the
        // new one, so the same call made twice starts an animator and then stops it.
        if (!animator->getName().empty() && same->getName() == animator->getName()) {
            // Held through the stop: its handlers may touch this list.
            same->grab();
            m_animators.erase(it);
            same->drop();
            same->stop();
            same->drop();
            return;
        }
    }
    // The list takes a reference of its own; the caller keeps the one it had and has to drop it
    // itself.
    animator->grab();
    m_animators.push_back(animator);
}

void GUIImage::removeAnimator(GUIElementAnimator* animator)
{
    auto it = std::find(m_animators.begin(), m_animators.end(), animator);
    if (it == m_animators.end())
        return;
    // Out of the list before the drop, which may free the object, so the list at no time holds a
    // dead pointer. A caller without its own reference must not use the animator afterwards.
    m_animators.erase(it);
    animator->drop();
}

void GUIImage::removeAnimatorsNamed(const std::string& name)
{
    if (name.empty())
        return;
    // After an erase the next animator moves into the same index, so the index goes up only when
    // nothing was removed; two neighbours with the same name are both found.
    for (size_t i = 0; i < m_animators.size();) {
        if (m_animators[i]->getName() == name) {
            GUIElementAnimator* gone = m_animators[i];
            m_animators.erase(m_animators.begin() + static_cast<std::ptrdiff_t>(i));
            gone->drop();
        } else {
            ++i;
        }
    }
}

void GUIImage::removeAllAnimators()
{
    std::vector<GUIElementAnimator*> gone;
    // The list is empty before the first drop, so code run by a dying animator sees none attached,
    // and a walk in updateAnimators skips the rest.
    gone.swap(m_animators);
    for (GUIElementAnimator* a : gone)
        a->drop();
}

GUIElementAnimator* GUIImage::getAnimator(u32 index) const
{
    return index < m_animators.size() ? m_animators[index] : nullptr;
}

void GUIImage::updateAnimators()
{
    if (m_animators.empty())
        return;
    // An animator's handlers may add or remove animators (itself included) while it runs:
    // walk a held copy, and update and retire only those still attached at their turn. The
    // copy is the element's own buffer, so a running tween allocates nothing per frame; a walk
    // started from inside another gets a copy of its own.
    std::vector<GUIElementAnimator*> nested;
    // True for the walk that may use the element's buffer; a walk started by a handler must not
    // overwrite the list being gone through.
    const bool outer = !m_walkingAnimators;
    std::vector<GUIElementAnimator*>& walk = outer ? m_animatorWalk : nested;
    walk.assign(m_animators.begin(), m_animators.end());
    m_walkingAnimators = true;
    // Held for the whole walk, so a pointer in the copy stays valid even when a handler removes
    // the animator.
    for (GUIElementAnimator* a : walk)
        a->grab();
    const bool timeRunning = !runState().paused;
    for (GUIElementAnimator* a : walk) {
        if (std::find(m_animators.begin(), m_animators.end(), a) == m_animators.end())
            continue;
        a->update(this, timeRunning);
        // The update may already have removed it, in which case removeAnimator finds nothing and
        // the reference is not dropped twice.
        if (a->isFinished())
            removeAnimator(a);
    }
    for (GUIElementAnimator* a : walk)
        a->drop();
    // Empties the buffer but keeps its room, ready for the next frame.
    walk.clear();
    // Only the outer walk lowers the flag. An inner one doing so would let the next inner walk
    // take the buffer that is still in use.
    if (outer)
        m_walkingAnimators = false;
}

// ---- placement ----

namespace {

// Moves a span without changing its size: mode 0 to the near edge, 1 to the far edge, 2 to the
// centre, and others by the offset from where it is. A span of 100 in a reference of 800 with
// offset 10 goes to 10..110, 690..790 or 360..460.
void placeAxis(s32& lo, s32& hi, s32 mode, s32 offset, s32 reference)
{
    const s32 size = hi - lo;
    switch (mode) {
    case 0:
        lo = offset;
        hi = offset + size;
        break;
    case 1:
        lo = reference - offset - size;
        hi = reference - offset;
        break;
    case 2:
        lo = reference / 2 + offset - size / 2;
        hi = reference / 2 + size / 2 + offset;
        break;
    default:
        lo += offset;
        hi += offset;
        break;
    }
}

// The anchor names what stays put: 0 the near edge, 1 the far edge, 2 the centre. A span of
// 100..200 set to 50 becomes 100..150, 150..200 or 125..175; any other anchor leaves it alone.
void resizeAxis(s32& lo, s32& hi, s32 size, s32 anchor)
{
    switch (anchor) {
    case 0: hi = lo + size; break;
    case 1: lo = hi - size; break;
    case 2: {
        const s32 centre = (lo + hi) / 2;
        lo = centre - size / 2;
        hi = centre + size / 2;
        break;
    }
    default: break;
    }
}

} // namespace

void GUIImage::alignElementTo(irr::gui::IGUIElement* element, s32 hMode, s32 vMode, s32 offsetX, s32 offsetY,
                              irr::gui::IGUIElement* reference)
{
    if (!element)
        return;
    // Only the reference's size counts, not its position, so the result fits a reference whose
    // corner is the origin of the element's coordinates, such as its parent. Without one the
    // screen's size is used.
    const s32 rw = reference ? reference->getRelativePosition().getWidth() : getReferenceWidth();
    const s32 rh = reference ? reference->getRelativePosition().getHeight() : getReferenceHeight();
    recti r = element->getRelativePosition();
    placeAxis(r.UpperLeftCorner.X, r.LowerRightCorner.X, hMode, offsetX, rw);
    placeAxis(r.UpperLeftCorner.Y, r.LowerRightCorner.Y, vMode, offsetY, rh);
    element->setRelativePosition(r);
}

void GUIImage::alignElement(irr::gui::IGUIElement* element, s32 hMode, s32 vMode, s32 offsetX, s32 offsetY)
{
    // An element without a parent passes null on and is aligned to the screen.
    if (element)
        alignElementTo(element, hMode, vMode, offsetX, offsetY, element->getParent());
}

void alignElementAtPoint(irr::gui::IGUIElement* element, const irr::core::position2di& point, s32 hMode, s32 vMode,
                         s32 offsetX, s32 offsetY)
{
    if (!element)
        return;
    recti r = element->getRelativePosition();
    // The modes are told from the point: 0 ends at it, 1 starts at it, 2 is centred on it, and
    // others ignore it and shift by the offset. A size of 40 at point 100 gives 60..100, 100..140
    // or 80..120.
    auto axis = [](s32& lo, s32& hi, s32 mode, s32 at, s32 offset) {
        const s32 size = hi - lo;
        const s32 p = at + offset;
        switch (mode) {
        case 0: lo = p - size, hi = p; break;
        case 1: lo = p, hi = p + size; break;
        case 2: lo = p - size / 2, hi = p + size / 2; break;
        default: lo += offset, hi += offset; break;
        }
    };
    axis(r.UpperLeftCorner.X, r.LowerRightCorner.X, hMode, point.X, offsetX);
    axis(r.UpperLeftCorner.Y, r.LowerRightCorner.Y, vMode, point.Y, offsetY);
    element->setRelativePosition(r);
}

recti alignRectInRect(const recti& rect, const recti& container, s32 hMode, s32 vMode, s32 offsetX, s32 offsetY)
{
    recti r = rect;
    // Follows placeAxis for modes 0 to 2, but any other mode leaves the axis as it was, offset
    // included. The result counts from the container's corner, as its position is not added.
    auto axis = [](s32& lo, s32& hi, s32 mode, s32 offset, s32 extent) {
        const s32 size = hi - lo;
        switch (mode) {
        case 0: lo = offset, hi = offset + size; break;
        case 1: lo = extent - size - offset, hi = extent - offset; break;
        case 2: lo = extent / 2 + offset - size / 2, hi = extent / 2 + size / 2 + offset; break;
        default: break;
        }
    };
    axis(r.UpperLeftCorner.X, r.LowerRightCorner.X, hMode, offsetX, container.getWidth());
    axis(r.UpperLeftCorner.Y, r.LowerRightCorner.Y, vMode, offsetY, container.getHeight());
    return r;
}

void GUIImage::setWidth(s32 width, s32 anchorMode)
{
    recti r = RelativeRect;
    resizeAxis(r.UpperLeftCorner.X, r.LowerRightCorner.X, width, anchorMode);
    setRelativePosition(r);
}

void GUIImage::setHeight(s32 height, s32 anchorMode)
{
    recti r = RelativeRect;
    resizeAxis(r.UpperLeftCorner.Y, r.LowerRightCorner.Y, height, anchorMode);
    setRelativePosition(r);
}

// A negative delta makes the element narrower.
void GUIImage::growWidth(s32 delta, s32 anchorMode) { setWidth(RelativeRect.getWidth() + delta, anchorMode); }

// Both setters shift the whole rectangle by the difference, so the size stays the same.
void GUIImage::setPositionX(s32 x) { moveX(x - RelativeRect.UpperLeftCorner.X); }
void GUIImage::setPositionY(s32 y) { moveY(y - RelativeRect.UpperLeftCorner.Y); }

void GUIImage::moveBy(const irr::core::position2di& offset) { setRelativePosition(RelativeRect + offset); }
void GUIImage::moveX(s32 dx) { moveBy({dx, 0}); }
void GUIImage::moveY(s32 dy) { moveBy({0, dy}); }

void GUIImage::moveOutsideTopLeft()
{
    const s32 w = RelativeRect.getWidth();
    const s32 h = RelativeRect.getHeight();
    // An element of 100 by 50 goes to (-200, -100) up to (-100, -50), a full width and height away
    // from the parent's corner. Its size is kept for when it is moved back.
    setRelativePosition(recti(-2 * w, -2 * h, -w, -h));
}

void GUIImage::clearRect()
{
    setRelativePosition(recti(0, 0, 0, 0));
    updateAbsolutePosition();
}

irr::core::position2di GUIImage::getTopCentre() const
{
    return {(RelativeRect.UpperLeftCorner.X + RelativeRect.LowerRightCorner.X) / 2, RelativeRect.UpperLeftCorner.Y};
}

irr::core::position2di GUIImage::getBottomCentre() const
{
    return {(RelativeRect.UpperLeftCorner.X + RelativeRect.LowerRightCorner.X) / 2, RelativeRect.LowerRightCorner.Y};
}

const recti& GUIImage::getBaseRect()
{
    // An all-zero rectangle stands for one not stored yet, so the current place is taken at the
    // first question; this is why the method is not const.
    if (m_baseRect == recti(0, 0, 0, 0))
        m_baseRect = RelativeRect;
    return m_baseRect;
}

void GUIImage::storeBaseRect() { m_baseRect = RelativeRect; }

const recti& GUIImage::getOriginalRect()
{
    // Kept at the first call and never renewed here, whatever storeBaseRect does later. A separate
    // flag marks it as taken, so an empty rectangle can be kept too.
    if (!m_originalRectKept) {
        m_originalRect = RelativeRect;
        m_originalRectKept = true;
    }
    return m_originalRect;
}

void GUIImage::restoreBaseRect()
{
    // With no base rectangle stored, getBaseRect answers with the current one, and the element
    // stays where it is.
    setRelativePosition(getBaseRect());
    updateAbsolutePosition();
}
