/*
 * Draws a scene node as one of four things: a textured quad, a projected decal, a HUD timer
 * sticker or a laser line through other objects. Reading attributes marks the object for
 * rebuilding, and the next OnRegisterSceneNode makes the decal, sticker or line for the current
 * type. That method also picks the shader and the render pass. Quads and lines are drawn by
 * render, from a pass or from the view-rendered event; the sticker is fed by OnAnimate and drawn
 * from the HUD event. Timer and line share one ID expression, and the draw handlers must be
 * removed before the object dies.
 */
#include "objects/BillboardObject.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MaterialMatrices.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TransformUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/ScreenManager.h"
#include "gui/TimerSticker.h"
#include "objects/ObjectTypes.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectLook.h"
#include "render/EffectHandler.h"
#include "scene/AnchorSceneNode.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectClone.h"
#include "scene/UserLevelPaths.h"
#include "scene/VariableObject.h"
#include "visuals/DecalManager.h"
#include "visuals/DecalObject.h"
#include "visuals/LaserLine.h"

#include <IAttributes.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <ITexture.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstring>

using namespace irr;

// The position of a name is the number setBillboardType receives, so the order has to follow the
// BT_ values; the null ends the list.
const c8* const billboardTypeLiterals[] = {"Default", "Decal", "Timer", "Line", nullptr};
const c8* const billboardEffectLiterals[] = {"None", "Mask", "MaskGrayscale", nullptr};

namespace {

// Two triangles sharing the diagonal from corner 0 to corner 2. Seen from the camera, render
// places 0 at bottom right, 1 at top right, 2 at top left and 3 at bottom left; colours and
// texture coordinates rely on the same order.
const u16 kIndices[BillboardObject::kIndexCount] = {0, 2, 1, 0, 3, 2};
// The debug box's colour (alpha 0).
const video::SColor kDebugBoxColour(0, 208, 195, 152);

// The object's box in the debug colour, unlit, in the object's space.
void drawDebugBox(video::IVideoDriver* driver, const core::matrix4& transform, const core::aabbox3df& box)
{
    // The transform and material stay set in the driver afterwards, so a caller that goes on
    // drawing has to set its own again, as render does for the quad.
    driver->setTransform(video::ETS_WORLD, transform);
    video::SMaterial debug;
    debug.Lighting = false;
    driver->setMaterial(debug);
    driver->draw3DBox(box, kDebugBoxColour);
}
// Shader flag words of the object shader: lit, lit with depth blending, the mask effect.
constexpr u32 kLitFlags = 0x1;
// Both longer words contain the lit bit 0x1 as well: 0x10001 is 0x1 plus 0x10000, and 0x100001 is
// 0x1 plus 0x100000.
constexpr u32 kDepthBlendFlags = 0x10001;
constexpr u32 kMaskFlags = 0x100001;
// The engine's one-texture-blend material type draws with the shader's second variant.
constexpr s32 kOneTextureBlendType = 23;
// The HUD's sticker: its height in reference pixels is twice this; it shrinks from 50 units
// away to about 60 % at 140.
constexpr s32 kStickerHalfSize = 80;
// The shrink is linear and clamped. At 95 units the fraction is (95 - 50) / 90 = 0.5, which gives
// a scale of 1 - 0.5 * 0.4 = 0.8; from 140 units on it stays near 0.6.
constexpr f32 kStickerNear = 50.f;
constexpr f32 kStickerRange = 90.f;
constexpr f32 kStickerShrink = 0.39999998f;
// A timer variable whose range has no maximum counts against this many seconds.
constexpr f32 kDefaultTimerTotal = 10.f;

scene::ISceneNode* createBillboardObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new BillboardObject(parent, manager, -1);
}

// The object shader's material type for a flag word in a variant, falling back to the flag
// word's first variant; negative without shaders.
s32 shaderMaterialType(u32 flags, int variant)
{
    const ObjectLookServices& look = objectLookServices();
    // A service that is not set counts as no answer: the type stays -1 and the caller keeps the
    // material type it already had.
    s32 type = look.variantMaterialType ? look.variantMaterialType(flags, variant) : -1;
    if (type < 0 && look.materialTypeForFlags)
        type = look.materialTypeForFlags(flags);
    return type;
}

// One list of line points shared by every line billboard, reused from tick to tick.
core::array<core::vector3df>& linePoints()
{
    static core::array<core::vector3df> points;
    return points;
}

// Paused means the game is blocked or gameplay may not update. Without a screen manager, or with
// both callbacks empty, the answer is false, so timer sounds go on.
bool gameplayPaused()
{
    ScreenManager* screens = ScreenManager::getInstance();
    if (!screens)
        return false;
    const ScreenServices& services = screens->getServices();
    const bool blocked = services.isGameBlocked && services.isGameBlocked();
    const bool updates = !services.canGameplayUpdate || services.canGameplayUpdate();
    return blocked || !updates;
}

} // namespace

void registerBillboardType() { registerSceneObjectClass(SOT_BILLBOARD, &createBillboardObject); }

