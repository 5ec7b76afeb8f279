#pragma once

// What the render pipeline reads of a level light: the engine light record it keeps (never an
// engine light node), the world box it reaches, whether it sorts first, and whether it keeps
// itself off an object. Light objects implement it; the light manager and the shader constant
// callbacks find it on the nodes of the frame's light list. Engine light nodes still answer
// through their own record and box, so scenes made in code keep working.

#include <S3DVertex.h>
#include <SLight.h>
#include <aabbox3d.h>

namespace irr::scene {
class ISceneNode;
}

class LightSource
{
public:
    virtual ~LightSource() = default;

    // Colours, type, cones, falloff, position, direction; Radius is the effective radius.
    virtual const irr::video::SLight& lightRecord() const = 0;
    // The world box the light reaches (lit nodes must overlap it).
    virtual const irr::core::aabbox3df& influenceBox() const = 0;
    // Sorted first among the lights of a node, whatever its distance.
    virtual bool isHighPriority() const = 0;
    // Whether the light's exclusion names the object.
    virtual bool excludesObject(irr::scene::ISceneNode* object) = 0;
};

// The light source a node is, or null.
LightSource* findLightSource(irr::scene::ISceneNode* node);
// The record of a light node (a light source's or an engine light's); null for other nodes.
const irr::video::SLight* lightRecordOf(irr::scene::ISceneNode* node);
// The world box the light node reaches: a light source's influence box, an engine light's
// transformed box. False for other nodes.
bool lightBoxOf(irr::scene::ISceneNode* node, irr::core::aabbox3df& box);
