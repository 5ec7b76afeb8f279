/*
 * Stages a resident for feeding: a camera of its own, a painted background, a shadow circle,
 * tinted level colours and up to four light copies. buildStage turns the resident first, because
 * the facing direction decides where the camera, the axes and the main light go. From then on
 * updateLighting steps the light tweens and the level's tint, while renderStagedScene draws
 * background, circle, resident and food by hand, both following getTransitionAlpha. What the stage
 * changes in the resident, the level and the shader constants is saved before the first change.
 * Teardown runs in the order restoreStage, finishStage, releaseScene, since the last clears the
 * food records and handles that the others still use.
 */
#include "menus/FeedingScreen.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "animators/Easing.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraTransition.h"
#include "characters/CharacterObject.h"
#include "core/DeviceAccess.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gui/GUIMenuButton.h"
#include "gui/ScreenManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "objects/BillboardObject.h"
#include "objects/LightObject.h"
#include "render/EffectHandler.h"
#include "render/LightManager.h"
#include "render/ShaderConstants.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"
#include "render/SpecialShaderCallbacks.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneSearch.h"

#include <ICameraSceneNode.h>
#include <IGUIButton.h>
#include <IGUIEnvironment.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <S3DVertex.h>

#include <algorithm>
#include <cmath>
#include <set>

using namespace irr;

namespace {

constexpr const char* kShadowCircleTexture = "Content/Models/Editor/ShadowCircle.dds";
constexpr const char* kSpineJoint = "Blorvin_Spine_02SHJnt";
// The alpha byte is 0, so the circle starts invisible; drawBackground raises the alpha with the
// transition.
constexpr u32 kShadowColour = 0x000F0F14;
// Matches the four own-light slots that finishStage clears on the resident and on the food models.
constexpr std::size_t kMaxStageLights = 4;
constexpr s32 kPointLight = 0;
constexpr int kFeedingTransition = 8;
// Height of the camera's aim point above the feet at the design height of 14. buildStage scales
// it: a resident 7 high has a scale of 0.5 and is aimed at 4.65 above its feet.
const core::vector3df kTargetLift(0.f, 9.3f, 0.f);

// Null while there is no game device, so callers test the result before they build or draw.
scene::ISceneManager* stageSceneManager()
{
    IrrlichtDevice* device = getGameDevice();
    return device ? sceneManagerOf(device) : nullptr;
}

// Without a screen manager the UI counts as shown, so the stage is still drawn.
bool isUIShown()
{
    ScreenManager* screens = ScreenManager::getInstance();
    return !screens || screens->isUIVisible();
}

// Gives the horizontal unit direction of v. A vertical or zero vector comes back as zero instead
// of being normalised, so a caller that needs a direction must test for that, as buildStage does.
core::vector3df flat(core::vector3df v)
{
    v.Y = 0.f;
    if (v.getLengthSQ() > 0.f)
        v.normalize();
    return v;
}

// The manual-draw flag of the object and of every physics object below it.
void setDrawnByHand(scene::ISceneNode* node, bool byHand)
{
    if (!node)
        return;
    if (auto* object = dynamic_cast<PhysicsObject*>(node))
        object->setMainPassHidden(byHand);
    // The walk goes on through nodes that are not physics objects, so a physics object below a
    // plain node still gets the flag.
    for (scene::ISceneNode* child : node->getChildren())
        setDrawnByHand(child, byHand);
}

// The deletion queue delays the removal, so a node can be given up while the scene's child lists
// are being walked. Only without a scene manager is it detached at once.
void removeFromScene(scene::ISceneNode* node)
{
    if (!node)
        return;
    if (scene::ISceneManager* smgr = stageSceneManager())
        smgr->addToDeletionQueue(node);
    else
        node->remove();
}

// The copy hangs under the scene root while its source may sit deep in a hierarchy, so the
// source's world position and rotation are used, not its local ones.
void placeLikeSource(scene::ISceneNode* copy, scene::ISceneNode* source)
{
    if (auto* object = dynamic_cast<SceneObject*>(copy)) {
        object->setWorldPosition(source->getAbsolutePosition());
        object->setWorldRotation(source->getAbsoluteTransformation().getRotationDegrees());
    } else {
        copy->setPosition(source->getAbsolutePosition());
        copy->setRotation(source->getAbsoluteTransformation().getRotationDegrees());
    }
    // The absolute transform must be current at once: buildStage measures distances from the
    // copies' absolute positions before the next scene update.
    updateAbsolutePositionTree(copy);
}

AttributeAnimator* quadVector(scene::ISceneNode* node, f32 seconds, const char* name, const core::vector3df& to)
{
    AttributeAnimator* tween = animateAttributeVector(node, seconds, name, to);
    if (tween)
        tween->setEasing(EASE_QUAD, EASE_IN_OUT);
    return tween;
}

// Mixes each channel linearly: k = 1 gives the level's colour, k = 0 the fixed one. With level.r =
// 1, fixed.r = 0.6 and k = 0.25 the result is 0.25 + 0.45 = 0.7.
video::SColorf blend(const video::SColorf& level, const video::SColorf& fixed, f32 k)
{
    return video::SColorf(level.r * k + fixed.r * (1.f - k), level.g * k + fixed.g * (1.f - k),
                          level.b * k + fixed.b * (1.f - k), level.a * k + fixed.a * (1.f - k));
}

// Accepts letters, digits, underscore and hyphen only. The name is pasted into a file path, where
// a slash or a dot would lead to another folder or file type. Null and empty names are refused
// too.
bool isPlainAreaName(const char* area)
{
    if (!area || !*area)
        return false;
    // The cast to unsigned char is needed because isalnum is undefined for negative values, which
    // a plain char above 127 can have.
    for (const char* c = area; *c; ++c)
        if (!std::isalnum(static_cast<unsigned char>(*c)) && *c != '_' && *c != '-')
            return false;
    return true;
}

} // namespace