// Walks the whole subtree depth first but does not test the root itself. The exact type test is
// what makes the cast valid; nodes of other types are still searched for billboards below them.
void stopTimerSoundsBelow(scene::ISceneNode* root)
{
    if (!root)
        return;
    for (scene::ISceneNode* child : root->getChildren()) {
        if (child->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_BILLBOARD))
            static_cast<BillboardObject*>(child)->stopTimerSounds();
        stopTimerSoundsBelow(child);
    }
}

// ---- life cycle -------------------------------------------------------------------------------

BillboardObject::BillboardObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : SceneObject(parent, manager, id, typeId)
{
    // Alpha blending without depth writes is the starting state. OnRegisterSceneNode tests
    // ZWriteEnable, so a billboard left like this casts no shadow and goes to the
    // transparent-effect pass.
    m_material.MaterialType = video::EMT_TRANSPARENT_ALPHA_CHANNEL;
    m_material.Lighting = false;
    m_material.ZWriteEnable = false;
    m_material.BlendOperation = video::EBO_ADD;
    if (video::IVideoDriver* driver = manager ? manager->getVideoDriver() : nullptr)
        m_material.setTexture(0, driver->getTexture(DefaultTexture));
    // Kept equal to the material's own type until the first registration chooses a shader, so
    // render has a valid type from the start.
    m_drawMaterialType = m_material.MaterialType;
    for (video::S3DVertex& v : m_vertices)
        v.Color = video::SColor(255, 255, 255, 255);
    // These two calls also fill the bounding box and the corners' texture coordinates, which the
    // members' initial values alone do not do.
    setSize(core::vector2df(1.f, 1.f));
    setUVRect(m_uvRect);
}

BillboardObject::~BillboardObject()
{
    // The events hold this object's address, so each handler that was added has to go before the
    // object does. The tick handler has its own flag because reading attributes again does not
    // remove it.
    disconnectDrawHandlers();
    if (m_lineTickAdded)
        runState().runningTick.removeHandler(this, &BillboardObject::updateLine);
    m_sticker.reset(); // its sounds stop
    m_line.reset();
}

// Each event has its own flag, so a repeated call adds nothing twice. When there is no screen
// manager yet, the HUD flag stays false and a later call can still add that handler.
void BillboardObject::connectDrawHandlers()
{
    if (!m_drawHandlersAdded) {
        runState().viewRendered.addHandler(this, &BillboardObject::drawLast);
        m_drawHandlersAdded = true;
    }
    if (!m_hudHandlerAdded)
        if (ScreenManager* screens = ScreenManager::getInstance()) {
            screens->hudUpdatedEvent.addHandler(this, &BillboardObject::drawTimer);
            m_hudHandlerAdded = true;
        }
}

// Works in any state, including when nothing was connected. Without a screen manager there is no
// event to remove from and the flag is just cleared.
void BillboardObject::disconnectDrawHandlers()
{
    if (m_drawHandlersAdded)
        runState().viewRendered.removeHandler(this, &BillboardObject::drawLast);
    m_drawHandlersAdded = false;
    if (m_hudHandlerAdded)
        if (ScreenManager* screens = ScreenManager::getInstance())
            screens->hudUpdatedEvent.removeHandler(this, &BillboardObject::drawTimer);
    m_hudHandlerAdded = false;
}

scene::ISceneNode* BillboardObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    // The lambda copies what is set here by hand, including the size and shades, which go through
    // their setters so that the copy's box and corner colours follow.
    return cloneAs(*this, newParent, newManager, [this](BillboardObject& copy) {
        copy.m_material = m_material;
        // The source's decal anchor and other debug children came along; the copy makes its own.
        for (auto it = copy.Children.begin(); it != copy.Children.end();) {
            // The iterator moves on before the removal, because remove() takes the child out of
            // this very list and would invalidate an iterator still pointing at it.
            scene::ISceneNode* child = *it;
            ++it;
            if (child->isDebugObject())
                child->remove();
        }
        for (u32 i = 0; i < 3; ++i)
            copy.m_animPaths[i] = m_animPaths[i];
        copy.m_sounds[0] = m_sounds[0];
        copy.m_sounds[1] = m_sounds[1];
        copy.m_faceCamera = m_faceCamera;
        copy.m_billboardType = m_billboardType;
        copy.setSize(core::vector2df(m_width, m_height));
        copy.setColors(getShadeTop(), getShadeDown());
        copy.m_ids.setText(m_ids.getText());
    });
}

// ---- attributes -------------------------------------------------------------------------------

