#pragma once

#include <functional>

// What the world visuals ask of the render pipeline above them; app fills it at start-up.
struct VisualsServices
{
    // The material type of a built-in named shader, or -1 while it is not made.
    std::function<int(int index)> shaderMaterial;
};

VisualsServices& visualsServices();
