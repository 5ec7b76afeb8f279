#pragma once

// Rain, snow or sand around the viewer. The node holds one static grid of points in
// normalised coordinates (a quad of four coincident vertices per point, batches of at most
// 65,536 vertices), built once. Every frame it works out the square of the world the first
// areaSize units of the view cover, snapped to the grid step so that the drops stay put while
// the camera moves, and hands it to the weather shaders through weatherConstants(); the
// shaders place, animate and turn the quads. It follows the level's weather every frame and
// draws nothing while the weather is Clear. No level file holds one: the level's settings
// object makes it as a child of the first camera.

#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <SMaterial.h>
#include <aabbox3d.h>
#include <irrArray.h>

#include <functional>

namespace irr::scene {
class IMeshBuffer;
}
namespace irr::video {
class ITexture;
}

// What the node asks of the level layer; app fills it at start-up. Unset entries answer as
// "no level": no weather, not a mountain level, dry, no offscreen view.
struct PrecipitationServices
{
    // The current level settings' "Weather" (0 Clear, 1 Rain, 2 Snow, 3 Sandstorm), or -1
    // while there are no current level settings.
    std::function<int()> currentWeather;
    // Whether the current level's path contains "Mountain_Outer".
    std::function<bool()> isMountainLevel;
    // Whether the first player's camera is under water (false without a player).
    std::function<bool()> isCameraUnderwater;
    // Whether a camera object is drawing its offscreen view right now.
    std::function<bool()> isOffscreenRenderActive;
};
PrecipitationServices& precipitationServices();

class PrecipitationNode : public SceneObject
{
public:
    enum Weather : irr::s32
    {
        Clear = 0,
        Rain,
        Snow,
        Sandstorm,
    };
    // The built-in weather shaders' numbers.
    static constexpr int RainShader = 40;
    static constexpr int SnowShader = 41;
    static constexpr int SandShader = 42;
    static constexpr irr::u32 MaxBatchVertices = 65536;

    PrecipitationNode(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~PrecipitationNode() override;

    // (Re)builds the grid batches; the grid density follows the current level.
    void buildBatches();
    // Places the grid area for the active camera and writes the area and the height band into
    // the weather constants. False (and nothing written) without an active camera or driver.
    bool updateWeatherArea();

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_boundingBox; }
    void setVisible(bool visible) override;
    irr::video::SMaterial& getMaterial(irr::u32 index) override;
    irr::u32 getMaterialCount() const override { return 1; }
    // Follows the parent's position only: the grid travels with the camera without turning.
    void updateAbsolutePosition() override;
    SCENE_OBJECT_TYPE(SOT_PRECIPITATION);
    irr::s32 getEditorState() const override { return IsVisible ? 0 : 1; }

    // ---- inspection
    const irr::core::array<irr::scene::IMeshBuffer*>& getBatches() const { return m_batches; }
    // Grid points per side.
    irr::s32 getGridSize() const { return m_gridSize; }
    // Grid steps per world unit.
    irr::f32 getGridDensity() const { return m_gridDensity; }
    irr::f32 getAreaSize() const { return m_areaSize; }
    irr::s32 getWeather() const { return m_weather; }

private:
    void dropBatches();
    irr::scene::IMeshBuffer* buildBatch(irr::u32 firstRow, irr::u32 rows) const;

    irr::video::ITexture* m_rainTexture = nullptr; // the driver's texture cache owns the three
    irr::video::ITexture* m_snowTexture = nullptr;
    irr::video::ITexture* m_sandTexture = nullptr;
    irr::core::array<irr::scene::IMeshBuffer*> m_batches; // one reference each
    irr::core::aabbox3df m_boundingBox{-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f};
    irr::video::SMaterial m_material;
    irr::f32 m_areaSize = 150.0f;
    irr::f32 m_gridDensity = 0.5f;
    irr::s32 m_gridSize = 0;
    irr::s32 m_weather = Clear;
};

// A precipitation node under the first camera's scene node at (0, 0, 10), flagged as a debug
// object; the parent holds the only reference. Null without a manager or camera. For the
// level settings object, which grabs it and removes it when it goes.
irr::scene::ISceneNode* createPrecipitationNode(irr::scene::ISceneManager* manager, irr::scene::ISceneNode* camera);