const PropertyTable& BillboardObject::properties()
{
    using B = BillboardObject;
    // Built once, on the first call, and shared by all billboards. TimerVariableIDs and LineIDs
    // are two names for the same stored expression; chooseAttributesToWrite lets at most the one
    // that fits the type be written.
    static const PropertyTable table = makePropertyTable<B>(&SceneObject::properties(), [](auto& t) {
        t.add("BillboardType", &B::getBillboardType, &B::setBillboardType).enumeration(billboardTypeLiterals);
        t.add("DecalTime", &B::getDecalTime, &B::setDecalTime);
        t.add("TimerVariableIDs", &B::getIdExpressionText, &B::setIdExpressionText).as(PVK_EXPRESSION);
        t.add("TimerAnimPath1", &B::getTimerAnimPath1, &B::setTimerAnimPath1).as(PVK_PATH);
        t.add("TimerAnimPath2", &B::getTimerAnimPath2, &B::setTimerAnimPath2).as(PVK_PATH);
        t.add("TimerAnimPath3", &B::getTimerAnimPath3, &B::setTimerAnimPath3).as(PVK_PATH);
        t.add("TimerSound1", &B::getTimerSound1, &B::setTimerSound1);
        t.add("TimerSound2", &B::getTimerSound2, &B::setTimerSound2);
        t.add("LineIDs", &B::getIdExpressionText, &B::setIdExpressionText).as(PVK_EXPRESSION);
        t.add("Width", &B::getWidth, &B::setWidth);
        t.add("Height", &B::getHeight, &B::setHeight);
        t.add("Shade_Top", &B::getShadeTop, &B::setShadeTop);
        t.add("Shade_Down", &B::getShadeDown, &B::setShadeDown);
        t.add("UseLighting", &B::getUseLighting, &B::setUseLighting);
        t.add("FaceCamera", &B::getFaceCamera, &B::setFaceCamera);
        t.add("ScaleToCamera", &B::getScaleToCamera, &B::setScaleToCamera);
        t.add("IsDrawnLast", &B::getIsDrawnLast, &B::setIsDrawnLast);
        t.add("UseAbsoluteScale", &B::getUseAbsoluteScale, &B::setUseAbsoluteScale);
        t.add("RegisterForDepthPass", &B::getRegisterForDepthPass, &B::setRegisterForDepthPass);
        t.add("UseDepthBlend", &B::getUseDepthBlend, &B::setUseDepthBlend);
        t.add("HideIfUIDisabled", &B::getHideIfUIDisabled, &B::setHideIfUIDisabled);
        t.add("BillboardEffect", &B::getBillboardEffect, &B::setBillboardEffect).enumeration(billboardEffectLiterals);
    });
    return table;
}

// A number outside the range is ignored and the type before stays. The setter makes no decal,
// sticker or line; that waits for the rebuild flag.
void BillboardObject::setBillboardType(s32 type)
{
    if (type >= BT_DEFAULT && type <= BT_LINE)
        m_billboardType = type;
}

// Shared check of DecalTime, Width and Height. On false the setter leaves its old value, and the
// attribute's name is passed along to identify the refused one.
bool BillboardObject::acceptSize(f32 value, const c8* attribute)
{
    return acceptNonNegativeAttribute(this, attribute, value);
}

void BillboardObject::setDecalTime(f32 seconds)
{
    if (acceptSize(seconds, "DecalTime"))
        m_decalTime = seconds;
}

// Stores the number only. The box and the replacement of a zero size come from setSize, which
// deserializeAttributes calls once both sizes have been read.
void BillboardObject::setWidth(f32 width)
{
    if (acceptSize(width, "Width"))
        m_width = width;
}

void BillboardObject::setHeight(f32 height)
{
    if (acceptSize(height, "Height"))
        m_height = height;
}

void BillboardObject::setIdExpressionText(const c8* text) { m_ids.setText(text ? text : ""); }

void BillboardObject::setAnimPath(u32 index, const c8* path, const c8* attribute)
{
    const c8* text = path ? path : "";
    const core::stringc label = getSceneNodeLabel(this, true);
    // A refused path is logged by the check and the old one stays.
    if (isAllowedLevelPath(text, label.c_str(), attribute))
        m_animPaths[index] = text;
}

// Null is taken as an empty name, which passes as a bare name and so clears the sound. A refused
// name leaves the old sound in place and logs a warning.
void BillboardObject::setSound(u32 index, const c8* name, const c8* attribute)
{
    const c8* text = name ? name : "";
    // Sound events only: a bare event name (the sound system puts "event:/" in front) or a
    // full "event:/" path; no other bank path, file or drive.
    const bool eventPath = std::strncmp(text, "event:/", 7) == 0;
    // For example "ui/tick" and "event:/ui/tick" pass, while "bank:/ui", "C:\tick" and "/tick" are
    // refused for the colon, the colon and backslash, and the leading slash.
    const bool bareName = !std::strchr(text, ':') && !std::strchr(text, '\\') && text[0] != '/';
    if (!eventPath && !bareName) {
        core::stringc line("Warning: BillboardObject keeps its ");
        line += attribute;
        line += ": \"";
        line += text;
        line += "\" is not a sound event name.";
        logWithObject(line.c_str(), this, true, ELL_WARNING);
        return;
    }
    m_sounds[index] = text;
}

// Corners 1 and 2 are the upper edge: render subtracts the vertical vector there, and that vector
// points down. setShadeDown takes the other two, so the driver blends the colours from top to
// bottom.
void BillboardObject::setShadeTop(video::SColor colour)
{
    m_vertices[1].Color = colour;
    m_vertices[2].Color = colour;
}

