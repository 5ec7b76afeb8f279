#pragma once

// A flat picture in the level, in one of four modes chosen by "BillboardType": a textured quad
// that faces the camera (or keeps its own orientation), a decal projected on the geometry
// below, a countdown sticker over the screen at the object's projected position showing the
// largest of its timer variables, or a textured ribbon through the positions of other objects.
// Code makes them too: the status markers of creatures and residents, and the animators' marker
// billboards.

#include "render/ShaderOwner.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "triggers/Expression.h"

#include <S3DVertex.h>
#include <SMaterial.h>
#include <irrArray.h>
#include <rect.h>

#include <memory>

class AnchorSceneNode;
class DecalObject;
class LaserLine;
class TimerSticker;

class BillboardObject : public SceneObject, public ShaderOwner
{
public:
    enum BillboardType : irr::s32
    {
        BT_DEFAULT = 0,
        BT_DECAL,
        BT_TIMER,
        BT_LINE,
    };
    enum BillboardEffect : irr::s32
    {
        BE_NONE = 0,
        BE_MASK,
        BE_MASK_GRAYSCALE,
    };
    static constexpr irr::s32 kLayoutNormal = 1000;
    static constexpr irr::s32 kLayoutFlipped = 1001;
    static constexpr const irr::c8* DefaultTexture = "Content/Models/Editor/White.dds";
    static constexpr const irr::c8* LineTexture = "Content/Models/Editor/Laser.dds";
    static constexpr const irr::c8* DefaultTimerSound = "GameAudio/Sfx/Munchkits/EnvironmentEffects/CountdownTimer3D";

    BillboardObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                    irr::s32 typeId = SOT_BILLBOARD);
    ~BillboardObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    void setVisible(bool visible) override;
    irr::video::SMaterial& getMaterial(irr::u32) override { return m_material; }
    irr::u32 getMaterialCount() const override { return 1; }
    SCENE_OBJECT_CLASS(SOT_BILLBOARD);
    irr::s32 getEditorState() const override { return getVisibleFlag() ? 0 : 1; }

    // ---- what the render pipeline reads
    Role shaderRole() const override { return Role::Billboard; }
    irr::core::aabbox3df shaderBox() const override { return getTransformedBoundingBox(); }
    float billboardEffect() const override { return static_cast<float>(m_effect); }

    // ---- shape, colours and texture coordinates
    // A zero width or height becomes 1; the box is -s..s with s = (width + height) / 6 of the
    // size asked for.
    void setSize(const irr::core::vector2df& size);
    irr::core::vector2df getSize() const { return {m_width, m_height}; }
    // Vertices 1 and 2 take the top colour, 0 and 3 the bottom one.
    void setColors(irr::video::SColor top, irr::video::SColor bottom);
    void setVertexColor(irr::video::SColor colour);
    void setUVRect(const irr::core::rectf& rect);
    const irr::core::rectf& getUVRect() const { return m_uvRect; }
    // kLayoutNormal or kLayoutFlipped (vertically mirrored); the rectangle is applied again.
    void setUVLayout(irr::s32 layout);
    irr::s32 getUVLayout() const { return m_uvLayout; }
    const irr::video::S3DVertex* getVertices() const { return m_vertices; }

    // ---- modes
    void stopTimerSounds();
    TimerSticker* getTimerSticker() const { return m_sticker.get(); }
    LaserLine* getLine() const { return m_line.get(); }
    // The decal's anchor while it is still a child (null once it was taken away).
    AnchorSceneNode* getDecalAnchor() const;
    // The decal this billboard laid, while it still hangs under the anchor (a faded decal that
    // the decal pool handed to someone else is no longer ours).
    DecalObject* getDecal() const;
    bool getTimerFrozen() const { return m_timerFrozen; }
    // The timer sticker's drawing, run from the HUD's draw event.
    void drawTimer();
    // The draw-last drawing, run after each view's camera was applied.
    void drawLast();

    // ---- attributes
    irr::s32 getBillboardType() const { return m_billboardType; }
    void setBillboardType(irr::s32 type);
    irr::s32 getBillboardEffect() const { return m_effect; }
    void setBillboardEffect(irr::s32 effect) { m_effect = effect; }
    irr::f32 getDecalTime() const { return m_decalTime; }
    void setDecalTime(irr::f32 seconds);
    const irr::c8* getIdExpressionText() const { return m_ids.getText(); }
    void setIdExpressionText(const irr::c8* text);
    const irr::c8* getTimerAnimPath1() const { return m_animPaths[0].c_str(); }
    const irr::c8* getTimerAnimPath2() const { return m_animPaths[1].c_str(); }
    const irr::c8* getTimerAnimPath3() const { return m_animPaths[2].c_str(); }
    void setTimerAnimPath1(const irr::c8* path) { setAnimPath(0, path, "TimerAnimPath1"); }
    void setTimerAnimPath2(const irr::c8* path) { setAnimPath(1, path, "TimerAnimPath2"); }
    void setTimerAnimPath3(const irr::c8* path) { setAnimPath(2, path, "TimerAnimPath3"); }
    const irr::c8* getTimerSound1() const { return m_sounds[0].c_str(); }
    const irr::c8* getTimerSound2() const { return m_sounds[1].c_str(); }
    void setTimerSound1(const irr::c8* name) { setSound(0, name, "TimerSound1"); }
    void setTimerSound2(const irr::c8* name) { setSound(1, name, "TimerSound2"); }
    irr::f32 getWidth() const { return m_width; }
    void setWidth(irr::f32 width);
    irr::f32 getHeight() const { return m_height; }
    void setHeight(irr::f32 height);
    irr::video::SColor getShadeTop() const { return m_vertices[1].Color; }
    void setShadeTop(irr::video::SColor colour);
    irr::video::SColor getShadeDown() const { return m_vertices[0].Color; }
    void setShadeDown(irr::video::SColor colour);
    bool getUseLighting() const { return m_material.Lighting; }
    void setUseLighting(bool on) { m_material.Lighting = on; }
    bool getFaceCamera() const { return m_faceCamera; }
    void setFaceCamera(bool on) { m_faceCamera = on; }
    bool getScaleToCamera() const { return m_scaleToCamera; }
    void setScaleToCamera(bool on) { m_scaleToCamera = on; }
    bool getIsDrawnLast() const { return m_drawnLast; }
    void setIsDrawnLast(bool on) { m_drawnLast = on; }
    bool getUseAbsoluteScale() const { return m_useAbsoluteScale; }
    void setUseAbsoluteScale(bool on) { m_useAbsoluteScale = on; }
    bool getRegisterForDepthPass() const { return m_depthPass; }
    void setRegisterForDepthPass(bool on) { m_depthPass = on; }
    bool getUseDepthBlend() const { return m_depthBlend; }
    void setUseDepthBlend(bool on) { m_depthBlend = on; }
    bool getHideIfUIDisabled() const { return m_hideIfUIDisabled; }
    void setHideIfUIDisabled(bool on) { m_hideIfUIDisabled = on; }

    // ---- state, for the pipeline and tests
    irr::s32 getDrawMaterialType() const { return m_drawMaterialType; }
    bool isRenderTargetBound() const { return m_renderTargetBound; }
    bool needsRebuild() const { return m_rebuild; }
    bool hasLineTickHandler() const { return m_lineTickAdded; }

    static constexpr irr::u32 kIndexCount = 6;

