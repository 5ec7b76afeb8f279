#pragma once
// A light shaft: one mesh from the engine's geometry creator, drawn in the transparent-effect
// pass. A plain scene node with the engine's volume-light interface, not a SceneObject: it
// reads and writes its own six attributes and has no descriptors, tags or definitions.

#include "scene/NodeBase.h"

#include <IVolumeLightSceneNode.h>
#include <SColor.h>
#include <SMaterial.h>
#include <aabbox3d.h>

namespace irr::scene {
class IMesh;
}

extern template class NodeBase<irr::scene::IVolumeLightSceneNode>;

class VolumeLightObject : public NodeBase<irr::scene::IVolumeLightSceneNode>
{
public:
    // Both counts are capped so that one shaft stays well inside 16-bit indices (about eight
    // vertices per subdivision) and a rebuild stays quick: the creator searches every new
    // vertex among the earlier ones.
    static constexpr irr::u32 kMaxSubdivisions = 1024;
    static constexpr irr::f32 kMinLightPointDistance = 8.0f;

    VolumeLightObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id,
                      irr::u32 subDivideU, irr::u32 subDivideV, irr::video::SColor footColor,
                      irr::video::SColor tailColor,
                      const irr::core::vector3df& position = irr::core::vector3df(0.0f, 0.0f, 0.0f),
                      const irr::core::vector3df& rotation = irr::core::vector3df(0.0f, 0.0f, 0.0f),
                      const irr::core::vector3df& scale = irr::core::vector3df(1.0f, 1.0f, 1.0f));
    ~VolumeLightObject() override;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3df& getBoundingBox() const override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = nullptr,
                                  irr::scene::ISceneManager* newManager = nullptr) override;

    // Each setter rebuilds the mesh only when the value changes.
    void setSubDivideU(const irr::u32 inU) override;
    void setSubDivideV(const irr::u32 inV) override;
    irr::u32 getSubDivideU() const override { return m_subDivideU; }
    irr::u32 getSubDivideV() const override { return m_subDivideV; }
    void setFootColor(const irr::video::SColor inColor) override;
    void setTailColor(const irr::video::SColor inColor) override;
    irr::video::SColor getFootColor() const override { return m_footColor; }
    irr::video::SColor getTailColor() const override { return m_tailColor; }

    irr::f32 getLightPointDistance() const { return m_lpDistance; }
    const irr::core::vector3df& getLightDimension() const { return m_lightDimension; }
    // The current shaft; a new mesh after every rebuild.
    irr::scene::IMesh* getMesh() const { return m_mesh; }

    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;

    // Makes the shaft anew from the current values; the old mesh buffer 0's material carries over.
    void buildMesh();

private:
    // A subdivision count within 1..kMaxSubdivisions; a capped value is logged.
    irr::u32 boundedSubdivisions(irr::u32 value, const char* attribute);

    irr::scene::IMesh* m_mesh = nullptr; // owned: dropped on rebuild and in the destructor
    irr::f32 m_lpDistance = kMinLightPointDistance;
    irr::u32 m_subDivideU;
    irr::u32 m_subDivideV;
    irr::video::SColor m_footColor;
    irr::video::SColor m_tailColor;
    irr::core::vector3df m_lightDimension{1.0f, 1.2f, 1.0f};
    // Handed out while there is no mesh, so a caller never writes into a shared material.
    irr::video::SMaterial m_spareMaterial;
};

// The factory's creator for type 2035.
void registerVolumeLightType();