void BillboardObject::setShadeDown(video::SColor colour)
{
    m_vertices[0].Color = colour;
    m_vertices[3].Color = colour;
}

// Drops attributes that mean nothing for the current type, so a timer is written without shades,
// DecalTime or LineIDs. A new attribute that belongs to one type needs its own line here.
void BillboardObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    if (m_billboardType != BT_DEFAULT) {
        filter.skip("Shade_Top");
        filter.skip("Shade_Down");
    }
    if (m_billboardType != BT_DECAL)
        filter.skip("DecalTime");
    if (m_billboardType != BT_TIMER)
        for (const c8* name :
             {"TimerVariableIDs", "TimerAnimPath1", "TimerAnimPath2", "TimerAnimPath3", "TimerSound1", "TimerSound2"})
            filter.skip(name);
    if (m_billboardType != BT_LINE)
        filter.skip("LineIDs");
    // Outside the editor UseLighting is left out altogether, and the other three switches are
    // written only when they are on.
    if (!hasWriteFlag(options, io::EARWF_FOR_EDITOR)) {
        filter.skip("UseLighting");
        if (!m_depthBlend)
            filter.skip("UseDepthBlend");
        if (!m_hideIfUIDisabled)
            filter.skip("HideIfUIDisabled");
        if (!m_depthPass)
            filter.skip("RegisterForDepthPass");
    }
}

void BillboardObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    SceneObject::serializeAttributes(out, options);
}

void BillboardObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // Older levels named decals by a switch of their own.
    if (in->existsAttribute("IsDecal") && in->getAttributeAsBool("IsDecal"))
        m_billboardType = BT_DECAL;
    // The size setters ran separately during the read. This brings the box in line with both
    // values and turns a zero width or height into 1, so the quad does not collapse.
    setSize(core::vector2df(m_width, m_height));
    m_vertices[2].Color = m_vertices[1].Color;
    m_vertices[3].Color = m_vertices[0].Color;
    // Has to follow the reading of the type and the material, since it replaces the texture only
    // if the one just read is still the default.
    if (m_billboardType == BT_LINE)
        useLineTextureIfDefault();
    // The parts are made at the next registration and not here. Reading attributes several times
    // in between costs a single rebuild.
    m_rebuild = true;
    // Disconnecting first handles a change of type or of IsDrawnLast as well as a second read.
    // Outside a run nothing is connected, and the billboard is drawn by the normal passes.
    disconnectDrawHandlers();
    if (runState().runtimeActive && (m_drawnLast || m_billboardType == BT_TIMER))
        connectDrawHandlers();
}

void BillboardObject::useLineTextureIfDefault()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    video::ITexture* texture = m_material.getTexture(0);
    // The driver returns the same texture pointer for the same file, so comparing pointers tells
    // whether the default is still in use. A texture chosen by the level ends the method here and
    // keeps its culling and blending too.
    if (!driver || !texture || texture != driver->getTexture(DefaultTexture))
        return;
    if (video::ITexture* laser = driver ? driver->getTexture(LineTexture) : nullptr)
        m_material.setTexture(0, laser);
    m_material.BackfaceCulling = false;
    m_material.BlendOperation = video::EBO_ADD;
}

// ---- shape ------------------------------------------------------------------------------------

void BillboardObject::setSize(const core::vector2df& size)
{
    m_width = size.X == 0.f ? 1.f : size.X;
    m_height = size.Y == 0.f ? 1.f : size.Y;
    const f32 s = (size.X + size.Y) / 6.f;
    m_box.MinEdge.set(-s, -s, -s);
    m_box.MaxEdge.set(s, s, s);
    m_box.repair();
}

void BillboardObject::setColors(video::SColor top, video::SColor bottom)
{
    setShadeTop(top);
    setShadeDown(bottom);
}

void BillboardObject::setVertexColor(video::SColor colour)
{
    for (video::S3DVertex& v : m_vertices)
        v.Color = colour;
}

// The rectangle is kept as given and the layout is applied on top, so rectangle and layout can
// change in either order.
void BillboardObject::setUVRect(const core::rectf& rect)
{
    m_uvRect = rect;
    applyUVRect();
}

void BillboardObject::setUVLayout(s32 layout)
{
    if (layout == m_uvLayout)
        return;
    m_uvLayout = layout;
    applyUVRect();
}

void BillboardObject::applyUVRect()
{
    const f32 left = m_uvRect.UpperLeftCorner.X;
    const f32 top = m_uvRect.UpperLeftCorner.Y;
    const f32 right = m_uvRect.LowerRightCorner.X;
    const f32 bottom = m_uvRect.LowerRightCorner.Y;
    // The flipped layout swaps top and bottom and leaves left and right alone. Corner 0, at bottom
    // right, then takes the top right of the rectangle.
    if (m_uvLayout == kLayoutFlipped) {
        m_vertices[0].TCoords.set(right, top);
        m_vertices[1].TCoords.set(right, bottom);
        m_vertices[2].TCoords.set(left, bottom);
        m_vertices[3].TCoords.set(left, top);
    } else {
        m_vertices[0].TCoords.set(right, bottom);
        m_vertices[1].TCoords.set(right, top);
        m_vertices[2].TCoords.set(left, top);
        m_vertices[3].TCoords.set(left, bottom);
    }
}

