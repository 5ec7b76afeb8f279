#pragma once

// The current level's look as the render pipeline reads it: sun, ambient, fog, wind, water,
// shadows and the post-effect values. The level's environment writes it when it applies; with
// no level loaded the defaults stand and the callbacks use the driver's own state.

#include <SColor.h>
#include <vector3d.h>

#include <string>

namespace irr::video {
class ITexture;
}

struct RenderEnvironment
{
    bool levelLoaded = false;
    irr::video::SColorf sunColor{0.75f, 0.75f, 0.75f, 1.0f};
    irr::video::SColorf sunColor2{0.75f, 0.75f, 0.75f, 1.0f};
    // The ambient of objects with their own lighting; and a further ambient for each.
    irr::video::SColorf ambient2{0, 0, 0, 1};
    irr::video::SColorf furtherAmbient{0, 0, 0, 0};
    irr::video::SColorf furtherAmbient2{0, 0, 0, 0};
    irr::video::SColorf fogColor{1, 1, 1, 1};
    float fogStart = 0.0f;
    float fogEnd = 0.0f;
    float fogDensity = 0.0f;
    float fogValue = 1.0f;
    float fogMax = 1.0f;
    // The level's fog texture, for texture layer 5 of the object materials; not owned (the
    // level holds it), null without one.
    irr::video::ITexture* fogTexture = nullptr;
    float windTime = 0.0f;
    irr::video::SColorf waterColor{0, 0, 0, 1};
    float timeOfDayMinutes = 720.0f;
    irr::video::SColorf shadowColor{0, 0, 0, 1};
    irr::core::vector3df shadowDirection{0.3f, -1.0f, 0.4f};
    float bloomAmount = 1.0f;
    float bloomThreshold = 1.0f;
    std::string colorGradePath1;
    std::string colorGradePath2;
    float colorGradeBlend = 0.0f;
    float dofStrength = 0.0f;
    float dofDistance = 0.0f;
    float dofFocalSize = 0.0f;
    int weather = 0;
};

RenderEnvironment& renderEnvironment();
