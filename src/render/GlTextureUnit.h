#pragma once

// Texture units above the four a stock material binds: the render pipeline puts textures such
// as the shadow map there itself, on OpenGL only. The engine never touches those units.

namespace GlTextureUnit {
// The name of the texture that the current render target draws into, 0 when unknown.
unsigned currentTargetTexture();
// Binds a 2D texture name to a unit (0 unbinds) and makes unit 0 active again.
void bind(int unit, unsigned texture);
} // namespace GlTextureUnit