// ---- visibility -------------------------------------------------------------------------------

void BillboardObject::setVisible(bool visible)
{
    // Remembered before anything changes: catching up and telling the children happen on a real
    // change only, while a call with false stops the timer sounds even if the object was hidden
    // already.
    const bool wasVisible = IsVisible;
    if (!visible)
        stopTimerSounds();
    if (visible && !wasVisible) {
        // Animators catch up at once, and the whole subtree takes its place.
        if (runState().gameTimer)
            runAnimators(runState().getTimeMs());
        struct Walk
        {
            static void update(scene::ISceneNode* node)
            {
                node->updateAbsolutePosition();
                for (scene::ISceneNode* child : node->getChildren())
                    update(child);
            }
        };
        // Runs before IsVisible is set, parents before children, because a child's absolute
        // position is computed from its parent's.
        Walk::update(this);
    }
    if (visible != wasVisible) {
        IsVisible = visible;
        // Children get the combined state. If this object becomes visible under a hidden ancestor,
        // they are still told that their parent is hidden.
        for (scene::ISceneNode* child : Children)
            if (NodeExtensions* ext = nodeExtensions(child))
                ext->setParentVisible(visible && isParentVisible());
    }
}

void BillboardObject::stopTimerSounds()
{
    if (m_sticker)
        m_sticker->stopSounds();
}

// ---- frame ------------------------------------------------------------------------------------

void BillboardObject::OnRegisterSceneNode()
{
    EffectHandler* effects = objectEffectHandler();
    // Starts again from the material's own type each time. The shader choice below goes into the
    // separate m_drawMaterialType, so a switched-off light or effect leaves no trace and the
    // material's type stays as it was set.
    m_drawMaterialType = m_material.MaterialType;
    // Once bound, the target is fetched again at each registration, so the material follows if the
    // effect handler replaces that texture.
    if (m_renderTargetBound && effects)
        m_material.setTexture(0, effects->getTarget("offscreenRTT"));

    if (m_billboardType != BT_DECAL)
        if (DecalObject* decal = getDecal())
            decal->setVisible(false);

    // Such billboards are drawn from the events added in connectDrawHandlers. Registering them for
    // a pass as well would draw a quad twice.
    const bool drawnByHandler = runState().runtimeActive && (m_drawnLast || m_billboardType == BT_TIMER);
    if (!drawnByHandler) {
        if (m_depthPass && IsVisible && m_material.ZWriteEnable && effects)
            effects->addShadowNode(this, 1);
        if (m_material.Lighting) {
            u32 flags = kLitFlags;
            if (m_depthBlend) {
                if (effects)
                    m_material.setTexture(2, effects->getTarget("depthRTT"));
                flags = kDepthBlendFlags;
            }
            // The variant comes from the material's own type, not from m_drawMaterialType, which
            // may already hold a shader's number.
            const int variant = m_material.MaterialType == kOneTextureBlendType ? 1 : 0;
            if (const s32 type = shaderMaterialType(flags, variant); type >= 0)
                m_drawMaterialType = type;
        }
        // Comes after the lighting choice on purpose: with both set, the mask shader replaces the
        // lit one. A negative type keeps what was chosen before.
        if (m_effect != BE_NONE)
            if (const s32 type = shaderMaterialType(kMaskFlags, 0); type >= 0)
                m_drawMaterialType = type;
        // A diffuse alpha of 0 skips the draw altogether. With the depth pass and depth writes
        // both on, the node goes to the transparent pass, otherwise to the transparent-effect
        // pass.
        if (IsVisible && m_material.DiffuseColor.getAlpha() != 0 && SceneManager) {
            const bool depth = m_depthPass && m_material.ZWriteEnable;
            SceneManager->registerNodeForRendering(this,
                                                   depth ? scene::ESNRP_TRANSPARENT : scene::ESNRP_TRANSPARENT_EFFECT);
        }
    }

    // Done at registration because updateTimer hangs on OnAnimate; the sounds' pause is refreshed
    // here whether or not the timer's values move.
    if (m_billboardType == BT_TIMER && m_sticker)
        m_sticker->setSoundsPaused(gameplayPaused());

    // Runs once after attributes were read, even while the object is hidden. A decal is laid anew,
    // while an existing sticker or line object is kept by its create method.
    if (m_rebuild) {
        switch (m_billboardType) {
        case BT_DECAL: createDecal(); break;
        case BT_TIMER: createTimerSticker(); break;
        case BT_LINE: createLine(); break;
        default: break;
        }
        m_rebuild = false;
        video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
        video::ITexture* offscreen = effects ? effects->getTarget("offscreenRTT") : nullptr;
        if (offscreen && m_material.getTexture(0) == offscreen) {
            // The offscreen target is upside down on OpenGL.
            if (driver && driver->getDriverType() == video::EDT_OPENGL)
                setUVLayout(kLayoutFlipped);
            m_renderTargetBound = true;
        }
    }
    // Lighting and specular colour can change after the decal was laid, so they are handed on at
    // each registration. setLighting is called only on a difference.
    if (DecalObject* decal = getDecal()) {
        if (decal->getLighting() != m_material.Lighting)
            decal->setLighting(m_material.Lighting);
        decal->getMaterial(0).SpecularColor = m_material.SpecularColor;
    }

    // A hidden billboard keeps its whole subtree from registering, but its own rebuild above has
    // already happened.
    if (IsVisible && m_renderEnabled)
        for (scene::ISceneNode* child : Children)
            child->OnRegisterSceneNode();
}