// ---- building

void FeedingScreen::buildShadowCircle()
{
    // Builds the circle once; a second call finds the handle filled and returns. It lies flat
    // because it is turned by 90 degrees about X and does not face the camera.
    scene::ISceneManager* smgr = stageSceneManager();
    BlorvinObject* resident = getResident();
    if (!smgr || m_shadowCircle.get())
        return;
    auto* circle = new BillboardObject(smgr->getRootSceneNode(), smgr, -1, SOT_BILLBOARD);
    circle->setVertexColor(video::SColor(kShadowColour));
    circle->setIsDebugObject(true);
    circle->setFaceCamera(false);
    circle->setRotation(core::vector3df(90.f, 0.f, 0.f));
    circle->setSize(core::vector2df(11.f, 11.f));
    video::SMaterial& material = circle->getMaterial(0);
    material.Lighting = true;
    material.EmissiveColor = video::SColor(0xFFFFFFFF);
    material.DiffuseColor = video::SColor(kShadowColour);
    // The circle passes the depth test everywhere but writes no depth, so it shows over the
    // background and cannot hide the feet drawn after it.
    material.ZWriteEnable = false;
    material.ZBuffer = video::ECFN_ALWAYS;
    video::IVideoDriver* driver = smgr->getVideoDriver();
    if (driver && fileExistsIfDevice(kShadowCircleTexture))
        material.setTexture(0, driver->getTexture(kShadowCircleTexture));
    if (resident)
        circle->setPosition(resident->getFootPosition());
    circle->updateAbsolutePosition();
    // The scene root holds its own reference as the parent, so the creating reference can be
    // dropped once the handle is set.
    m_shadowCircle.set(circle);
    circle->drop();
}

// Builds folder, area and phase suffix: "Camp" at twilight gives
// Content/Models/UI/Feeding/Camp_Twilight.dds. The area Forest_Tutorial shares the pictures of
// Forest_Inner, and a phase that is neither night nor twilight counts as day. An empty result
// means the name was refused.
std::string FeedingScreen::backgroundPicturePath(const char* area, int dayPhase)
{
    if (!isPlainAreaName(area))
        return {};
    std::string path = kBackgroundFolder;
    path += std::string(area) == "Forest_Tutorial" ? "Forest_Inner" : area;
    switch (dayPhase) {
    case DAY_PHASE_NIGHT: path += "_Night.dds"; break;
    case DAY_PHASE_TWILIGHT: path += "_Twilight.dds"; break;
    default: path += "_Day.dds"; break;
    }
    return path;
}

// Returns null for a refused name, a missing driver or a missing file, which lets loadBackground
// go on to its Camp fallback. The texture is not grabbed here; that is left to the caller.
video::ITexture* FeedingScreen::findBackgroundTexture(const char* area) const
{
    const std::string path = backgroundPicturePath(area, LevelInfo::getDayPhase());
    if (path.empty()) {
        // The area comes from a level's file name: each refused name is reported once.
        static std::set<std::string> refused;
        if (refused.insert(area ? area : "").second)
            logFormat("Warning: feeding background: area name \"%s\" is not a plain name; no picture.",
                      area ? area : "");
        return nullptr;
    }
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    if (!driver || !fileExistsIfDevice(path.c_str()))
        return nullptr;
    return driver->getTexture(path.c_str());
}

// Tries the picture of the current level's area, then Camp at the same day phase. Without a level
// it takes Camp by day. If none of them exists m_background stays null and renderStagedScene
// leaves the background out.
void FeedingScreen::loadBackground()
{
    if (m_background) {
        m_background->drop();
        m_background = nullptr;
    }
    video::ITexture* texture = nullptr;
    if (LevelInfo::getCurrent()) {
        LevelManager* levels = levelInfoManager();
        const core::stringc area = levels ? getFileBaseNameNarrow(levels->getLevelPath()) : core::stringc();
        if (!area.empty())
            texture = findBackgroundTexture(area.c_str());
        if (!texture)
            texture = findBackgroundTexture("Camp");
    } else {
        const std::string path = std::string(kBackgroundFolder) + "Camp_Day.dds";
        video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
        if (driver && fileExistsIfDevice(path.c_str()))
            texture = driver->getTexture(path.c_str());
    }
    if (texture) {
        // The member holds its own reference, so the picture outlives a clearing of the driver's
        // texture cache. It is dropped on the next load or in releaseScene.
        texture->grab();
        m_background = texture;
    }
}

// The further the resident has to turn, the faster it does: 0 degrees gives 4, 90 gives 7 and 180
// gives 10. A zero vector makes the dot product 0, which counts as 90 degrees.
float FeedingScreen::facingTurnSpeed(const core::vector3df& facing, const core::vector3df& savedTarget)
{
    core::vector3df a = facing, b = savedTarget;
    if (a.getLengthSQ() > 0.f)
        a.normalize();
    if (b.getLengthSQ() > 0.f)
        b.normalize();
    float dot = a.dotProduct(b);
    if (!std::isfinite(dot))
        dot = 0.f;
    // Rounding can push the dot product of two unit vectors slightly past 1, where acos gives NaN;
    // the clamp prevents that.
    const float angle = std::acos(std::clamp(dot, -1.f, 1.f)) * core::RADTODEG;
    return 4.f + 6.f * std::clamp(angle / 180.f, 0.f, 1.f);
}

