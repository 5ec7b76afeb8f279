#pragma once

// What grass foliage (a wind physics object standing on its own) learns from the grass
// objects above this layer about the things that flatten it. The visuals layer fills it at
// start-up; empty hooks flatten nothing.

#include <vector3d.h>

#include <functional>
#include <vector>

class SceneObject;

struct GrassFlattenHooks
{
    // The objects that may press the foliage of owner down, in match order (out is emptied
    // first): the "@#Base" matches that the grass objects' flattener filter lets through.
    std::function<void(SceneObject* owner, std::vector<SceneObject*>& out)> flatteningObjects;
    // The characters that flatten grass at this time stamp, as the grass objects gathered
    // them: how many, and the foot position of one.
    std::function<unsigned()> characterCount;
    std::function<irr::core::vector3df(unsigned index)> characterPosition;
};

GrassFlattenHooks& grassFlattenHooks();