void BillboardObject::OnAnimate(u32 timeMs)
{
    SceneObject::OnAnimate(timeMs);
    if (m_billboardType == BT_TIMER && m_sticker && runState().runtimeActive)
        updateTimer();
}

void BillboardObject::updateTimer()
{
    // The matches are collected again at each update, so variables that appear or vanish during
    // the run are taken into account.
    m_ids.collectMatches(this);
    VariableObject* winner = nullptr;
    f32 best = 0.f;
    for (SceneObject* match : m_ids.getMatches()) {
        if (!match || !isTypeDerived(match->getTypeId(), SOT_VARIABLE))
            continue;
        auto* variable = static_cast<VariableObject*>(match);
        const f32 value = variable->getValue();
        // The largest value above zero wins: of 0, 4 and 9 it is 9. Starting from 0 with a strict
        // comparison means that zero and negative values never win, and that the first of two
        // equal ones is kept.
        if (value > best) {
            best = value;
            winner = variable;
        }
    }
    if (!winner) {
        // A remaining time of zero is also what makes drawTimer skip the sticker.
        m_sticker->remainingTime = 0.f;
        m_sticker->stopSounds();
        return;
    }
    const f32 maximum = winner->getRangeMax();
    m_timerFrozen = winner->getTimerMultiplier() == 0.f;
    // Has to be saved before the next line overwrites it, so that the sticker holds both the last
    // and the present time.
    m_sticker->previousRemaining = m_sticker->remainingTime;
    m_sticker->remainingTime = best;
    m_sticker->frozen = m_timerFrozen;
    m_sticker->totalTime = maximum > 0.f ? maximum : kDefaultTimerTotal;
}

// ---- modes ------------------------------------------------------------------------------------

void BillboardObject::createDecal()
{
    DecalManager* decals = decalManager();
    // Outside a run (the level is baked or edited) nothing registered the static receivers:
    // they are registered for this projection and let go after it.
    const bool ownReceivers = decals && !runState().runtimeActive;
    if (ownReceivers)
        decals->registerStaticReceivers();

    // The anchor before goes at once (no child list is being walked here); one that something
    // else took away already is only forgotten. The decal under it goes with it.
    if (DecalObject* old = getDecal())
        old->setVisible(false);
    // The handle is let go before the anchor is removed, because removing the anchor takes the
    // decal below it along.
    m_decal.reset();
    if (AnchorSceneNode* old = getDecalAnchor()) {
        old->setVisible(false);
        old->remove();
    }
    m_decalAnchor = nullptr;

    // The rotation and position read below come from the absolute transformation, which may be out
    // of date if the node moved since its last update.
    updateAbsolutePosition();
    core::matrix4 turn;
    // Copies the rotation alone, so the object's scale and position do not distort the two
    // direction vectors.
    turn.setRotationDegrees(getAbsoluteTransformation().getRotationDegrees());
    core::vector3df normal(0.f, 1.f, 0.f), forward(0.f, 0.f, 1.f);
    turn.rotateVect(normal);
    turn.rotateVect(forward);
    // Turns the heading on the ground into the decal's angle. An unturned object has forward (0,
    // 0, 1); getAngle of (0, 1) is 270, so the result is 360 - 270 - 90 = 0.
    const f32 rotation = 360.f - static_cast<f32>(core::vector2df(forward.X, forward.Z).getAngle()) - 90.f;

    auto* anchor = new AnchorSceneNode(this, SceneManager, -1);
    anchor->setIsDebugObject(true);
    // The constructor already made the anchor a child of this node, so the creator's reference is
    // given up and the child list keeps it alive. m_decalAnchor is a plain pointer, which is why
    // getDecalAnchor looks it up before use.
    anchor->drop();
    m_decalAnchor = anchor;

    if (decals) {
        DecalObject* decal = decals->spawnDecal(
            m_material.getTexture(0), getAbsolutePosition(), m_material.DiffuseColor.color,
            core::vector3df(m_width, m_height, m_width), normal, rotation, nullptr, m_decalTime, 0.f, false, true);
        if (decal) {
            // Under the anchor, where it was laid: it dies with the billboard's subtree.
            const core::matrix4 world = decal->getAbsoluteTransformation();
            decal->setParent(anchor);
            setWorldTransform(decal, world);
            decal->updateAbsolutePosition();
            decal->setIsDebugObject(true);
            m_decal.set(decal);
        }
    }
    if (ownReceivers)
        decals->setStaticReceivers(false); // each object forgets it, so the next projection registers anew
}

