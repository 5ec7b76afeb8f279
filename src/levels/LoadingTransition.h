#pragma once

#include <irrString.h>

// A fade or transition request: copied freely, handed to the loading screen or queued as a
// level event.
struct LoadingTransition
{
    static constexpr int kTextureCount = 8;

    LoadingTransition() { textureNames[0] = "Content/Models/Editor/White.dds"; }

    bool intro = true; // fade in (true), or hold and fade out (false)
    bool splitProgress = false;
    int type = 1; // 0 black, 1 texture, 2 loading background, 3 and above a shader transition
    int curve = 0;
    float fadeInTime = 0.5f;
    float fadeOutTime = 0.5f;
    float holdTime = 0.0f;
    int overlay = 0; // 0 the screen transition, 1 an overlay
    irr::core::stringc textureNames[kTextureCount];
    float progress = 0.0f;
    float holdLeft = 0.0f;
    bool fadingIn = false;
    bool holding = false; // holding or fading out
};
