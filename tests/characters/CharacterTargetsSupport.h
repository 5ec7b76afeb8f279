#pragma once
// Characters choosing targets and walking waypoint paths on the hand-stepped clock: tagged
// objects and boxes to aim at, static walls that block sight, flat waypoint paths with ids,
// and the navigation demo level's committed mesh for reachability.
#include "BehaviorTestSupport.h"

#include "core/attributes/XmlReader.h"
#include "navigation/NavMeshObject.h"
#include "navigation/WaypointObject.h"
#include "scene/SceneObjectTypes.h"

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace chartest {

class TargetsFixture : public BehaviorFixture
{
protected:
    // A character read from the set the fill gives, after its name and position.
    CharacterObject* addWalker(const char* name, const irr::core::vector3df& at,
                               const std::function<void(irr::io::IAttributes*)>& fill = {})
    {
        return loadCharacter([&](irr::io::IAttributes* a) {
            a->addString("Name", name);
            a->addVector3d("Position", at);
            if (fill)
                fill(a);
        });
    }
    PhysicsObject* staticWall(const irr::core::vector3df& at, const irr::core::vector3df& extents)
    {
        return load([&](irr::io::IAttributes* a) {
            a->addEnum("PhysicsState", "Static", physicsStateLiterals);
            a->addVector3d("BoxExtents", extents);
            a->addVector3d("Position", at);
        });
    }
    // A flat path under a parent waypoint with the id given; the points get the ids after it.
    std::vector<WaypointObject*> path(irr::s32 parentId, const std::vector<irr::core::vector3df>& points,
                                      WaypointObject** parentOut = nullptr)
    {
        WaypointObject* parent = waypoint(nullptr, parentId, points.empty() ? irr::core::vector3df() : points[0]);
        std::vector<WaypointObject*> out;
        irr::s32 id = parentId;
        for (const irr::core::vector3df& p : points)
            out.push_back(waypoint(parent, ++id, p));
        for (WaypointObject* w : out)
            w->initialize();
        if (parentOut)
            *parentOut = parent;
        return out;
    }
    WaypointObject* waypoint(irr::scene::ISceneNode* parent, irr::s32 id, const irr::core::vector3df& at)
    {
        auto* w = new WaypointObject(parent ? parent : smgr()->getRootSceneNode(), smgr(), id);
        w->drop();
        w->setPosition(parent ? at - static_cast<irr::scene::ISceneNode*>(parent)->getAbsolutePosition() : at);
        w->updateAbsolutePosition();
        return w;
    }
    // The navigation demo level's mesh as the game loads it, as object 900.
    NavMeshObject* demoNavMesh()
    {
        std::unique_ptr<XmlReader> reader = XmlReader::open("Content/NavMesh/NavDemo_900_NavMesh.xml");
        std::string data;
        while (reader && reader->read())
            if (reader->getNodeType() == irr::io::EXN_ELEMENT && std::strcmp(reader->getNodeName(), "string") == 0
                && std::strcmp(reader->getAttributeValueSafe("name"), "CompressedData") == 0)
                data = reader->getAttributeValueSafe("value");
        auto* nav = new NavMeshObject(smgr()->getRootSceneNode(), smgr(), 900);
        nav->drop();
        nav->setName("NavMesh");
        nav->setCompressedData(data);
        // Loaded at once, as a bake does, rather than on the loader's job.
        runState().runtimeActive = false;
        nav->loadNavigation();
        runState().runtimeActive = true;
        return nav;
    }
    static TargetSelector selector(const char* text, float distance, float priority = 0.0f)
    {
        TargetSelector s;
        s.setTargetText(text);
        s.Distance = distance;
        s.Priority = priority;
        return s;
    }
};

} // namespace chartest
