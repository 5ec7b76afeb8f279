#pragma once

// A decal laid on level geometry: one mesh that lies on the receivers, one material, a tint.
// It lives for its lifetime, fades out, hides and goes back to the decal manager's pool for
// the next spawn. The scene graph owns it; the pool only holds handles.

#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"

#include <SMaterial.h>
#include <aabbox3d.h>

namespace irr::scene {
class IMesh;
}
namespace irr::video {
class ITexture;
}

class DecalObject : public SceneObject
{
public:
    static constexpr float DefaultFadeDuration = 2.0f;
    static constexpr irr::u32 DefaultColor = 0xFF808080;

    DecalObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                irr::s32 typeId = SOT_DECAL);
    ~DecalObject() override;

    // Drops the mesh, restores the default material and every field's default.
    void reset();

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3df& getBoundingBox() const override { return m_box; }
    irr::video::SMaterial& getMaterial(irr::u32) override { return m_material; }
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_DECAL);
    }

    irr::scene::IMesh* getMesh() const { return m_mesh; }
    // Takes over the caller's reference to the mesh; the box becomes the mesh's.
    void setMesh(irr::scene::IMesh* mesh);
    // Hands the mesh and the decal's reference to it to the caller; the decal has none after.
    irr::scene::IMesh* takeMesh();
    irr::video::ITexture* getTexture() const { return m_texture; }
    void setTexture(irr::video::ITexture* texture);
    irr::u32 getColor() const { return m_color; }
    void setColor(irr::u32 argb);
    float getDrawDistance() const { return m_drawDistance; }
    void setDrawDistance(float distance) { m_drawDistance = distance; }
    // When this node is hidden the decal fades out at once. A scene object is followed by a
    // handle. Any other node is held by a reference until the link changes or the decal goes,
    // unless it is one of the decal's ancestors: those own the decal, so a reference would keep
    // both alive for ever; an ancestor is found again along the parent chain instead.
    void setLinkedNode(irr::scene::ISceneNode* node);
    irr::scene::ISceneNode* getLinkedNode() const;
    float getLifetime() const { return m_lifetime; }
    void setLifetime(float seconds) { m_lifetime = seconds; }
    void setLighting(bool lighting);
    bool getLighting() const { return m_lighting; }
    void setCutout(bool cutout);
    bool isCutout() const { return m_cutout; }
    void setWind(bool wind);
    bool isWind() const { return m_wind; }
    // Keeps a plain linked node that becomes or stops being an ancestor without a cycle.
    void setParent(irr::scene::ISceneNode* newParent) override;

    // Whether the decal manager's pool holds it (set by the manager only).
    bool isInPool() const { return m_inPool; }
    void setInPool(bool pooled) { m_inPool = pooled; }

    float getElapsed() const { return m_elapsed; }
    float getFadeElapsed() const { return m_fadeElapsed; }
    void setFadeElapsed(float seconds) { m_fadeElapsed = seconds; }
    float getFadeDuration() const { return m_fadeDuration; }
    bool isPendingReturn() const { return m_pendingReturn; }
    // Whether a camera at that position is within the draw distance (0 = no limit).
    bool isInDrawDistance(const irr::core::vector3df& cameraPosition) const;
    // Texture layer 4 (the shadow map while shadows are on), beyond the engine material's four.
    irr::video::ITexture* getShadowMapLayer() const { return m_shadowMap; }

private:
    void refreshMaterial();
    void releaseLink();
    bool isAncestor(const irr::scene::ISceneNode* node) const;

    irr::scene::ISceneNode* m_linkedNode = nullptr; // held by a reference unless an ancestor
    bool m_linkIsAncestor = false;                  // then only compared, never read
    SceneObjectHandle m_linkedObject;
    irr::scene::IMesh* m_mesh = nullptr;         // the decal's only reference
    irr::video::ITexture* m_texture = nullptr;   // not held: the driver's cache keeps it
    irr::video::ITexture* m_shadowMap = nullptr; // not held: the effect handler's target
    irr::core::aabbox3df m_box{-1, -1, -1, 1, 1, 1};
    irr::video::SMaterial m_material;
    irr::u32 m_color = DefaultColor;
    float m_drawDistance = 0.0f;
    float m_lifetime = 0.0f;
    float m_elapsed = 0.0f;
    float m_fadeDuration = DefaultFadeDuration;
    float m_fadeElapsed = 0.0f;
    bool m_pendingReturn = false;
    bool m_wind = false;
    bool m_cutout = false;
    bool m_lighting = false;
    bool m_inPool = false;
};