// Turns the resident to the current view and back again. m_targetSaved pairs the two calls: a
// second call with true must not save the stage's own direction and speed over the real ones, and
// a call with false without a save changes nothing.
void FeedingScreen::setResidentFacing(bool facing)
{
    auto* resident = dynamic_cast<BlorvinObject*>(getResident());
    if (!resident)
        return;
    if (facing) {
        if (m_targetSaved)
            return;
        m_savedTargetPosition = resident->getTargetPosition();
        // A zero target position means there is none, so the present forward direction stands in
        // as the start of the turn.
        if (m_savedTargetPosition.getLengthSQ() == 0.f)
            m_savedTargetPosition = resident->getForwardDirection();
        m_savedSpeed = resident->getWalkSpeed();
        // Without the spine joint the resident's own position stands in for it.
        const core::vector3df spine = resident->getJointPosition(kSpineJoint);
        // Starting from the spine makes the direction zero when there is neither a camera manager
        // nor an active camera; buildStage then falls back to +Z.
        core::vector3df eye = spine;
        if (CameraManager* cameras = CameraManager::forPlayer(0))
            cameras->getPosition(eye);
        else if (scene::ISceneManager* smgr = stageSceneManager(); smgr && smgr->getActiveCamera())
            eye = smgr->getActiveCamera()->getAbsolutePosition();
        m_facingDirection = eye - spine;
        if (m_facingDirection.getLengthSQ() > 0.f)
            m_facingDirection.normalize();
        m_savedTargets.clear();
        // The selectors have to be copied before the targets are taken away below, or there would
        // be nothing to give back.
        resident->copyTargetSelectors(m_savedTargets);
        // With its targets gone the resident turns to the given direction and stops there.
        resident->setTargets(nullptr);
        resident->setExplicitLookDirection(m_facingDirection);
        // The walk speed serves as the turning speed here; the resident's own speed was saved
        // above and returns with its targets.
        resident->setWalkSpeed(facingTurnSpeed(m_facingDirection, m_savedTargetPosition));
        m_targetSaved = true;
        return;
    }
    if (!m_targetSaved)
        return;
    resident->setExplicitLookDirection(core::vector3df(0.f, 0.f, 0.f));
    resident->setTargets(m_savedTargets.empty() ? nullptr : &m_savedTargets);
    resident->setWalkSpeed(m_savedSpeed);
    m_savedTargets.clear();
    m_savedTargetPosition.set(0.f, 0.f, 0.f);
    m_targetSaved = false;
}

