/*
 * Gives tests physics objects that are built the way a level load builds them: an attribute set is
 * filled and then read by the object. SetUp starts the physics layer, hands its manager to the
 * objects and turns run mode on, all before a test loads anything. Attribute sets stay with the
 * fixture until TearDown, while objects belong to their parent node.
 */
#pragma once
// Physics objects loaded from attribute sets in run mode, over the real layer.
#include "PhysicsTestSupport.h"

#include "core/RunState.h"
#include "physics/PhysicsObject.h"
#include "platform/physics/PxShape.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>

#include <functional>
#include <vector>

namespace phystest {

class PhysicsBodyFixture : public PhysicsManagerTest
{
protected:
    void SetUp() override
    {
        PhysicsManagerTest::SetUp();
        start();
        // Must follow start(), which makes the manager that the objects are given here.
        setObjectPhysicsManager(m_physics.get());
        runState().runtimeActive = true;
    }
    void TearDown() override
    {
        for (irr::io::IAttributes* a : m_attributes)
            a->drop();
        m_attributes.clear();
        runState().runtimeActive = false;
        // Objects must not keep a pointer to the manager once the base fixture tears down.
        setObjectPhysicsManager(nullptr);
        PhysicsManagerTest::TearDown();
    }

    irr::io::IAttributes* attributes()
    {
        irr::io::IAttributes* a = fileSystem()->createEmptyAttributes(driver());
        m_attributes.push_back(a);
        return a;
    }

    // A physics object under the parent (the root when null); before runs ahead of the read,
    // for children the body depends on.
    PhysicsObject* load(const std::function<void(irr::io::IAttributes*)>& fill,
                        const std::function<void(PhysicsObject*)>& before = {},
                        irr::scene::ISceneNode* parent = nullptr)
    {
        auto* object = new PhysicsObject(parent ? parent : smgr()->getRootSceneNode(), smgr(), -1);
        // The parent node keeps the object alive, so the caller gets a borrowed pointer.
        object->drop();
        if (before)
            before(object);
        irr::io::IAttributes* a = attributes();
        fill(a);
        object->deserializeAttributes(a);
        return object;
    }

    // A child mesh node named "MeshNode" showing a box of the half extents.
    irr::scene::IMeshSceneNode* addMeshNode(PhysicsObject* object, const irr::core::vector3df& halfExtents,
                                            const irr::core::vector3df& centre = irr::core::vector3df())
    {
        irr::scene::SMesh* mesh = makeBoxMesh(halfExtents);
        for (irr::u32 i = 0; i < mesh->getMeshBuffer(0)->getVertexCount(); ++i)
            mesh->getMeshBuffer(0)->getPosition(i) += centre;
        // The vertices were moved directly, so the buffer's box must be renewed before the mesh's
        // box, which is built from it.
        mesh->getMeshBuffer(0)->recalculateBoundingBox();
        mesh->recalculateBoundingBox();
        irr::scene::IMeshSceneNode* node = smgr()->addMeshSceneNode(mesh, object);
        mesh->drop();
        node->setName("MeshNode");
        return node;
    }

    // Null when the object has no actor or the actor has no shapes.
    static px::PxShape* firstShape(PhysicsObject* object)
    {
        return object->getActor() && object->getActor()->getNbShapes() > 0 ? object->getActor()->shapes()[0] : nullptr;
    }

    static px::PxVec3 worldSize(PhysicsObject* object)
    {
        // A factor of 1 asks for the bounds without any enlargement, so sizes can be compared
        // directly.
        const px::PxBounds3 b = object->getActor()->getWorldBounds(1.0f);
        return b.maximum - b.minimum;
    }

    // One reference is held to each set, dropped in TearDown.
    std::vector<irr::io::IAttributes*> m_attributes;
};

} // namespace phystest
