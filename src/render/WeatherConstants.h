#pragma once

// The weather entries of the shared shader constants: where the precipitation grid lies this
// frame and how the weather looks. The precipitation node writes them every frame; the rain,
// snow and sand callback reads them. The weather view-projection beside them is the frame's
// (ShaderFrame::weatherViewProj), written by the weather pass that fills "weatherRTT".

#include <irrTypes.h>

struct WeatherConstants
{
    // The grid's minimum corner in world units: (x, 0, z), snapped to the grid step.
    float areaOrigin[3] = {};
    // Side of the square the grid covers, world units.
    float areaSize = 0.0f;
    // The height band drops live in, world units.
    float bandTop = 0.0f;
    float bandBottom = 0.0f;
    // How much falls: the share of grid points that carry a drop, and their pace.
    float amount = 0.0f;
    // Device time (ms) of the last frame without weather; the shaders count from it.
    irr::u32 startTime = 0;
};

WeatherConstants& weatherConstants();