// Places the camera and the axes from the resident's size and facing, then creates the camera, the
// food holder and the lights where they do not exist yet. Without a scene manager or a resident
// nothing is built.
void FeedingScreen::buildStage()
{
    scene::ISceneManager* smgr = stageSceneManager();
    BlorvinObject* resident = getResident();
    if (!smgr || !resident)
        return;
    scene::ISceneNode* root = smgr->getRootSceneNode();
    CameraManager* cameras = CameraManager::forPlayer(0);

    // Must come first: it reads the player's view before the stage's camera takes over and sets
    // m_facingDirection, from which the camera's place follows.
    setResidentFacing(true);
    // Remembered before the switch below, because restoreStage blends back to this camera.
    m_previousCamera.set(cameras ? cameras->getCurrentCameraObject() : nullptr);

    // The camera stands before the resident on the side it now faces. The lift counts from its
    // feet (the bottom of its mesh's bounds) and, like every stage length, follows its height;
    // the distance counts from the front of its bounds (its face reaches out towards the camera
    // once it has turned). A resident without a mesh gets the lengths as made, from its position.
    resident->updateAbsolutePosition();
    const core::vector3df at = resident->getAbsolutePosition();
    core::vector3df feet = at;
    m_frontReach = 0.f;
    m_stageScale = 1.f;
    if (scene::ISceneNode* mesh = resident->getMeshNode()) {
        mesh->updateAbsolutePosition();
        const core::aabbox3df bounds = mesh->getTransformedBoundingBox();
        const float height = bounds.MaxEdge.Y - bounds.MinEdge.Y;
        if (std::isfinite(height) && height > 0.f) {
            m_stageScale = stageScaleForHeight(height);
            feet.Y = bounds.MinEdge.Y;
            const core::vector3df front = flat(resident->getForwardDirection());
            core::vector3df corners[8];
            bounds.getEdges(corners);
            // The largest distance of a box corner along the resident's forward direction is its
            // front reach. It starts at 0, so a box that lies wholly behind the position gives 0,
            // never a negative reach.
            for (const core::vector3df& corner : corners)
                m_frontReach = std::max(m_frontReach, (corner - at).dotProduct(front));
            if (!std::isfinite(m_frontReach))
                m_frontReach = 0.f;
        }
    }
    m_targetPoint = feet + kTargetLift * m_stageScale;
    core::vector3df h = flat(m_facingDirection);
    // A view from straight above or below leaves no horizontal direction, so a fixed one is used;
    // otherwise the camera would stand inside the resident.
    if (h.getLengthSQ() == 0.f)
        h.set(0.f, 0.f, 1.f);
    float aspect = 16.f / 9.f;
    if (video::IVideoDriver* driver = smgr->getVideoDriver()) {
        const core::dimension2du size = driver->getScreenSize();
        if (size.Height > 0)
            aspect = static_cast<float>(size.Width) / static_cast<float>(size.Height);
    }
    // Only the distance is scaled; the reach is already in world units. At 16:9 a resident 14 high
    // with a reach of 3 gets 16 + 3 = 19, one 7 high with a reach of 1.5 gets 8 + 1.5 = 9.5.
    m_cameraPosition = m_targetPoint + h * (cameraDistanceForAspect(aspect) * m_stageScale + m_frontReach);

    if (!m_feedingCamera.get()) {
        auto* camera = new CameraObject(root, smgr, -1);
        camera->setName("FeedingCam");
        // The default clip planes are switched off so that the active camera's far and near
        // values, copied below, stay in force.
        if (PropertyRef far = camera->getAttribute("UseDefaultFarValue"))
            far.set(false);
        if (PropertyRef near = camera->getAttribute("UseDefaultNearValue"))
            near.set(false);
        camera->setPlayerControlDisabled(true);
        camera->setZoomAllowed(false);
        if (scene::ICameraSceneNode* active = smgr->getActiveCamera()) {
            camera->setFarValue(active->getFarValue());
            if (PropertyRef near = camera->getAttribute("NearValue"))
                near.set(active->getNearValue());
        }
        camera->setUseDefaultFov(false);
        camera->setFov(72.f);
        // The camera node wants radians: 72 degrees x pi / 180 = 1.2566.
        if (scene::ICameraSceneNode* node = camera->getCameraNode())
            node->setFOV(1.2566371f);
        camera->setPosition(m_cameraPosition);
        camera->updateAbsolutePosition();
        camera->pointAt(m_targetPoint);
        camera->updateAbsolutePosition();
        camera->setIsDebugObject(true);
        // Read back from the camera, so that later moves return to the place it really took.
        m_cameraPosition = camera->getAbsolutePosition();
        m_feedingCamera.set(camera);
        // The scene root keeps the camera alive after this drop, so the pointer is still valid for
        // the request below.
        camera->drop();
        if (cameras) {
            CameraTransition request;
            request.camera = camera;
            request.speed = 1.f;
            request.overrideDuration = 0.5f;
            cameras->setCamera(request);
        }
    }
    resident->setLookAtTarget(m_feedingCamera.get());

    // h points from the resident to the camera, so the viewing direction is its opposite. With h =
    // (0, 0, 1), forward is (0, 0, -1) and right is (-1, 0, 0) in Irrlicht's left-handed axes.
    m_forward = -h;
    m_up.set(0.f, 1.f, 0.f);
    m_right = flat(m_up.crossProduct(m_forward));
    m_archOffset.set(0.f, m_stageScale, 0.f);

    if (!m_foodHolder.get()) {
        auto* holder = new SceneObject(root, smgr, -1);
        holder->setName("FoodSceneHolder");
        holder->setIsDebugObject(true);
        m_foodHolder.set(holder);
        holder->drop();
    }

    // The lights are copied and handed over once; a repeated call ends here and leaves running
    // tweens alone.
    if (!m_lightCopies.empty())
        return;
    // The lights the pipeline would give the resident's mesh, the sun first.
    auto copyLight = [&](scene::ISceneNode* source) {
        if (!source || m_lightCopies.size() >= kMaxStageLights)
            return;
        // The copy belongs to the scene root alone; the handles follow it.
        scene::ISceneNode* cloned = source->clone(root, smgr);
        auto* copy = dynamic_cast<SceneObject*>(cloned);
        if (!copy) {
            if (cloned)
                cloned->remove();
            return;
        }
        // Animators cloned from the source would work against the stage's tweens.
        copy->removeAnimators();
        copy->setIsDebugObject(true);
        placeLikeSource(copy, source);
        m_lightCopies.emplace_back(copy);
        // Both lists grow together, since restoreStage pairs a copy with its source by index.
        m_sourceLights.emplace_back(dynamic_cast<SceneObject*>(source));
    };
    if (LightManager* lights = LightManager::installedOn(smgr)) {
        // Taking the sun first means the limit of four can never crowd it out.
        copyLight(lights->getSunLight());
        scene::ISceneNode* meshNode = resident->getMeshNode() ? resident->getMeshNode() : resident;
        lights->OnNodePreRender(meshNode);
        // The selection is copied between the two calls, while it still belongs to this mesh node.
        const std::vector<LightManager::Selected> selected = lights->getSelection();
        lights->OnNodePostRender(meshNode);
        for (const LightManager::Selected& entry : selected)
            copyLight(entry.light);
    }

    // Place of the main light: 10 above the resident and 10 towards the camera. For a resident at
    // the origin and a camera on the +Z side this is (0, 10, 10).
    const core::vector3df p = resident->getAbsolutePosition() + core::vector3df(0.f, 10.f, 0.f) - m_forward * 10.f;
    m_mainLight.reset();
    // The unrestricted point light nearest to p becomes the main light, so the light that moves
    // has the shortest way to go. Squared distances are enough for comparing.
    float nearest = 0.f;
    for (const SceneObjectHandle& handle : m_lightCopies) {
        auto* candidate = dynamic_cast<light*>(handle.get());
        if (!candidate || candidate->getLightType() != kPointLight || !candidate->isUnrestricted())
            continue;
        const float d = candidate->getAbsolutePosition().getDistanceFromSQ(p);
        if (!m_mainLight.get() || d < nearest) {
            m_mainLight.set(candidate);
            nearest = d;
        }
    }
    // Without a usable point light one is made at p. Its radius starts at 0 and grows in the tween
    // below, so it does not flash up.
    if (!m_mainLight.get()) {
        auto* made = new light(root, smgr, 0);
        made->setName("FeedingLight");
        made->setIsDebugObject(true);
        made->setRadius(0.f);
        made->setPosition(p);
        made->updateAbsolutePosition();
        m_lightCopies.emplace_back(made);
        // The empty source handle tells restoreStage to fade this light out instead of returning
        // it to a level light.
        m_sourceLights.emplace_back();
        // With four copies already taken the new light is the fifth. The first entry, which is the
        // sun when there is one, gives way in both lists, so the indices still match and fit the
        // own-light slots.
        if (m_lightCopies.size() > kMaxStageLights) {
            removeFromScene(m_lightCopies.front().get());
            m_lightCopies.erase(m_lightCopies.begin());
            m_sourceLights.erase(m_sourceLights.begin());
        }
        m_mainLight.set(made);
        made->drop();
    }

    for (const SceneObjectHandle& handle : m_lightCopies) {
        SceneObject* copy = handle.get();
        if (!copy)
            continue;
        // Hidden: they light only what takes them as its own lights.
        copy->setVisible(false);
        // The main light glides to p and becomes a grey light shining all round with radius 50.
        // The other copies fade to black and radius 0, so the change from level light to stage
        // light takes half a second.
        if (copy == m_mainLight.get()) {
            animateAttributeVector(copy, 0.5f, "AbsolutePosition", p);
            animateAttributeVector(copy, 0.5f, "Attenuation", core::vector3df(0.8f, 0.f, 0.f));
            animateAttributeFloat(copy, 0.5f, "Radius", 50.f);
            animateAttributeColor(copy, 0.5f, "DiffuseColor", video::SColorf(0.6f, 0.6f, 0.6f, 1.f));
            animateAttributeFloat(copy, 0.5f, "OuterCone", 360.f);
            animateAttributeFloat(copy, 0.5f, "InnerCone", 360.f);
        } else {
            animateAttributeColor(copy, 0.5f, "DiffuseColor", video::SColorf(0.f, 0.f, 0.f, 1.f));
            animateAttributeFloat(copy, 0.5f, "Radius", 0.f);
        }
    }

    // From here the main pass leaves the resident out and renderStagedScene draws it, lit by the
    // copies in its own slots. m_lightsTaken makes finishStage undo all of this.
    setDrawnByHand(resident, true);
    resident->setOwnLightingInSubtree(true);
    for (u32 i = 0; i < m_lightCopies.size(); ++i)
        resident->setOwnLight(m_lightCopies[i].get(), i);
    m_lightsTaken = true;
}

