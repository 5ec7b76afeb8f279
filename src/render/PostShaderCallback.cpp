/*
 * Feeds a post shader its constants at draw time. Effects store named float and integer arrays
 * beforehand, and these stay until replaced, so a value set once goes out again at each later call
 * of OnSetConstants. That method sends the sampler units first, then the view's corner rays and
 * the screen size, and the stored arrays last. The rays and the screen size are also left in
 * public fields.
 */
#include "render/PostShaderCallback.h"

#include "core/DeviceAccess.h"

#include <ICameraSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

using namespace irr;

namespace {

template <typename Values, typename T>
void setNamed(Values& values, std::string_view name, const T* from, int count)
{
    // An empty or null input changes nothing: the values already stored under the name stay and
    // are still sent.
    if (count <= 0 || !from)
        return;
    // The lookup goes by string_view, which the map's transparent comparison allows, so a
    // std::string is built only for a new name.
    auto it = values.find(name);
    if (it == values.end())
        it = values.emplace(std::string(name), std::vector<T>()).first;
    it->second.assign(from, from + count);
}

} // namespace

void PostShaderCallback::setFloats(std::string_view name, const float* values, int count)
{
    setNamed(m_floats, name, values, count);
}

void PostShaderCallback::setInts(std::string_view name, const s32* values, int count)
{
    setNamed(m_ints, name, values, count);
}

const std::vector<float>* PostShaderCallback::getFloats(std::string_view name) const
{
    auto it = m_floats.find(name);
    return it == m_floats.end() ? nullptr : &it->second;
}

void PostShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32)
{
    video::IVideoDriver* driver = services->getVideoDriver();
    // In GLSL a sampler is a uniform that holds a texture unit, so units 0 to 3 are given by name
    // here.
    if (driver && driver->getDriverType() == video::EDT_OPENGL) {
        static const char* const samplers[] = {"ColorMapSampler", "ScreenMapSampler", "DepthMapSampler",
                                               "UserMapSampler"};
        for (s32 unit = 0; unit < 4; ++unit)
            services->setPixelShaderConstant(samplers[unit], &unit, 1);
    }
    IrrlichtDevice* device = getGameDevice();
    scene::ISceneManager* smgr = device ? sceneManagerOf(device) : nullptr;
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (computeCornerRays != 0 && camera && driver) {
        const core::recti viewport = driver->getViewPort();
        // Order: upper left, upper right, lower left, lower right. The index is the number that
        // ends the LineStarts and LineEnds names.
        const core::position2di corners[4] = {viewport.UpperLeftCorner,
                                              {viewport.LowerRightCorner.X, viewport.UpperLeftCorner.Y},
                                              {viewport.UpperLeftCorner.X, viewport.LowerRightCorner.Y},
                                              viewport.LowerRightCorner};
        static const char* const starts[] = {"LineStarts0", "LineStarts1", "LineStarts2", "LineStarts3"};
        static const char* const ends[] = {"LineEnds0", "LineEnds1", "LineEnds2", "LineEnds3"};
        for (int i = 0; i < 4; ++i) {
            const core::line3df ray = smgr->getSceneCollisionManager()->getRayFromScreenCoordinates(corners[i], camera);
            rayStarts[i] = ray.start;
            rayEnds[i] = ray.end;
            const f32 s[4] = {ray.start.X, ray.start.Y, ray.start.Z, 0.0f};
            const f32 e[4] = {ray.end.X, ray.end.Y, ray.end.Z, 0.0f};
            services->setPixelShaderConstant(starts[i], s, 4);
            services->setPixelShaderConstant(ends[i], e, 4);
        }
        const core::dimension2du screen = driver->getScreenSize();
        screenSize[0] = static_cast<float>(screen.Width);
        screenSize[1] = static_cast<float>(screen.Height);
        const f32 size[4] = {screenSize[0], screenSize[1], 0.0f, 0.0f};
        services->setPixelShaderConstant("ScreenSize", size, 4);
    }
    // Sent last, so a stored array named ScreenSize replaces the one sent above.
    for (const auto& [name, values] : m_floats)
        services->setPixelShaderConstant(name.c_str(), values.data(), static_cast<int>(values.size()));
    for (const auto& [name, values] : m_ints)
        services->setPixelShaderConstant(name.c_str(), values.data(), static_cast<int>(values.size()));
}