private:
    void createDecal();
    void createTimerSticker();
    void createLine();
    void updateLine();
    void updateTimer();
    void applyUVRect();
    void connectDrawHandlers();
    void disconnectDrawHandlers();
    void useLineTextureIfDefault();
    void setAnimPath(irr::u32 index, const irr::c8* path, const irr::c8* attribute);
    void setSound(irr::u32 index, const irr::c8* name, const irr::c8* attribute);
    bool acceptSize(irr::f32 value, const irr::c8* attribute);

    irr::s32 m_billboardType = BT_DEFAULT;
    irr::s32 m_effect = BE_NONE;
    AnchorSceneNode* m_decalAnchor = nullptr; // a debug child; the scene graph holds it
    SceneObjectHandle m_decal;
    std::unique_ptr<TimerSticker> m_sticker;
    Expression m_ids;
    irr::core::stringc m_animPaths[3];
    irr::core::stringc m_sounds[2]{DefaultTimerSound, ""};
    std::unique_ptr<LaserLine> m_line;
    irr::f32 m_width = 1.f;
    irr::f32 m_height = 1.f;
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};
    irr::video::SMaterial m_material;
    irr::s32 m_drawMaterialType = 0;
    irr::s32 m_uvLayout = kLayoutNormal;
    irr::core::rectf m_uvRect{0.f, 0.f, 1.f, 1.f};
    irr::video::S3DVertex m_vertices[4];
    bool m_faceCamera = true;
    bool m_scaleToCamera = false;
    bool m_drawnLast = false;
    bool m_useAbsoluteScale = false;
    bool m_depthPass = false;
    bool m_depthBlend = false;
    bool m_hideIfUIDisabled = false;
    bool m_renderTargetBound = false;
    bool m_rebuild = true;
    irr::f32 m_decalTime = 0.f;
    bool m_timerFrozen = false;
    bool m_lineTickAdded = false;
    bool m_drawHandlersAdded = false;
    bool m_hudHandlerAdded = false;
};

// The literals of "BillboardType" and "BillboardEffect".
extern const irr::c8* const billboardTypeLiterals[];
extern const irr::c8* const billboardEffectLiterals[];

void registerBillboardType();

// Stops the timer sounds of every billboard below the node (a creature that hides).
void stopTimerSoundsBelow(irr::scene::ISceneNode* root);