// Answers null unless the decal still hangs under an anchor that is still a child here. Callers
// can therefore use the result without caring who removed what.
DecalObject* BillboardObject::getDecal() const
{
    auto* decal = static_cast<DecalObject*>(m_decal.get());
    AnchorSceneNode* anchor = getDecalAnchor();
    return decal && anchor && decal->getParent() == anchor ? decal : nullptr;
}

AnchorSceneNode* BillboardObject::getDecalAnchor() const
{
    // Compares addresses only and never follows the stored pointer, so an anchor that was removed
    // and destroyed elsewhere does no harm here.
    for (scene::ISceneNode* child : Children)
        if (child == m_decalAnchor)
            return m_decalAnchor;
    return nullptr;
}

void BillboardObject::createTimerSticker()
{
    // An existing sticker stays, with the paths and sounds it was made with. Only the first
    // rebuild as a timer gets past this line.
    if (m_sticker)
        return;
    m_sticker = std::make_unique<TimerSticker>();
    m_sticker->rumble = false;
    m_sticker->soundNode = this;
    // The seconds' label, drawn by the sticker outside the GUI tree.
    ScreenManager* screens = ScreenManager::getInstance();
    // Without a GUI environment the sticker is still made, just without its label.
    if (gui::IGUIEnvironment* environment = screens ? screens->getEnvironment() : nullptr) {
        LanguageManager* language = LanguageManager::getInstance();
        const wchar_t* placeholder = language ? language->getStringLiteral(TimerSticker::kTextId).c_str() : L"";
        auto* text = new GUIFreeTypeText(placeholder, false, environment, nullptr, 0, core::recti());
        if (language)
            text->setOverrideFont(language->getFont(TimerSticker::kTextFont));
        text->setTextScale(TimerSticker::kTextScale);
        text->setColor(video::SColor(0xFFFFFFFF));
        text->setTextAlignment(gui::EGUIA_CENTER, gui::EGUIA_CENTER);
        m_sticker->setTextElement(text);
        text->drop();
    }
    // The three stage files come together (empty ones too); without the first the sticker
    // keeps its own.
    if (!m_animPaths[0].empty()) {
        m_sticker->greenPath = m_animPaths[0].c_str();
        m_sticker->yellowPath = m_animPaths[1].c_str();
        m_sticker->redPath = m_animPaths[2].c_str();
    }
    m_sticker->firstSoundPath = m_sounds[0].c_str();
    m_sticker->secondSoundPath = m_sounds[1].c_str();
}

void BillboardObject::createLine()
{
    m_ids.collectMatches(this);
    // The number of matches at this moment is passed to the constructor. Later rebuilds keep the
    // same line object, and updateLine hands it the current points.
    if (!m_line)
        m_line = std::make_unique<LaserLine>(static_cast<u32>(m_ids.getMatches().size()));
    useLineTextureIfDefault();
    // Texture and thickness have to be in the material before setMaterial passes it to the line.
    // The width of a line billboard is thus its thickness, and its height plays no part in that.
    m_material.Thickness = m_width;
    // The line draws with the line shader (or its stand-in where there are no shaders).
    m_line->setMaterial(m_material);
    m_material.MaterialType = m_line->getMaterial().MaterialType;
    // One handler for the object's life, however often its attributes are read again.
    if (!m_lineTickAdded) {
        runState().runningTick.addHandler(this, &BillboardObject::updateLine);
        m_lineTickAdded = true;
    }
}

void BillboardObject::updateLine()
{
    // The handler stays added after a change of type, so the type is tested at each tick.
    if (m_billboardType != BT_LINE || !m_line)
        return;
    m_ids.collectMatches(this);
    core::array<core::vector3df>& points = linePoints();
    // Empties the shared list without freeing its memory. Another line refills the same list in
    // its own tick, so its contents are good only within this call.
    points.set_used(0);
    for (SceneObject* match : m_ids.getMatches())
        if (match)
            points.push_back(match->getAbsolutePosition());
    m_line->setPoints(points);
    m_box = m_line->getMeshBuffer()->getBoundingBox();
    if (Parent) {
        core::matrix4 inverse;
        // The mesh's box is taken into the parent's space. If the parent's matrix cannot be
        // inverted, for instance with a scale of zero, the box stays as the mesh gave it.
        if (Parent->getAbsoluteTransformation().getInverse(inverse))
            inverse.transformBoxEx(m_box);
    }
}

