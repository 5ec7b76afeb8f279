// The planar reflection of a Reflective physics object: before the frame, the scene is drawn
// from the camera mirrored in the object's plane into the object's reflection target, which
// its materials then sample.

#include "physics/PhysicsObject.h"
#include "physics/PhysicsObjectInternal.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/ShaderConstants.h"

#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <plane3d.h>

using namespace irr;
using physics_object_detail::runMode;

namespace {

constexpr const c8* WhiteTexturePath = "Content/Models/Editor/White.dds";
constexpr const c8* GradientTexturePath = "Content/Models/Editor/Gradient.dds";
// The mirrored camera sees nothing nearer than this.
constexpr f32 ReflectionNearValue = 60.0f;

// A plane (a, b, c, d) moves with points as the inverse transpose of their matrix.
void transformPlane(const core::matrix4& m, const f32 in[4], f32 out[4])
{
    core::matrix4 inverse;
    if (!m.getInverse(inverse)) {
        for (int i = 0; i < 4; ++i)
            out[i] = in[i];
        return;
    }
    for (int i = 0; i < 4; ++i)
        out[i] = inverse[i * 4] * in[0] + inverse[i * 4 + 1] * in[1] + inverse[i * 4 + 2] * in[2]
                 + inverse[i * 4 + 3] * in[3];
}

// The camera's own placement for a world position (it may hang below another node).
core::vector3df toCameraSpace(scene::ICameraSceneNode* camera, const core::vector3df& world)
{
    core::vector3df local = world;
    if (scene::ISceneNode* parent = camera->getParent()) {
        core::matrix4 inverse;
        if (parent->getAbsoluteTransformation().getInverse(inverse))
            inverse.transformVect(local);
    }
    return local;
}

// The drawing below is a view of a frame the scene has already animated.
class RenderOnly
{
public:
    RenderOnly() : m_previous(runState().renderOnlyPass) { runState().renderOnlyPass = true; }
    ~RenderOnly() { runState().renderOnlyPass = m_previous; }
    RenderOnly(const RenderOnly&) = delete;
    RenderOnly& operator=(const RenderOnly&) = delete;

private:
    bool m_previous;
};

} // namespace

void PhysicsObject::renderOffscreenView()
{
    if (m_materialOverride == MO_REFLECTIVE)
        renderPlanarReflection();
}

void PhysicsObject::applyReflectionTextures(bool on)
{
    EffectHandler* effects = objectEffectHandler();
    ReflectionState& reflection = m_view.reflection;
    const bool ready = on && effects && effects->hasPlanarReflection() && reflection.target && reflection.valid;
    // Drawn every frame: the textures are looked up once.
    video::ITexture* white =
        ready ? nullptr
              : physics_object_detail::heldTexture(SceneManager, WhiteTexturePath, m_view.whiteTexture.texture,
                                                   m_view.whiteTexture.looked);
    video::ITexture* gradient =
        ready ? nullptr
              : physics_object_detail::heldTexture(SceneManager, GradientTexturePath, m_view.gradientTexture.texture,
                                                   m_view.gradientTexture.looked);
    for (u32 i = 0; i < getMaterialCount(); ++i) {
        if (ready) {
            setLayerTexture(i, 5, reflection.target);
            continue;
        }
        getMaterial(i).DiffuseColor = video::SColor(0xFFFFFFFF);
        setLayerTexture(i, 5, white);
        setLayerTexture(i, 0, gradient);
    }
}

void PhysicsObject::renderPlanarReflection()
{
    EffectHandler* effects = objectEffectHandler();
    ReflectionState& reflection = m_view.reflection;
    scene::ISceneNode* meshNode = getMeshNode();
    if (m_materialOverride != MO_REFLECTIVE || !reflection.target || !meshNode || !effects
        || !effects->hasPlanarReflection() || !runMode() || !isTrulyVisible())
        return;
    scene::ICameraSceneNode* camera = SceneManager->getActiveCamera();
    if (!camera)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    applyReflectionTextures(false);

    // The camera as it was; the mirror itself is left out of its own image.
    const bool input = camera->isInputReceiverEnabled();
    camera->setInputReceiverEnabled(false);
    const f32 nearValue = camera->getNearValue();
    const core::vector3df position = camera->getPosition();
    const core::vector3df target = camera->getTarget();
    const core::vector3df up = camera->getUpVector();
    const core::matrix4 projection = camera->getProjectionMatrix();
    const bool meshVisible = meshNode->isVisible();
    meshNode->setVisible(false);

    // The mirror is the object's local ground plane.
    updateAbsolutePosition();
    core::plane3df plane(core::vector3df(0, 0, 0), core::vector3df(0, 1, 0));
    getAbsoluteTransformation().transformPlane(plane);
    const core::vector3df n = plane.Normal;
    const f32 lengthSq = n.getLengthSQ();
    if (lengthSq > 0.0f) {
        const core::vector3df eye = camera->getAbsolutePosition();
        const core::vector3df foot = eye - n * ((n.dotProduct(eye) + plane.D) / lengthSq);
        reflection.eye = foot * 2.0f - eye;
        camera->setPosition(toCameraSpace(camera, reflection.eye));
        camera->setTarget(getAbsolutePosition());
        camera->setUpVector(core::vector3df(n).normalize());
        camera->setNearValue(ReflectionNearValue);
        camera->updateAbsolutePosition();
        camera->render();
        reflection.view = camera->getViewMatrix();

        driver->setRenderTarget(reflection.target, true, true, video::SColor(0));
        if (driver->getDriverType() == video::EDT_OPENGL)
            m_view.reflectionTextureName = GlTextureUnit::currentTargetTexture();

        // Whatever lies behind the mirror stays out of its image: the plane in clip space.
        const f32 scale = 1.0f / std::sqrt(lengthSq);
        const f32 world[4] = {n.X * scale, n.Y * scale, n.Z * scale, plane.D * scale};
        f32 viewed[4], clipped[4];
        transformPlane(reflection.view, world, viewed);
        transformPlane(camera->getProjectionMatrix(), viewed, clipped);
        if (driver->getDriverType() != video::EDT_OPENGL)
            driver->setClipPlane(0, core::plane3df(core::vector3df(world[0], world[1], world[2]), world[3]), true);
        for (int i = 0; i < 4; ++i)
            shaderFrame().clipPlane[i] = clipped[i];
        {
            RenderOnly renderOnly;
            SceneManager->drawAll();
        }
        for (f32& value : shaderFrame().clipPlane)
            value = 0.0f;
        driver->enableClipPlane(0, false);
        driver->setRenderTarget(effects->getFrameTarget(), false, false);
        reflection.valid = true;
        applyReflectionTextures(true);
    }

    camera->setNearValue(nearValue);
    camera->setUpVector(up);
    camera->setPosition(position);
    camera->setTarget(target);
    camera->setProjectionMatrix(projection, false);
    camera->updateAbsolutePosition();
    camera->render();
    camera->setInputReceiverEnabled(input);
    meshNode->setVisible(meshVisible);
}