// ---- every view

void FeedingScreen::renderStagedScene()
{
    // Draws the stage from back to front: background, shadow circle, resident, food. With the UI
    // hidden the resident goes back to the normal pass and the food is not drawn here.
    scene::ISceneManager* smgr = stageSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    if (!driver)
        return;
    BlorvinObject* resident = getResident();
    auto* shadow = getShadowCircle();
    const bool shown = isUIShown();
    if (shown) {
        // Set in every view, not just once, so that parts attached since the last view are kept
        // out of the main pass too.
        setDrawnByHand(resident, true);
        // Depth written before this point would otherwise hide parts of the resident and the food.
        driver->clearZBuffer();
        if (m_background) {
            const core::dimension2du size = m_background->getOriginalSize();
            drawBackground(m_background,
                           core::recti(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height)));
        }
        if (shadow) {
            shadow->setVisible(true);
            shadow->render();
        }
        if (resident)
            resident->renderWithParts();
    } else {
        setDrawnByHand(resident, false);
        if (shadow)
            shadow->setVisible(false);
    }

    // The food models in the solid pass, then the transparent one: the only passes from solid
    // to transparent; a pass value between them would draw the solid layers again.
    const scene::E_SCENE_NODE_RENDER_PASS previous = getRenderPassOverride();
    for (scene::E_SCENE_NODE_RENDER_PASS pass : {scene::ESNRP_SOLID, scene::ESNRP_TRANSPARENT}) {
        setRenderPassOverride(pass);
        for (const std::shared_ptr<FoodItemRecord>& record : m_foodRecords) {
            CharacterObject* model = record ? record->getModel() : nullptr;
            scene::ISceneNode* meshNode = model ? model->getMeshNode() : nullptr;
            if (!meshNode)
                continue;
            if (!shown) {
                if (meshNode->getMaterialCount() > 0)
                    meshNode->getMaterial(0).ZWriteEnable = true;
                continue;
            }
            if (!model->isVisible())
                continue;
            // The meshes are rendered directly rather than by the scene manager's loop, so the
            // current node is set by hand and the former one put back afterwards.
            scene::ISceneNode* drawn = getDrawnNode();
            setDrawnNode(meshNode);
            meshNode->render();
            setDrawnNode(drawn);
        }
    }
    // Later drawing depends on the override from before; leaving the transparent pass set would
    // change what other nodes draw.
    setRenderPassOverride(previous);
}

// Cuts a 16:9 picture to the screen's proportions without stretching it. A 4:3 screen has 0.75 of
// the picture's aspect, so 0.125 goes from each side and u runs from 0.127 to 0.873. A 21:9 screen
// loses about 0.119 at top and bottom instead. The small edge keeps filtering from wrapping round
// to the opposite border.
core::rectf FeedingScreen::backgroundTexCoords(float width, float height)
{
    constexpr float kEdge = 0.002f;
    core::rectf rect(kEdge, kEdge, 1.f - kEdge, 1.f - kEdge);
    if (width <= 0.f || height <= 0.f)
        return rect;
    const float aspect = width / height;
    if (aspect > 16.f / 9.f) {
        const float cut = (1.f - (height / width) / 0.5625f) / 2.f;
        rect.UpperLeftCorner.Y += cut;
        rect.LowerRightCorner.Y -= cut;
    } else {
        const float cut = (1.f - aspect / (16.f / 9.f)) / 2.f;
        rect.UpperLeftCorner.X += cut;
        rect.LowerRightCorner.X -= cut;
    }
    return rect;
}

