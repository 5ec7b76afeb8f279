#pragma once

// The sky ("SkyboxObject", type 2001): a cube of six textured faces centred on the camera and
// scaled to lie half way between its near and far planes, so it never moves with the viewer
// but turns with the object's own rotation. Each face draws with its own material (from the
// level file); one draw can take the whole cube (an atlas of 4 x 2 cells or a texture per
// face), its four sides, or, for the layered sky, a dome mesh. Under an orthogonal camera the
// face the camera looks at fills the target as a flat image. The sky shaders read the
// object's attributes through ShaderOwner.

#include "render/ShaderOwner.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <SMaterial.h>
#include <SMeshBuffer.h>

namespace irr {
namespace scene {
class IAnimatedMesh;
class ICameraSceneNode;
} // namespace scene
namespace video {
class ITexture;
class IVideoDriver;
} // namespace video
} // namespace irr

class SkyboxObject : public SceneObject, public ShaderOwner
{
public:
    enum OverrideMaterialKind : irr::s32
    {
        Default = 0,
        Sky = 1,
        Clouds = 2,
        Ocean = 3,
        Layered = 4,
    };
    static constexpr irr::u32 FaceCount = 6;
    static constexpr const irr::c8* DomeMeshPath = "Content/Models/Environment/Skydome/Skydome.obj";
    // The named shaders the faces switch to.
    static constexpr int SkyboxShader = 44;
    static constexpr int SkyShader = 45;
    static constexpr int CloudsShader = 46;
    static constexpr int LayeredShader = 47;
    // The moon belongs in layer 6 of material 0. The engine's materials have four layers, so
    // the object keeps it beside its material and the sky shader finds it on unit 6.
    static constexpr irr::u32 MoonLayer = 6;

    SkyboxObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~SkyboxObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override { SceneObject::OnAnimate(timeMs); }
    void render() override;
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_box; }
    irr::video::SMaterial& getMaterial(irr::u32 i) override { return m_materials[i < FaceCount ? i : 0]; }
    irr::u32 getMaterialCount() const override { return m_singleDrawCall ? 1 : FaceCount; }
    SCENE_OBJECT_TYPE(SOT_SKYBOX);

    // ---- attributes
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    OWN_PROPERTY_TABLE;

    // ---- what the sky shaders read
    Role shaderRole() const override { return Role::Sky; }
    float effectiveAlpha() const override { return m_alphaOverride; }
    // 0: (CloudCover, GradientBlend, StarFade, AlphaOverride); 1: OceanColor.
    irr::video::SColorf skyColour(int index) const override;
    float cloudSpeed() const override { return m_rotationSpeed; }
    bool ownMaterialSide(const irr::video::SMaterial& material, MaterialSide& out) const override;

    // ---- own operations
    // Texture coordinates of both buffers from material 0's texture width and the draw mode.
    void rebuildUVs();
    // Each face's four vertex colours from its material's diffuse colour and AlphaOverride.
    void updateFaceColours(irr::scene::SMeshBuffer* buffer);
    // The material types the faces draw with this frame (run by render every frame).
    void updateMaterialTypes();
    // The face an orthogonal camera looking along the direction shows.
    static irr::u32 faceForViewDirection(const irr::core::vector3df& direction);

    // The moon of the layered sky (held; null for none).
    void setMoonTexture(irr::video::ITexture* texture);
    irr::video::ITexture* getMoonTexture() const { return m_moonTexture; }

    irr::scene::SMeshBuffer* getBoxBuffer() const { return m_boxBuffer; }
    irr::scene::SMeshBuffer* getSideBuffer() const { return m_sideBuffer; }
    irr::scene::IAnimatedMesh* getDomeMesh() const { return m_domeMesh; }
    bool areUVsPending() const { return m_uvsPending; }
    irr::f32 getAlphaOverride() const { return m_alphaOverride; }
    void setAlphaOverride(irr::f32 value) { m_alphaOverride = value; }
    irr::s32 getOverrideMaterial() const { return m_overrideMaterial; }
    void setOverrideMaterial(irr::s32 kind) { m_overrideMaterial = kind; }
    irr::f32 getCloudCover() const { return m_cloudCover; }
    irr::f32 getGradientBlend() const { return m_gradientBlend; }
    irr::f32 getStarFade() const { return m_starFade; }
    irr::f32 getRotationSpeed() const { return m_rotationSpeed; }
    const irr::video::SColorf& getOceanColor() const { return m_oceanColor; }
    bool getSingleDrawCall() const { return m_singleDrawCall; }
    void setSingleDrawCall(bool on) { m_singleDrawCall = on; }
    bool getNoTopBottom() const { return m_noTopBottom; }
    void setNoTopBottom(bool on) { m_noTopBottom = on; }
    bool getUseCombinedUVs() const { return m_useCombinedUVs; }
    void setUseCombinedUVs(bool on) { m_useCombinedUVs = on; }

private:
    // depthTested: drawn after the opaque scene, tested against its depth.
    void renderPerspective(irr::video::IVideoDriver* driver, irr::scene::ICameraSceneNode* camera, bool depthTested);
    void renderOrthogonal(irr::video::IVideoDriver* driver, irr::scene::ICameraSceneNode* camera);

    irr::scene::IAnimatedMesh* m_domeMesh = nullptr; // a reference held; dropped in the destructor
    irr::core::aabbox3df m_box{0, 0, 0, 0, 0, 0};
    irr::scene::SMeshBuffer* m_boxBuffer = nullptr;  // owned
    irr::scene::SMeshBuffer* m_sideBuffer = nullptr; // owned
    irr::video::SMaterial m_materials[FaceCount];
    irr::video::SMaterial m_drawMaterial;          // the layered draw's copy of material 0 with the moon
    irr::video::ITexture* m_moonTexture = nullptr; // a reference held
    // A clear texel for the layered draw's empty layers (held), so that the dome's shader never
    // reads the sky texture in place of clouds, stars or a moon it was not given.
    irr::video::ITexture* m_clearTexture = nullptr;
    // GL names of the moon (or the clear stand-in) for layer 6, learnt while drawing, and the
    // texture they were learnt for.
    unsigned m_moonName = 0;
    const irr::video::ITexture* m_moonNameOf = nullptr;
    irr::f32 m_alphaOverride = 1.0f;
    irr::s32 m_overrideMaterial = Default;
    irr::f32 m_cloudCover = 0.5f;
    irr::f32 m_gradientBlend = 0.0f;
    irr::f32 m_starFade = 0.0f;
    irr::f32 m_rotationSpeed = 0.25f;
    irr::video::SColorf m_oceanColor{0.0f, 0.0f, 1.0f, 1.0f};
    bool m_singleDrawCall = false;
    bool m_noTopBottom = false;
    bool m_useCombinedUVs = true;
    bool m_uvsPending = true;
};

// Gives every layered sky in the scene the moon of the phase (0 to 7; other values wrap):
// "Content/Models/Environment/Skydome/MoonPhase0<phase + 1>.dds" through the video driver.
// Returns how many skies took it.
irr::u32 setSkyMoonPhase(irr::scene::ISceneManager* manager, irr::s32 phase);

// The factory's create function for type 2001 ("SkyboxObject", also "skyBox").
void registerSkyboxTypes();
