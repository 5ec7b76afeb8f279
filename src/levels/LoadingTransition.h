#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

namespace irr::video {
class ITexture;
}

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
    irr::video::ITexture* textures[kTextureCount] = {}; // resolved from the names; not held
    float progress = 0.0f;
    float holdLeft = 0.0f;
    bool fadingIn = false;
    bool holding = false; // holding or fading out
    // A VariableObject whose value feeds the shader, found from the context object. The
    // context is a handle: an overlay may outlive the object that started it.
    ObjectReference variable;
    SceneObjectHandle variableContext;
    int shaderParameter = 0;

    // Stores the name; indexes above 7 are ignored. The texture is resolved by the loading
    // screen (a file name through the driver, other names as render targets).
    void setTextureName(int index, const char* name);
    bool isFull() const;
    // Times that are negative or not numbers count as 0, so a fade always ends.
    void sanitizeTimes();
    // One tick of the fade in; true when it just reached full.
    bool advanceFadeIn(float dt);
    // One tick of the hold and fade out.
    void advanceFadeOut(float dt);
};
