#pragma once

#include <vector3d.h>

// What a walking character tells the navigation mesh about itself, for the obstacle it cuts.
// Characters implement it beside their scene object; the mesh finds it with a cast.
class NavAgent
{
public:
    virtual ~NavAgent() = default;
    virtual irr::core::vector3df getFootPosition() const = 0;
    // Half the controller width.
    virtual float getRadius() const = 0;
    // The controller's height without its rounded ends (never below 0).
    virtual float getControllerHeight() const = 0;
    // The player only: the foot position and radius of the nearest resident that is talking,
    // which the player's obstacle leans towards so that others walk round the pair.
    virtual bool findTalkingResident(irr::core::vector3df& /*foot*/, float& /*radius*/) const { return false; }
};