// Draws the picture over the whole screen and, on the way, writes the transition's shader
// constants and the shadow circle's alpha. It therefore has to run before the circle and the
// resident are drawn.
void FeedingScreen::drawBackground(video::ITexture* texture, const core::recti& rectangle)
{
    (void)rectangle; // the picture always fills the screen, cut to its proportions
    scene::ISceneManager* smgr = stageSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    if (!texture || !driver)
        return;
    LightManager* lights = LightManager::installedOn(smgr);
    auto* effects = dynamic_cast<EffectHandler*>(lights);
    ShaderManager* shaders = effects ? effects->getShaderManager() : nullptr;
    // Without the effect handler or its shader the index is 0, and the picture is drawn as a plain
    // solid quad.
    const int transition = shaders ? shaders->getTransitionMaterial(kFeedingTransition) : 0;

    video::SMaterial material;
    material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(transition > 0 ? transition : video::EMT_SOLID);
    material.Lighting = false;
    material.ZBuffer = video::ECFN_NEVER;
    material.ZWriteEnable = false;
    material.BackfaceCulling = false;
    material.UseMipMaps = true;
    material.setTexture(0, texture);
    material.TextureLayer[0].TextureWrapU = video::ETC_REPEAT;
    material.TextureLayer[0].TextureWrapV = video::ETC_REPEAT;

    const float t = getTransitionAlpha();
    const float c = std::clamp(t, 0.f, 1.f);
    ShaderFrame& frame = shaderFrame();
    // Saved before the first change only; in later frames the constants already hold the tint, and
    // saving them again would lose the originals.
    if (!m_extraDataChanged)
        std::copy(std::begin(frame.extraData1), std::end(frame.extraData1), m_savedExtraData1.begin());
    static constexpr float kStageTint[4] = {0.3f, 0.3f, 1.f, 1.f};
    // Falls from 1 to 0.3 as the stage appears; halfway it is 0.65. finishStage sets it back to 1.
    frame.extraData0[3] = 1.f - 0.7f * c;
    for (int i = 0; i < 4; ++i)
        frame.extraData1[i] = (1.f - c) * m_savedExtraData1[static_cast<size_t>(i)] + c * kStageTint[i];
    m_extraDataChanged = true;

    if (BillboardObject* shadow = getShadowCircle()) {
        // While opening, the circle reaches its full alpha of 150 after a quarter of the intro.
        // While closing it fades evenly with the outro, to 75 at half time.
        const float share = isOpening() ? std::clamp(4.f * t, 0.f, 1.f) : t;
        video::SColor& diffuse = shadow->getMaterial(0).DiffuseColor;
        diffuse.setAlpha(static_cast<u32>(std::clamp(150.f * share, 0.f, 255.f)));
    }
    // Our transition shader reads its progress as the covered share of the screen: a fully
    // shown stage covers all of it.
    if (TransitionShaderCallback* callback = TransitionShaderCallback::instance())
        callback->progress = 1.f - c;

    const core::rectf uv = backgroundTexCoords(static_cast<float>(driver->getScreenSize().Width),
                                               static_cast<float>(driver->getScreenSize().Height));
    const video::SColor white(0xFFFFFFFF);
    // Bottom-left, top-left, top-right, bottom-right, bottom-left, top-right.
    const video::S3DVertex vertices[6] = {
        {-1.f, -1.f, 0.f, 0.f, 0.f, -1.f, white, uv.UpperLeftCorner.X, uv.LowerRightCorner.Y},
        {-1.f, 1.f, 0.f, 0.f, 0.f, -1.f, white, uv.UpperLeftCorner.X, uv.UpperLeftCorner.Y},
        {1.f, 1.f, 0.f, 0.f, 0.f, -1.f, white, uv.LowerRightCorner.X, uv.UpperLeftCorner.Y},
        {1.f, -1.f, 0.f, 0.f, 0.f, -1.f, white, uv.LowerRightCorner.X, uv.LowerRightCorner.Y},
        {-1.f, -1.f, 0.f, 0.f, 0.f, -1.f, white, uv.UpperLeftCorner.X, uv.LowerRightCorner.Y},
        {1.f, 1.f, 0.f, 0.f, 0.f, -1.f, white, uv.LowerRightCorner.X, uv.UpperLeftCorner.Y},
    };
    static constexpr u16 kIndices[6] = {0, 1, 2, 3, 4, 5};

    // With identity matrices the vertices are screen corners from -1 to 1. The saved transforms
    // must return afterwards, because the circle, the resident and the food are drawn next with
    // the camera's view.
    const core::matrix4 world = driver->getTransform(video::ETS_WORLD);
    const core::matrix4 view = driver->getTransform(video::ETS_VIEW);
    const core::matrix4 projection = driver->getTransform(video::ETS_PROJECTION);
    const core::matrix4 identity;
    driver->setTransform(video::ETS_WORLD, identity);
    driver->setTransform(video::ETS_VIEW, identity);
    driver->setTransform(video::ETS_PROJECTION, identity);
    driver->setMaterial(material);
    driver->drawVertexPrimitiveList(vertices, 6, kIndices, 2, video::EVT_STANDARD, scene::EPT_TRIANGLES,
                                    video::EIT_16BIT);
    driver->setTransform(video::ETS_PROJECTION, projection);
    driver->setTransform(video::ETS_VIEW, view);
    driver->setTransform(video::ETS_WORLD, world);
}

// Runs as a step of its own because the light copies are hidden nodes and the level's tint has to
// follow the transition.
void FeedingScreen::updateLighting()
{
    if (!m_lightCopies.empty()) {
        // Hidden lights are not animated by the scene: their tweens are stepped here.
        IrrlichtDevice* device = getGameDevice();
        const u32 now = device && device->getTimer() ? device->getTimer()->getTime() : 0;
        for (const SceneObjectHandle& handle : m_lightCopies) {
            SceneObject* copy = handle.get();
            if (!copy)
                continue;
            // Irrlicht's OnAnimate does nothing for an invisible node, so each copy is shown just
            // for its step and hidden again before it can light the level.
            copy->setVisible(true);
            copy->OnAnimate(now);
            copy->setVisible(false);
        }
    }
    LevelInfo* info = LevelInfo::getCurrent();
    if (!info)
        return;
    // The look is saved on the first step in a level only; a later step would save the stage's own
    // tint as the original.
    if (m_lookLevel.get() != info) {
        m_savedLook = info->getEffectiveEnvironment();
        m_lookLevel.set(info);
    }
    applyStageLook(info, std::clamp(1.f - getTransitionAlpha(), 0.f, 1.f));
}

