#pragma once

#include <IMeshSceneNode.h>

namespace irr::scene {
class ISceneManager;
}

// The level's "cube" node: a box mesh of one size whose material lives in its one buffer, saved
// and loaded as the engine's cube node ("Size"). It hands that material to the driver as it is:
// the engine's own cube node copies it on every draw, which costs a heap allocation per texture
// layer each frame.
class CubeSceneNode : public irr::scene::IMeshSceneNode
{
public:
    CubeSceneNode(irr::f32 size, irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                  const irr::core::vector3df& position = irr::core::vector3df(0, 0, 0),
                  const irr::core::vector3df& rotation = irr::core::vector3df(0, 0, 0),
                  const irr::core::vector3df& scale = irr::core::vector3df(1, 1, 1));
    ~CubeSceneNode() override;

    void OnRegisterSceneNode() override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    irr::video::SMaterial& getMaterial(irr::u32 i) override;
    irr::u32 getMaterialCount() const override { return 1; }
    irr::scene::ESCENE_NODE_TYPE getType() const override { return irr::scene::ESNT_CUBE; }
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;

    // The box keeps its size; its mesh is its own.
    void setMesh(irr::scene::IMesh*) override {}
    irr::scene::IMesh* getMesh() override { return m_mesh; }
    irr::scene::IShadowVolumeSceneNode* addShadowVolumeSceneNode(const irr::scene::IMesh* shadowMesh = 0,
                                                                 irr::s32 id = -1, bool zfailmethod = true,
                                                                 irr::f32 infinity = 10000.0f) override;
    void setReadOnlyMaterials(bool) override {}
    bool isReadOnlyMaterials() const override { return false; }

    irr::f32 getSize() const { return m_size; }

private:
    void makeMesh();

    irr::scene::IMesh* m_mesh = nullptr;
    irr::f32 m_size;
    // The material of a debug view's drawing, kept between frames.
    irr::video::SMaterial m_debugMaterial;
};

// Makes level nodes of type "cube" as CubeSceneNode instead of the engine's own. Registered
// after the other node factories, so the manager asks it first; the manager keeps the only
// reference.
void registerCubeNodeFactory(irr::scene::ISceneManager* manager);
