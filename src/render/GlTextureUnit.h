#pragma once

// Texture units above the four a stock material binds: the render pipeline puts textures such
// as the shadow map there itself, on OpenGL only. The engine never touches those units.

namespace irr::video {
class ITexture;
class IVideoDriver;
} // namespace irr::video

namespace GlTextureUnit {
// The name of the texture that the current render target draws into, 0 when unknown.
unsigned currentTargetTexture();
// Binds a 2D texture name to a unit (0 unbinds) and makes unit 0 active again.
void bind(int unit, unsigned texture);
// The name of the 2D texture bound to a unit, 0 when none or without OpenGL.
unsigned boundTexture(int unit);
// Copies the lower-left width x height pixels of the window's back buffer into a 2D texture
// (level 0, from its origin), leaving unit 0's binding and the read buffer as they were.
// False without OpenGL or while a render target other than the window is bound.
bool copyBackBuffer(unsigned texture, unsigned width, unsigned height);
// The GL names of up to four engine textures (0 for a null texture or without OpenGL). The
// engine keeps its names to itself, so it is made to bind them to units 0 to 3 by drawing
// nothing; the caller's next material binds its own textures there again.
void textureNames(irr::video::IVideoDriver* driver, irr::video::ITexture* const textures[4], unsigned names[4]);
// The bindings the engine changes as it makes a render target: it binds the target's frame
// buffer, texture and depth buffer, then the window's frame buffer. Kept before and put back
// after, a target made while another is drawn into leaves that one bound and the engine's idea
// of the bound texture true. Only with an OpenGL context current.
struct Bindings
{
    int frameBuffer = 0;
    int renderBuffer = 0;
    int activeUnit = 0;
    int texture = 0;
};
Bindings keepBindings();
void restoreBindings(const Bindings& kept);
// Has the 2D texture bound to the unit sampled through its smaller levels (trilinear), making
// them from level 0 first when remake is set; unit 0 is active again after. The engine sets
// a render target's minifying filter to plain bilinear whenever a material binds it (it
// knows of no levels in a target), so this runs after it, for each draw. False (nothing
// changed) without OpenGL or without the call that makes the levels.
bool sampleThroughLevels(int unit, bool remake);
// Waits until every drawing handed to OpenGL so far is done (nothing without OpenGL); for
// timing a pass, whose drawing otherwise runs behind the calls that asked for it.
void finish();
// Hands the drawing asked for so far to OpenGL without waiting for it. A software renderer
// draws a batch only once it is handed over, on its own threads: handing the world over before
// the interface is asked for lets the two overlap.
void flush();
} // namespace GlTextureUnit