// Mixes from the level's own colours, not from the look applied last, so repeated steps do not add
// up. Fields not named here keep their present value.
void FeedingScreen::applyStageLook(LevelInfo* info, float k)
{
    // The LevelInfo never writes these itself: they stay as written here until the next step.
    EffectiveEnvironment look = info->getEffectiveEnvironment();
    const video::SColorf& top = info->getAmbientColorTop();
    video::SColorf bottom = info->getAmbientColorBottom();
    // A bottom colour with all channels at zero counts as not set and takes the top colour.
    // Testing the sum is enough as long as no channel is negative.
    if (bottom.r + bottom.g + bottom.b + bottom.a == 0.f)
        bottom = top;
    look.ambientTop = blend(top, video::SColorf(0.6f, 0.4f, 0.4f, 1.f), k);
    look.ambientBottom = blend(bottom, video::SColorf(0.2f, 0.2f, 0.3f, 1.f), k);
    look.shadowColour = blend(info->getShadowColor(), video::SColorf(1.f, 1.f, 1.f, 1.f), k);
    // The fog keeps the level's own colour; it is not blended towards the stage.
    if (PropertyRef fog = info->getAttribute("FogColor"))
        fog.get(look.fogColour);
    info->setEffectiveEnvironment(look);
}

// ---- the stage's moves

void FeedingScreen::moveCameraToFeeding()
{
    // Glides back to the place and aim that buildStage stored. The toggle and back buttons go off
    // for the move; returnToFeeding is what switches them on again here.
    CameraObject* camera = getFeedingCamera();
    BlorvinObject* resident = getResident();
    if (camera && resident) {
        quadVector(camera, 0.5f, "Position", m_cameraPosition);
        quadVector(camera, 0.5f, "TargetPosition", m_targetPoint);
        resident->setLookAtTarget(camera);
    }
    if (GUIButton* toggle = getTogglePromptButton())
        toggle->setEnabled(false);
    if (GUIMenuButton* back = getBackButton())
        back->setEnabled(false);
}

// Clears the food out of the view and disables the way back and the toggle. The hovered part is
// reset along with the cursor, so no part stays marked from before.
void FeedingScreen::enterLimbView()
{
    slideFoodAway();
    if (GUIButton* toggle = getTogglePromptButton())
        toggle->setEnabled(false);
    if (GUIMenuButton* back = getBackButton())
        back->setEnabled(false);
    m_hoveredPart = kNoPart;
    parkMarkerCursor();
}

// Brings back camera, food and buttons. The 0.8 seconds match the slide of the food, so both
// arrive together.
void FeedingScreen::returnToFeeding()
{
    if (CameraObject* camera = getFeedingCamera()) {
        quadVector(camera, 0.8f, "Position", m_cameraPosition);
        animateAttributeVector(camera, 0.8f, "TargetPosition", m_targetPoint);
    }
    // Under the quest lock only the camera returns: the food stays away and the buttons stay
    // disabled.
    if (m_questCompleteLock)
        return;
    if (m_foodHolder.get())
        slideFoodBack();
    if (GUIButton* toggle = getTogglePromptButton())
        toggle->setEnabled(isExperimentAvailable());
    if (GUIMenuButton* back = getBackButton())
        back->setEnabled(true);
}

// Moves the holder, and with it the models below it, horizontally towards the camera. At scale 1
// with a front reach of 3 the shift is 23. The flag makes a repeated call do nothing.
void FeedingScreen::slideFoodAway()
{
    BlorvinObject* resident = getResident();
    SceneObject* holder = m_foodHolder.get();
    if (m_foodHolderAway || !resident || !holder)
        return;
    core::vector3df towards = m_cameraPosition - resident->getAbsolutePosition();
    // The camera may be elsewhere by now, so its present position takes precedence over the stored
    // one.
    if (CameraObject* camera = getFeedingCamera())
        towards = camera->getAbsolutePosition() - resident->getAbsolutePosition();
    // As far past the camera as made: the camera stands back by the resident's front reach.
    quadVector(holder, 0.5f, "Position", flat(towards) * (20.f * m_stageScale + m_frontReach));
    m_foodHolderAway = true;
}

// The food positions count from a holder at the origin, so the way back always ends at zero. With
// the UI hidden the tween waits three seconds, but the flag changes at once, so a new slide away
// is accepted even during the wait.
void FeedingScreen::slideFoodBack()
{
    SceneObject* holder = m_foodHolder.get();
    if (!m_foodHolderAway || !holder)
        return;
    if (AttributeAnimator* tween = quadVector(holder, 0.8f, "Position", core::vector3df(0.f, 0.f, 0.f)))
        if (!isUIShown())
            tween->setStartDelay(3.f);
    m_foodHolderAway = false;
}

// ---- taking it down