void BillboardObject::drawTimer()
{
    if (m_billboardType != BT_TIMER || !m_sticker)
        return;
    if (m_sticker->remainingTime <= 0.f || !isTrulyVisible()) {
        // Hidden with an ancestor (a creature in its shelter) or run out: no tick goes on.
        m_sticker->stopSounds();
        return;
    }
    s32 x = 0;
    s32 y = 0;
    // The sticker is updated even when the point lies behind the camera; inFront tells it so.
    const bool inFront = worldToScreen(SceneManager, getAbsolutePosition(), x, y);
    const s32 s = scaleToScreen(kStickerHalfSize);
    // The screen point is the middle of the lower edge, so the sticker stands above the object.
    // With s = 80 and the point at (400, 300) the area runs from (320, 140) to (480, 300).
    core::recti area(x - s, y - 2 * s, x + s, y);
    f32 f = (getAbsolutePosition().getDistanceFrom(getMainCameraPosition(SceneManager)) - kStickerNear) / kStickerRange;
    f = f < 0.f ? 0.f : (f > 1.f ? 1.f : f);
    m_sticker->update(inFront, area, 1.f - f * kStickerShrink);
}

void BillboardObject::drawLast()
{
    // This path bypasses registration, so hidden ancestors have to be checked here. Timers arrive
    // here too, but render returns for them without drawing.
    if (isTrulyVisible())
        render();
}

// ---- drawing ----------------------------------------------------------------------------------

void BillboardObject::render()
{
    // A missing screen manager counts as a hidden interface, so the billboard is not drawn then
    // either.
    if (m_hideIfUIDisabled) {
        ScreenManager* screens = ScreenManager::getInstance();
        if (!screens || !screens->isUIVisible())
            return;
    }
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    if (m_billboardType == BT_LINE) {
        if (!m_line)
            return;
        m_line->render();
        if (DebugDataVisible & scene::EDS_BBOX)
            drawDebugBox(driver, AbsoluteTransformation, m_box);
        return;
    }
    // Decals are drawn by their own node and timers from the HUD event; what follows builds the
    // quad.
    if (m_billboardType != BT_DEFAULT)
        return;
    scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
    if (!camera)
        return;

    const core::vector3df position = getAbsolutePosition();
    // The factor grows with distance and is 1 at 20 units (0.05 * 20), so the quad keeps about the
    // same size on screen. It has to be set before RelativeScale is read below.
    if (m_scaleToCamera) {
        const f32 d = 0.05f * camera->getAbsolutePosition().getDistanceFrom(position);
        setScale(core::vector3df(m_width * d, m_height * d, 1.f));
    }
    core::vector3df view = camera->getTarget() - camera->getAbsolutePosition();
    core::vector3df up = camera->getUpVector();
    // A fixed billboard uses its own axes in place of the camera's: local Z as the view direction
    // and local Y as up.
    if (!m_faceCamera) {
        view.set(0.f, 0.f, 1.f);
        AbsoluteTransformation.rotateVect(view);
        up.set(0.f, 1.f, 0.f);
        AbsoluteTransformation.rotateVect(up);
    }
    view.normalize();
    core::vector3df horizontal = up.crossProduct(view);
    // Up and view are parallel when looking straight along the up vector, and their cross product
    // is then zero. Swapping X and Y gives a usable side: up (0, 1, 0) becomes (1, 0, 0).
    if (horizontal.getLength() == 0.f)
        horizontal.set(up.Y, up.X, up.Z);
    const core::vector3df scale = m_useAbsoluteScale ? AbsoluteTransformation.getScale() : RelativeScale;
    horizontal.normalize();
    horizontal *= 0.5f * m_width * scale.X;
    // Points down the quad: with view (0, 0, 1) and horizontal (1, 0, 0) the product is (0, -1,
    // 0). Adding it therefore gives the lower corners 0 and 3. Both vectors hold half an edge, so
    // width 2 at scale 1 reaches 1 to each side.
    core::vector3df vertical = horizontal.crossProduct(view);
    vertical.normalize();
    vertical *= 0.5f * m_height * scale.Y;
    for (video::S3DVertex& v : m_vertices)
        v.Normal = -view;
    m_vertices[0].Pos = position + horizontal + vertical;
    m_vertices[1].Pos = position + horizontal - vertical;
    m_vertices[2].Pos = position - horizontal - vertical;
    m_vertices[3].Pos = position - horizontal + vertical;
    m_material.BlendOperation = video::EBO_ADD;

    if (DebugDataVisible & scene::EDS_BBOX)
        drawDebugBox(driver, AbsoluteTransformation, m_box);

    // The corners are already in world space, so the world matrix must be the identity. It is set
    // after the debug box, which leaves the object's transform in the driver.
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    const video::E_MATERIAL_TYPE own = m_material.MaterialType;
    // The chosen shader type is lent to the material just for setMaterial and taken back right
    // after, because OnRegisterSceneNode reads the material's own type again for its next choice.
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_drawMaterialType);
    // With a matrix in every layer the driver copies it into its own without the heap.
    giveTextureMatrices(m_material);
    driver->setMaterial(m_material);
    m_material.MaterialType = own;
    driver->drawIndexedTriangleList(m_vertices, 4, kIndices, 2);
}