void FeedingScreen::restoreStage()
{
    // Starts the way back but removes nothing: the copies and the stage's camera are still needed
    // during the outro.
    setResidentFacing(false);
    if (CameraManager* cameras = CameraManager::forPlayer(0)) {
        // The blend needs both cameras alive; if the previous one has gone meanwhile, no request
        // is made.
        if (auto* previous = dynamic_cast<CameraObject*>(m_previousCamera.get()); previous && m_feedingCamera.get()) {
            CameraTransition request;
            request.camera = previous;
            request.speed = 1.f;
            request.overrideDuration = 0.5f;
            request.skipHandover = true;
            cameras->setCamera(request);
        }
    }
    for (size_t i = 0; i < m_lightCopies.size(); ++i) {
        SceneObject* copy = m_lightCopies[i].get();
        if (!copy)
            continue;
        // A copy with a living source light returns to that light's current values, so the change
        // back to the level's lighting in finishStage does not show. One whose source is empty or
        // gone shrinks to radius 0.
        auto* source = i < m_sourceLights.size() ? dynamic_cast<light*>(m_sourceLights[i].get()) : nullptr;
        if (!source) {
            if (!m_sourceLights[i].get())
                animateAttributeFloat(copy, kOutroSeconds, "Radius", 0.f);
            continue;
        }
        animateAttributeVector(copy, kOutroSeconds, "AbsolutePosition", source->getAbsolutePosition());
        animateAttributeVector(copy, kOutroSeconds, "Attenuation", source->getAttenuation());
        animateAttributeColor(copy, kOutroSeconds, "DiffuseColor", source->getDiffuseColor());
        animateAttributeFloat(copy, kOutroSeconds, "Radius", source->getRadius());
        animateAttributeFloat(copy, kOutroSeconds, "OuterCone", source->getOuterCone());
        animateAttributeFloat(copy, kOutroSeconds, "InnerCone", source->getInnerCone());
    }
}

// Takes back at once what the outro may not have finished. The flags and lists are cleared on the
// way, so each saved value is written back once.
void FeedingScreen::finishStage()
{
    // The slots are emptied before the copies are removed below, so the resident does not hold on
    // to a light that is being deleted.
    if (BlorvinObject* resident = getResident(); resident && m_lightsTaken) {
        for (u32 i = 0; i < 4; ++i)
            resident->setOwnLight(nullptr, i);
        resident->setOwnLightingInSubtree(false);
        setDrawnByHand(resident, false);
    }
    m_lightsTaken = false;
    // An ending without the outro would leave the tint behind: the look from before comes back.
    if (auto* info = dynamic_cast<LevelInfo*>(m_lookLevel.get()))
        info->setEffectiveEnvironment(m_savedLook);
    m_lookLevel.reset();
    for (const std::shared_ptr<FoodItemRecord>& record : m_foodRecords) {
        CharacterObject* model = record ? record->getModel() : nullptr;
        if (!model)
            continue;
        for (u32 i = 0; i < 4; ++i)
            model->setOwnLight(nullptr, i);
        model->setMainPassHidden(false);
    }
    for (const SceneObjectHandle& handle : m_lightCopies)
        removeFromScene(handle.get());
    m_lightCopies.clear();
    m_sourceLights.clear();
    m_mainLight.reset();
    // Without a drawn background nothing was saved, and writing the array back would put zeros
    // into the shader constants.
    if (m_extraDataChanged) {
        ShaderFrame& frame = shaderFrame();
        std::copy(m_savedExtraData1.begin(), m_savedExtraData1.end(), frame.extraData1);
        frame.extraData0[3] = 1.f;
        m_extraDataChanged = false;
    }
}

// Last step of the teardown: it clears the records and handles that restoreStage and finishStage
// work with, so it must not run before them.
void FeedingScreen::releaseScene()
{
    m_resident.reset();
    removeFromScene(m_foodHolder.get());
    removeFromScene(m_shadowCircle.get());
    // The camera manager holds cameras by handles: the stage's camera goes with the stage
    // instead of piling up in the scene with every opening.
    removeFromScene(m_feedingCamera.get());
    m_foodRecords.clear();
    m_foodHolder.reset();
    m_feedingCamera.reset();
    m_shadowCircle.reset();
    m_foodHolderAway = false;
    // Gives back the reference taken in loadBackground; the null keeps a second call from dropping
    // it again.
    if (m_background) {
        m_background->drop();
        m_background = nullptr;
    }
}

// The one measure of how far the stage is shown: 0 is the level, 1 the full stage. Picture, tint,
// shadow and level colours all read it, which keeps them in step.
float FeedingScreen::getTransitionAlpha() const
{
    if (isOpening())
        return getIntroProgress();
    if (isClosing())
        return 1.f - getOutroProgress();
    return 1.f;
}

// Narrow screens need more distance to fit the same width: 22 at 5:4 or narrower, 16 at 16:9 or
// wider, and about 21.05 at 4:3. The result is for scale 1; buildStage multiplies it and adds the
// front reach.
float FeedingScreen::cameraDistanceForAspect(float aspect)
{
    const float s = std::clamp((aspect - 1.25f) / 0.5278f, 0.0f, 1.0f);
    return 22.0f - 6.0f * s;
}

// A height of 14 gives 1 and 7 gives 0.5. The limits take effect below 0.7 and above 280, so
// broken bounds cannot put the camera inside the resident or far out of the scene.
float FeedingScreen::stageScaleForHeight(float height)
{
    if (!std::isfinite(height) || height <= 0.f)
        return 1.f;
    return std::clamp(height / kStageDesignHeight, 0.05f, 20.f);
}

// The casts are unchecked: the handles must hold exactly the types that buildStage and
// buildShadowCircle put in. An empty handle gives null.
CameraObject* FeedingScreen::getFeedingCamera() const { return static_cast<CameraObject*>(m_feedingCamera.get()); }
BillboardObject* FeedingScreen::getShadowCircle() const { return static_cast<BillboardObject*>(m_shadowCircle.get()); }
// Null for an index past the end, and also for a copy that has left the scene.
SceneObject* FeedingScreen::getLightCopy(size_t index) const
{
    return index < m_lightCopies.size() ? m_lightCopies[index].get() : nullptr;
}
