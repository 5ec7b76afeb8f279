/*
 * Shows the chosen creature as a 3D model on the journal page. buildPreviewStage makes the pivot,
 * the character and the camera, and buildJournalLights, which needs that character, gives it and
 * the book their own lights. loadPreview turns a definition path into a request that
 * applyPreviewModel carries out, at once or when a worker job ends, and renderPediaPreview draws
 * the result into a texture the page shows. previewFlags, set while loading and applying, tell the
 * later steps whether the creature may be seen and whether it is a silhouette. The rest fades the
 * level's look with the book and handles the pages' input.
 */
#include "hud/journal/JournalPreview.h"
#include "hud/journal/JournalScreen.h"

#include "animators/AnimatorUtils.h"
#include "animators/AttributeAnimator.h"
#include "animators/MotionAnimators.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "content/texture/TextureRegistry.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/jobs/ContentJobs.h"
#include "core/jobs/WorkerPool.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIButton.h"
#include "gui/GUIImage.h"
#include "gui/PictureSignature.h"
#include "gui/ScreenManager.h"
#include "hud/HudInternal.h"
#include "input/InputActionMap.h"
#include "input/devices/MouseDevice.h"
#include "levels/LevelInfo.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "objects/LightObject.h"
#include "render/EffectHandler.h"
#include "render/LightSource.h"
#include "render/ShaderConstants.h"
#include "render/ShaderOwner.h"
#include "scene/RenderPassOverride.h"
#include "scene/SceneSearch.h"
#include "sound/SoundManager.h"

#include <IAnimatedMesh.h>
#include <ICameraSceneNode.h>
#include <IFileSystem.h>
#include <IGUIEnvironment.h>
#include <ILightSceneNode.h>
#include <IMeshCache.h>
#include <ISceneManager.h>
#include <ITimer.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <set>
#include <string>

using namespace irr;

// Static because the light's glide animator keeps its address as the source of its end value; a
// member would tie that address to the life of one journal.
AttributeValue JournalScreen::stageLightPosition;
u32 JournalScreen::previewGenerationCounter = 0;

// The request owns one reference to the mesh, taken in loadPreview's completion callback. It is
// given back here, after the model has been applied or the request found stale.
PreviewModelRequest::~PreviewModelRequest()
{
    if (loadedMesh)
        loadedMesh->drop();
}

namespace {

constexpr s32 kIdleRotationId = 620;
// The journal light's glide towards the camera; while it runs the stage light step leaves the
// light alone.
constexpr s32 kLightGlideId = static_cast<s32>(0xDEADBEEFu);
constexpr s32 kAnimationOnlyState = 13;
constexpr s32 kMenuToggleAction = 31;
constexpr s32 kPointLight = 0;
// copyLight stops at this number. The sun is offered first, so with a sun three places remain for
// the lights selected for the book.
constexpr std::size_t kMaxJournalLights = 4;
constexpr const char* kStartPreviewPath = "Content/Definitions/Bugs/Strawberry.xml";
constexpr const char* kSilhouetteTexture = "Content/Models/Editor/Black.dds";
constexpr const char* kPreviewTargetName = "JournalPreviewRTT";
constexpr u32 kPreviewDiffuse = 0xff323232;
constexpr u32 kNotScannedBackground = 0xff3c3c3c;
constexpr u32 kPlainFirst = 0xffffff00;
constexpr u32 kPlainSecond = 0xff008000;
const core::vector3df kPivotPosition(0.f, -0.5f, 7.f);
const core::vector3df kPreviewTilt(-10.f, 0.f, 0.f);

// The picture behind a scanned creature and the two colours of the gradient that stands in while
// the picture is missing or still loading. The first colour goes to the upper right corner, the
// second to the lower left.
struct AreaBackground
{
    const char* texture;
    u32 first;
    u32 second;
};
// In the order the Pedia page lists its area sections.
constexpr AreaBackground kAreaBackgrounds[] = {
    {"Content/Screens/Journal/LevelsBlurred/Forest_Inner.dds", 0xFF008000, 0xFFFFFF00},
    {"Content/Screens/Journal/LevelsBlurred/Forest_Outer.dds", 0xFF64C8FF, 0xFF008000},
    {"Content/Screens/Journal/LevelsBlurred/Beach_Inner.dds", 0xFFDEB170, 0xFF75AEDD},
    {"Content/Screens/Journal/LevelsBlurred/Beach_Outer.dds", 0xFFDEB170, 0xFF64646E},
    {"Content/Screens/Journal/LevelsBlurred/Desert_Inner.dds", 0xFFFAC896, 0xFFAA3C32},
    {"Content/Screens/Journal/LevelsBlurred/Desert_Outer.dds", 0xFFFFC800, 0xFFC86400},
    {"Content/Screens/Journal/LevelsBlurred/Mountain_Inner.dds", 0xFFFFFFFF, 0xFF286428},
    {"Content/Screens/Journal/LevelsBlurred/Mountain_Outer.dds", 0xFF75AEDD, 0xFFFFFFFF},
};

scene::ISceneManager* journalSceneManager()
{
    const HudServices& hud = hudServices();
    return hud.getSceneManager ? hud.getSceneManager() : nullptr;
}

EffectHandler* journalEffects()
{
    const HudServices& hud = hudServices();
    return hud.getEffectHandler ? hud.getEffectHandler() : nullptr;
}

DefinitionCache* journalDefinitions()
{
    LevelManager* levels = hudinternal::hudLevels();
    return levels ? levels->getDefinitionCache() : nullptr;
}

PhysicsObject* asPhysics(SceneObject* object) { return dynamic_cast<PhysicsObject*>(object); }

// A null set and a missing attribute both give an empty text, so callers need one test for
// "nothing given".
core::stringc definitionText(io::IAttributes* attributes, const char* name)
{
    return attributes && attributes->existsAttribute(name) ? attributes->getAttributeAsString(name) : core::stringc();
}

// Missing, infinite and not-a-number values all come back as 0, which loadPreview then reads as a
// scale of 1.
float definitionFloat(io::IAttributes* attributes, const char* name)
{
    if (!attributes || !attributes->existsAttribute(name))
        return 0.f;
    const float value = attributes->getAttributeAsFloat(name);
    return std::isfinite(value) ? value : 0.f;
}

// A path from a definition, or empty when the content-path rule refuses it. Each refused
// (definition, attribute, value) is logged once, not at every card focus.
core::stringc contentPathAttribute(io::IAttributes* attributes, const char* name, const core::stringc& source)
{
    core::stringc path = definitionText(attributes, name);
    if (path.empty())
        return path;
    // The set lasts as long as the program, so closing and opening the journal does not log a
    // refusal again. The line breaks in the key keep its three parts from running together into
    // the key of another refusal.
    static std::set<std::string> refused;
    const std::string key = std::string(source.c_str()) + '\n' + name + '\n' + path.c_str();
    if (refused.count(key))
        return {};
    if (!isAllowedContentPath(path.c_str(), source.c_str(), name)) {
        refused.insert(key);
        return {};
    }
    return path;
}

// An empty layer counts as ready; otherwise a material without all its textures would hold back
// the model for good.
bool isTextureReady(video::ITexture* texture) { return !texture || !GUIImage::isTexturePending(texture); }

// The world position of a light node, whatever kind it is.
void placeLikeSource(scene::ISceneNode* clone, scene::ISceneNode* source)
{
    // A scene object takes world coordinates. A plain node takes coordinates relative to its
    // parent, which agree with the source's absolute ones because the clones hang directly under
    // the scene root.
    if (auto* object = dynamic_cast<SceneObject*>(clone)) {
        object->setWorldPosition(source->getAbsolutePosition());
        object->setWorldRotation(source->getAbsoluteTransformation().getRotationDegrees());
    } else {
        clone->setPosition(source->getAbsolutePosition());
        clone->setRotation(source->getAbsoluteTransformation().getRotationDegrees());
    }
    updateAbsolutePositionTree(clone);
}

// For a plain node the position is relative to the parent, so this is a world position only for
// nodes directly under the scene root, where the journal's lights are.
void moveLightTo(scene::ISceneNode* lightNode, const core::vector3df& position)
{
    if (auto* object = dynamic_cast<SceneObject*>(lightNode))
        object->setWorldPosition(position);
    else
        lightNode->setPosition(position);
    updateAbsolutePositionTree(lightNode);
}

AttributeAnimator* animateLight(scene::ISceneNode* lightNode, f32 seconds, const char* name, const AttributeValue& to)
{
    return animateAttributeTo(lightNode, seconds, name, AttributeAnimator::CATEGORY_SCENE_NODE, &to);
}

video::SColorf blendColour(const video::SColorf& level, const video::SColorf& fixed, f32 k)
{
    return video::SColorf(level.r * k + fixed.r * (1.f - k), level.g * k + fixed.g * (1.f - k),
                          level.b * k + fixed.b * (1.f - k), level.a * k + fixed.a * (1.f - k));
}

// The comparison is exact, so even the smallest step of a fade counts as a change. With a steady k
// and level the blend yields the same numbers at each tick and compares equal.
bool sameColour(const video::SColorf& a, const video::SColorf& b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a;
}

// Puts back everything the preview render changes, on every way out of it.
struct PreviewRenderRestore
{
    // Each value has a flag saying that it was really changed. renderPediaPreview sets the flags
    // one by one as it goes, so a return halfway puts back just what had been touched by then.
    video::IVideoDriver* driver = nullptr;
    scene::ISceneManager* smgr = nullptr;
    video::ITexture* target = nullptr;
    bool targetChanged = false;
    scene::ICameraSceneNode* camera = nullptr;
    bool cameraChanged = false;
    core::matrix4 viewProj;
    bool viewProjChanged = false;
    scene::E_SCENE_NODE_RENDER_PASS pass = scene::ESNRP_NONE;
    bool passChanged = false;
    scene::ISceneNode* light = nullptr;
    core::vector3df lightPosition;
    bool lightMoved = false;

    ~PreviewRenderRestore()
    {
        if (passChanged)
            setRenderPassOverride(pass);
        if (lightMoved)
            moveLightTo(light, lightPosition);
        // Neither colour nor depth is cleared, so what had already been drawn to the former target
        // is kept.
        if (targetChanged)
            driver->setRenderTarget(target, false, false);
        if (viewProjChanged)
            shaderFrame().viewProj = viewProj;
        if (cameraChanged)
            smgr->setActiveCamera(camera);
    }
};

} // namespace

// Null before the stage is built and after the preview is released, so callers test this result
// and not the state of the stage.
CharacterObject* JournalScreen::getPreviewCharacter() const
{
    return dynamic_cast<CharacterObject*>(previewObject.get());
}

// ---- the stage

void JournalScreen::buildPreviewStage()
{
    scene::ISceneManager* smgr = journalSceneManager();
    // A stage that still stands is kept; a second call does nothing.
    if (!smgr || stageRoot.get())
        return;
    auto* root = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
    root->setIsDebugObject(true);
    root->setName("JournalStage");
    stageRoot.set(root);
    // The creation reference is given up at once: the parent node's reference keeps the object in
    // being until releasePreviewStage takes it out of the scene. The pivot, the character and the
    // camera below follow the same pattern.
    root->drop();
    auto* pivot = new SceneObject(root, smgr, -1);
    pivot->setIsDebugObject(true);
    previewPivot.set(pivot);
    pivot->drop();

    auto* preview = new CharacterObject(pivot, smgr, -1);
    preview->setName("EntryPhysObj");
    preview->setIsDebugObject(true);
    preview->setWalkSpeed(10000.f);
    preview->setBoundType(BT_NONE);
    preview->setHasTransparency(true);
    if (PropertyRef cast = preview->getAttribute("CastShadow"))
        cast.set(false);
    if (PropertyRef receive = preview->getAttribute("ReceiveShadow"))
        receive.set(false);
    preview->updateAbsolutePosition();
    preview->setVisible(false);
    // The handle must be filled before loadPreview is called, which reaches the character through
    // getPreviewCharacter and would otherwise return without a model.
    previewObject.set(preview);
    preview->drop();

    loadPreview(kStartPreviewPath);

    // The idle turn runs from construction on, whatever the first model is.
    auto* spin = new RotationAnimator(core::vector3df(0.f, 0.3f, 0.f));
    // applyPreviewModel and updatePediaInput find the turn again by this id to start and stop it.
    spin->setID(kIdleRotationId);
    spin->setEnabled(true);
    addOrEnableAnimator(preview, spin);

    auto* camera = new CameraObject(root, smgr, -1);
    camera->setIsDebugObject(true);
    if (PropertyRef far = camera->getAttribute("UseDefaultFarValue"))
        far.set(false);
    if (PropertyRef near = camera->getAttribute("UseDefaultNearValue"))
        near.set(false);
    camera->setPlayerControlDisabled(true);
    // Starting values taken from the player's view. The field of view stays; renderPediaPreview
    // replaces the aspect ratio with that of the page's background element.
    if (scene::ICameraSceneNode* active = smgr->getActiveCamera())
        if (scene::ICameraSceneNode* node = camera->getCameraNode()) {
            node->setAspectRatio(active->getAspectRatio());
            node->setFOV(active->getFOV());
        }
    camera->updateAbsolutePosition();
    previewCamera.set(camera);
    camera->drop();
}

void JournalScreen::releasePreviewStage()
{
    // The stage holds nothing the level needs: all of it goes with the journal, so no
    // empty roots and cameras pile up in the scene with every opening.
    if (previewTarget) {
        // Gives back the reference taken in getPreviewTexture. The driver still holds the texture,
        // and the next journal finds it there by name.
        previewTarget->drop();
        previewTarget = nullptr;
    }
    scene::ISceneManager* smgr = journalSceneManager();
    // Children come before their parents, and the root last. The deletion queue puts off the
    // removal until the scene manager is no longer walking its nodes. The preview's handle may
    // already be empty here, since releaseJournalLights removes that object too.
    for (SceneObjectHandle* handle : {&previewObject, &previewCamera, &previewPivot, &stageRoot}) {
        if (SceneObject* object = handle->get()) {
            if (smgr)
                smgr->addToDeletionQueue(object);
            else
                object->remove();
        }
        handle->reset();
    }
}

// ---- the lights

void JournalScreen::buildJournalLights()
{
    SceneObject* bookObject = book.get();
    scene::ISceneManager* smgr = journalSceneManager();
    // The lights are built once for an open book. Calling this again before releaseJournalLights
    // has emptied the list changes nothing.
    if (!bookObject || !smgr || !journalLights.empty())
        return;
    EffectHandler* effects = journalEffects();
    scene::ISceneNode* sceneRoot = smgr->getRootSceneNode();

    // Clones a light of the level, so that the fades below do not touch the level's own.
    // journalLights and sourceLights grow together and one index means the same light in both; a
    // source that is not a scene object leaves a null entry in the second.
    auto copyLight = [&](scene::ISceneNode* source) {
        if (!source || journalLights.size() >= kMaxJournalLights)
            return;
        scene::ISceneNode* clone = source->clone(sceneRoot, smgr);
        if (!clone)
            return;
        clone->grab(); // the journal's reference, beside the scene root's; dropped at release
        // A clone takes its source's animators along; they would go on moving it against the
        // placement and the fades set here.
        clone->removeAnimators();
        placeLikeSource(clone, source);
        journalLights.push_back(clone);
        sourceLights.emplace_back(dynamic_cast<SceneObject*>(source));
    };
    if (effects) {
        copyLight(effects->getSunLight());
        // The lights the pipeline would give the book: its mesh node's, which it draws with.
        PhysicsObject* physicsBook = asPhysics(bookObject);
        scene::ISceneNode* litNode =
            physicsBook && physicsBook->getMeshNode() ? physicsBook->getMeshNode() : bookObject;
        // The selection is made for one node at a time, so it is read between the pre-render and
        // post-render calls, as if the book were being drawn at that moment.
        effects->OnNodePreRender(litNode);
        for (const LightManager::Selected& selected : effects->getSelection())
            copyLight(selected.light);
        effects->OnNodePostRender(litNode);
    }

    // The first point light in the list becomes the journal's main light: from a sun, lamp A and
    // lamp B, in that order, lamp A is taken. The remaining ones are faded out below.
    journalLight = nullptr;
    for (scene::ISceneNode* lightNode : journalLights) {
        const video::SLight* record = lightRecordOf(lightNode);
        if (record && record->Type == kPointLight) {
            journalLight = lightNode;
            break;
        }
    }
    // With no point light near the book one is made. It starts with radius 0 and grows to 50
    // through the animation below. The empty entry in sourceLights keeps the two lists in step.
    if (!journalLight) {
        auto* made = new light(sceneRoot, smgr, -1);
        made->setIsDebugObject(true);
        made->setRadius(0.f);
        journalLights.push_back(made); // the creation reference is the journal's
        sourceLights.emplace_back();
        journalLight = made;
    }

    // Fills stageLightPosition, which the glide below reads as its end value; the call has to come
    // before that.
    updateStageLight();

    // An interview runs at half the time: the main light takes 0.5 seconds instead of 1, the
    // fading ones 0.75 instead of 1.5.
    const f32 d = mode == JournalInterview ? 0.5f : 1.f;
    AttributeValue value;
    for (scene::ISceneNode* lightNode : journalLights) {
        // Hidden: they light only what takes them as its own lights.
        lightNode->setVisible(false);
        if (lightNode == journalLight)
            continue;
        // The other lights go to black and to radius 0, so in the end the book is lit by the main
        // light alone.
        value.colour = video::SColorf(0.f, 0.f, 0.f, 1.f);
        animateLight(lightNode, 1.5f * d, "DiffuseColor", value);
        value.number = 0.f;
        animateLight(lightNode, 1.5f * d, "Radius", value);
    }
    value.vector3.set(0.7f, 0.f, 0.f);
    animateLight(journalLight, d, "Attenuation", value);
    value.number = 50.f;
    animateLight(journalLight, d, "Radius", value);
    value.colour = video::SColorf(0.6f, 0.6f, 0.6f, 1.f);
    animateLight(journalLight, d, "DiffuseColor", value);
    value.vector3 = stageLightPosition.vector3;
    // The end is tied to stageLightPosition, which updateStageLight refreshes, so the glide still
    // arrives at the right place when the camera moves on the way. The id tells updateStageLight
    // that a glide is running.
    if (AttributeAnimator* glide = animateLight(journalLight, d, "AbsolutePosition", value)) {
        glide->setID(kLightGlideId);
        glide->setEndValueSource(&stageLightPosition);
    }

    // Slot i of an object holds journalLights[i]. The lights are hidden in the scene, so an object
    // is lit by them through these slots.
    auto takeLights = [this](PhysicsObject* object) {
        if (!object)
            return;
        object->setOwnLightingInSubtree(true);
        for (u32 i = 0; i < journalLights.size(); ++i)
            object->setOwnLight(journalLights[i], i);
    };
    takeLights(asPhysics(bookObject));
    takeLights(getPreviewCharacter());
}

void JournalScreen::releaseJournalLights()
{
    // The book and the preview let go of the lights before the nodes are released further down;
    // otherwise their slots would point at freed lights.
    if (PhysicsObject* physicsBook = asPhysics(book.get())) {
        physicsBook->setOwnLightingInSubtree(false);
        for (u32 i = 0; i < 4; ++i)
            physicsBook->setOwnLight(nullptr, i);
    }
    if (CharacterObject* preview = getPreviewCharacter()) {
        preview->setOwnLightingInSubtree(false);
        for (u32 i = 0; i < journalLights.size(); ++i)
            preview->setOwnLight(nullptr, i);
    }
    scene::ISceneManager* smgr = journalSceneManager();
    // The preview goes together with its lights. Resetting the handle keeps releasePreviewStage
    // from deleting the object a second time.
    if (SceneObject* object = previewObject.get()) {
        if (smgr)
            smgr->addToDeletionQueue(object);
        else
            object->remove();
        previewObject.reset();
    }
    for (scene::ISceneNode* lightNode : journalLights) {
        if (smgr)
            smgr->addToDeletionQueue(lightNode);
        else
            lightNode->remove();
        // Drops the journal's own reference, from grab for a clone and from creation for a made
        // light. It comes after the removal, because it may be the last reference and free the
        // node.
        lightNode->drop();
    }
    journalLights.clear();
    sourceLights.clear();
    journalLight = nullptr;
}

void JournalScreen::updateStageLight()
{
    CameraManager* cameras = CameraManager::forPlayer(0);
    if (!cameras)
        return;
    // The light stands ten units behind the camera: at (0, 5, 0) looking along (0, 0, 1) it is put
    // at (0, 5, -10). A zero direction is not normalised and leaves the light at the camera
    // itself.
    core::vector3df forward = cameras->getForward();
    if (forward.getLengthSQ() != 0.f)
        forward.normalize();
    core::vector3df position;
    cameras->getPosition(position);
    stageLightPosition.vector3 = position - forward * 10.f;
    // During the glide just the end value moves on; setting the position as well would fight with
    // the animator.
    if (journalLight && !findNodeAnimatorById(journalLight, kLightGlideId))
        moveLightTo(journalLight, stageLightPosition.vector3);
}

void JournalScreen::updateBookLighting()
{
    // Hidden lights are not animated by the scene: their fades are stepped here.
    if (!journalLights.empty()) {
        IrrlichtDevice* device = getGameDevice();
        const u32 now = device && device->getTimer() ? device->getTimer()->getTime() : 0;
        for (scene::ISceneNode* lightNode : journalLights) {
            // A scene node skips its animators while invisible, so each light is shown for just
            // the length of this call and hidden again before anything is drawn.
            lightNode->setVisible(true);
            lightNode->OnAnimate(now);
            lightNode->setVisible(false);
        }
    }
    LevelInfo* info = LevelInfo::getCurrent();
    if (!info)
        return;
    // How far the book is open: 0 is closed and 1 is open. It rises with the intro and falls with
    // the outro.
    f32 t = 1.f;
    if (isOpening())
        t = getIntroProgress();
    else if (isClosing())
        t = 1.f - getOutroProgress();
    // Opening follows a quarter circle, fast at first and slow at the end: at t 0.5 the result is
    // 0.866. Closing is linear. The inner max keeps the root from a negative number when the
    // progress leaves its range.
    const f32 e = isClosing() ? core::clamp(t, 0.f, 1.f)
                              : core::clamp(std::sqrt(std::max(0.f, 1.f - (t - 1.f) * (t - 1.f))), 0.f, 1.f);
    if (tabContainer) {
        const core::recti& at = tabContainer->getRelativePosition();
        // The tabs slide in from 800 above the top edge: e 0 gives -800, 0.866 gives -107 and 1
        // gives 0.
        const s32 top = static_cast<s32>(800.f * e - 800.f);
        hudinternal::placeElement(tabContainer, core::recti(0, top, at.getWidth(), top + at.getHeight()));
    }
    // The share of the level's own look, 1 with the book closed and 0 with it open. It uses the
    // plain progress and not the eased value that moves the tabs.
    const f32 k = core::clamp(1.f - t, 0.f, 1.f);
    const EffectiveEnvironment& current = info->getEffectiveEnvironment();
    EffectiveEnvironment look = current;
    const video::SColorf& top = info->getAmbientColorTop();
    video::SColorf bottom = info->getAmbientColorBottom();
    // A bottom colour with all four parts zero means none was given, and the top colour serves for
    // both. This is tested before the blend, after which the colour would no longer be zero.
    if (bottom.r == 0.f && bottom.g == 0.f && bottom.b == 0.f && bottom.a == 0.f)
        bottom = top;
    look.ambientTop = blendColour(top, video::SColorf(0.3f, 0.2f, 0.2f, 1.f), k);
    look.ambientBottom = blendColour(bottom, video::SColorf(0.1f, 0.1f, 0.15f, 1.f), k);
    look.shadowColour = blendColour(info->getShadowColor(), video::SColorf(1.f, 1.f, 1.f, 1.f), k);
    // Fog is not blended. It is read afresh from the level, so a change of the level's fog gets
    // through the comparison below even while the book is steady; without the attribute the
    // current fog stays.
    if (PropertyRef fog = info->getAttribute("FogColor"))
        fog.get(look.fogColour);
    // A steady book leaves the look alone: handing it on rebuilds the pipeline's whole look.
    if (sameColour(look.ambientTop, current.ambientTop) && sameColour(look.ambientBottom, current.ambientBottom)
        && sameColour(look.shadowColour, current.shadowColour) && sameColour(look.fogColour, current.fogColour))
        return;
    info->setEffectiveEnvironment(look);
}

// ---- choosing and applying the model

void JournalScreen::loadAreaBackgrounds()
{
    // The three lists are filled side by side, one entry for each row of the table, so
    // selectedAreaIndex fits them all. A picture that cannot be had adds a null texture instead of
    // shortening the list.
    areaTextures.clear();
    areaFirstColours.clear();
    areaSecondColours.clear();
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    ScreenManager* screens = ScreenManager::getInstance();
    TextureRegistry* registry = screens ? screens->getServices().textureRegistry : nullptr;
    io::IFileSystem* files = getGameDevice() ? getGameDevice()->getFileSystem() : nullptr;
    for (const AreaBackground& area : kAreaBackgrounds) {
        video::ITexture* texture = nullptr;
        // A missing picture leaves its area on the plain background, without a log line.
        if (driver && (!files || files->existFile(area.texture) || driver->findTexture(area.texture)))
            texture = registry ? registry->request(area.texture) : driver->getTexture(area.texture);
        areaTextures.push_back(texture);
        areaFirstColours.emplace_back(area.first);
        areaSecondColours.emplace_back(area.second);
    }
}

// Picks the model for a definition and has it applied. PreviewShown is settled before the early
// returns, because updatePreviewVisibility relies on it even when no model is loaded. One of the
// three marks in the save is enough for the creature to be shown.
void JournalScreen::loadPreview(const core::stringc& path)
{
    SaveManager* saves = hudinternal::hudSaves();
    const char* key = path.c_str();
    const bool scanned = saves && saves->isScanned(key);
    const bool captured = saves && saves->isCaptured(key);
    const bool sensed = saves && saves->isSensed(key);
    if (scanned || captured || sensed)
        previewFlags |= PreviewShown;
    else
        previewFlags &= static_cast<u8>(~PreviewShown);

    CharacterObject* preview = getPreviewCharacter();
    if (!saves || !saves->getCategory(SC_Inventory) || !preview)
        return;
    if (!(previewFlags & PreviewShown)) {
        preview->setVisible(false);
        return;
    }
    preview->setVisible(true);
    DefinitionCache* definitions = journalDefinitions();
    Definition* definition = definitions ? definitions->get(path) : nullptr;
    if (!definition || !definition->attributes)
        return;
    io::IAttributes* attributes = definition->attributes;

    core::stringc mesh = contentPathAttribute(attributes, "InventoryMeshPath", path);
    core::stringc animation = definitionText(attributes, "InventoryMeshAnim");
    f32 scale = definitionFloat(attributes, "InventoryMeshScale");
    // Mesh, animation and scale change together, so a captured model is not played with the
    // ordinary model's animation. The test looks at the raw text: a captured path that is refused
    // still takes this branch and leaves the mesh empty.
    if (!definitionText(attributes, "InventoryCapturedMeshPath").empty()) {
        mesh = contentPathAttribute(attributes, "InventoryCapturedMeshPath", path);
        animation = definitionText(attributes, "InventoryCapturedMeshAnim");
        scale = definitionFloat(attributes, "InventoryCapturedMeshScale");
    }
    // A missing or unusable scale arrives as 0 and would shrink the model to nothing.
    if (scale == 0.f)
        scale = 1.f;

    WorkerPool* pool = WorkerPool::getInstance();
    // The worker is used only when a mesh cache exists for it to read. When the journal is opened
    // on a particular definition, the model is applied at once, so that it is there from the first
    // page.
    const bool threaded = !mesh.empty() && pool && pool->hasMeshCache(mesh) && openDefinitionPath.empty();

    // Takes the former creature away at once; otherwise it would stand on the new entry's page
    // until the job is done.
    preview->setMeshFileName("");
    preview->setVisible(true);

    auto* request = new PreviewModelRequest;
    request->meshPath = mesh;
    request->profilePath = contentPathAttribute(attributes, "CharacterProfilePath", path);
    request->animationName = animation;
    request->definitionPath = path;
    request->textureOverride = contentPathAttribute(attributes, "TextureOverride", path);
    request->scale.set(0.8f * scale, 0.8f * scale, 0.8f * scale);
    request->generation = previewGeneration;
    // Each request gets a higher number. If request 5 is still loading when another card is
    // chosen, request 6 is made, and completePreviewRequest ignores 5 when it arrives late.
    request->sequence = ++previewSequence;

    if (!threaded) {
        applyPreviewModel(request);
        request->drop();
        return;
    }
    // The job reads and decodes the mesh cache; the mesh is built and the model applied on the
    // main thread when it completes. The request rides along until then.
    auto* job = new MeshRequestJob;
    job->meshPath = mesh.c_str();
    // The callback may be copied, so the request is held through a shared pointer whose deleter
    // gives back the creation reference. It goes with the last copy, whether or not the job ever
    // completes.
    std::shared_ptr<PreviewModelRequest> held(request, [](PreviewModelRequest* r) { r->drop(); });
    pool->requestMeshLoad(job, [held](WorkerJob* done) {
        auto* loaded = static_cast<MeshRequestJob*>(done);
        // The request takes a reference of its own, so the mesh outlives the job while the model
        // is applied; the request's destructor gives it back.
        if (loaded->mesh && !held->loadedMesh) {
            loaded->mesh->grab();
            held->loadedMesh = loaded->mesh;
        }
        held->alreadyLoaded = loaded->foundInCache;
        completePreviewRequest(held.get());
    });
}

bool JournalScreen::completePreviewRequest(PreviewModelRequest* request)
{
    // Goes by the journal that is open now, not by the one that asked: that one may have been
    // closed while the job ran. A different generation or sequence means the result is no longer
    // wanted, and false is returned.
    JournalScreen* journal = instance;
    if (!request || !journal || request->generation != journal->previewGeneration
        || request->sequence != journal->previewSequence)
        return false;
    journal->applyPreviewModel(request);
    return true;
}

void JournalScreen::applyPreviewModel(PreviewModelRequest* request)
{
    CharacterObject* preview = getPreviewCharacter();
    SceneObject* pivot = previewPivot.get();
    if (!preview || !request)
        return;
    preview->setMeshFileName(request->meshPath.c_str());
    if (!request->profilePath.empty())
        preview->setProfile(request->profilePath.c_str());
    preview->changeState(kAnimationOnlyState);

    scene::ISceneNode* meshNode = preview->getMeshNode();
    if (meshNode)
        preview->setAnimationRate(0.f);
    // The animation is assigned to the state entered above; a definition that names none plays
    // "Idle".
    preview->setStateAnimation(kAnimationOnlyState,
                               request->animationName.empty() ? "Idle" : request->animationName.c_str(), false);

    preview->setScale(request->scale);
    preview->setRotation(kPreviewTilt);
    if (pivot) {
        // Undoes the turning done by hand on the previous creature, so the new one starts facing
        // the same way.
        pivot->setRotation(core::vector3df(0.f, 0.f, 0.f));
        pivot->setPosition(kPivotPosition);
        pivot->updateAbsolutePosition();
    }
    // Reloading brings back the model's own pictures, so it has to come before the silhouette
    // step, whose black layers it would otherwise overwrite.
    preview->reloadMaterialTextures(request->textureOverride.c_str(), true);

    SaveManager* saves = hudinternal::hudSaves();
    const bool scanned = saves && saves->isScanned(request->definitionPath.c_str());
    if (scanned)
        previewFlags |= PreviewScanned;
    else
        previewFlags &= static_cast<u8>(~PreviewScanned);

    // Asked for again, since the steps above may have given the character another mesh node than
    // the one found before them.
    meshNode = preview->getMeshNode();
    if (meshNode) {
        video::ITexture* black = nullptr;
        if (!scanned && Environment && Environment->getVideoDriver()) {
            io::IFileSystem* files = getGameDevice() ? getGameDevice()->getFileSystem() : nullptr;
            if (!files || files->existFile(kSilhouetteTexture))
                black = Environment->getVideoDriver()->getTexture(kSilhouetteTexture);
        }
        // The dark diffuse colour goes on scanned and unscanned models alike; the first two
        // texture layers are replaced only for a creature that has not been scanned.
        for (u32 i = 0; i < meshNode->getMaterialCount(); ++i) {
            video::SMaterial& material = meshNode->getMaterial(i);
            material.DiffuseColor = video::SColor(kPreviewDiffuse);
            if (!scanned) {
                // A silhouette: black layers whether or not the picture could be read.
                material.setTexture(0, black);
                material.setTexture(1, black);
            }
        }
    }

    if (pivot)
        preview->setWorldPosition(pivot->getAbsolutePosition());
    preview->updateAbsolutePosition();
    preview->setVisible(false);
    preview->setVisible(true);
    preview->setAnimationRate(0.f);
    preview->updateCharacter();
    preview->updateBoundingBox();
    preview->centerMesh(true);

    DefinitionCache* definitions = journalDefinitions();
    Definition* definition = definitions ? definitions->get(request->definitionPath) : nullptr;
    if (meshNode && definition && definition->attributes
        && definition->attributes->existsAttribute("InventoryMeshOffset")) {
        // The offset is applied negated and takes the place of the position left by centring: (0,
        // 1, 0) puts the mesh node at (0, -1, 0). It must follow centerMesh for that reason, and a
        // zero offset leaves the centring as it is.
        const core::vector3df offset = definition->attributes->getAttributeAsVector3d("InventoryMeshOffset");
        if (offset != core::vector3df(0.f, 0.f, 0.f))
            meshNode->setPosition(-offset);
    }

    // A scanned model that was not found loaded already fades in over a quarter of a second. A
    // silhouette appears at once.
    if (!request->alreadyLoaded && scanned) {
        preview->setAlphaOverride(0.f);
        animateAttributeFloat(preview, 0.25f, "AlphaOverride", 1.f);
    }
    // Starts the idle turn again after updatePediaInput has stopped it for the previous creature.
    // A silhouette stands still.
    if (AnimatorRoot* spin = findNodeAnimatorById(preview, kIdleRotationId))
        spin->setEnabled(scanned);
    updateAbsolutePositionTree(preview);
    previewRotation.X = 0.f;
    previewRotation.Z = 0.f;
}

// ---- drawing the preview

bool JournalScreen::isPreviewTabShown(int tab) const
{
    // During a page turn the current and the pending tab are drawn on different layers, and the
    // direction decides which is which. Turning left from the map to the Pedia page, the preview
    // belongs to layer 2; turning right it belongs to layer 1. Outside a turn the layer does not
    // matter.
    ScreenManager* screens = ScreenManager::getInstance();
    const int layer = screens ? screens->getCurrentLayer() : 0;
    if (turningLeft)
        return (layer == 1 && tab == currentTab) || (layer == 2 && tab == pendingTab);
    if (turningRight)
        return (layer == 2 && tab == currentTab) || (layer == 1 && tab == pendingTab);
    return tab == currentTab;
}

video::ITexture* JournalScreen::getPreviewTexture() const
{
    if (previewTarget)
        return previewTarget;
    video::IVideoDriver* driver = Environment ? Environment->getVideoDriver() : nullptr;
    // Without render targets there is no preview texture, and renderPediaPreview returns before it
    // changes anything.
    if (!driver || !driver->queryFeature(video::EVDF_RENDER_TO_TARGET))
        return nullptr;
    // One target for every journal, kept by the driver: the page photograph shows it.
    previewTarget = driver->findTexture(kPreviewTargetName);
    if (!previewTarget)
        previewTarget = driver->addRenderTargetTexture(core::dimension2du(1024, 1024), kPreviewTargetName);
    // The journal holds its own reference beside the driver's; releasePreviewStage drops it.
    if (previewTarget)
        previewTarget->grab();
    return previewTarget;
}

void JournalScreen::renderPediaPreview()
{
    auto* camera = dynamic_cast<CameraObject*>(previewCamera.get());
    WorkerPool* pool = WorkerPool::getInstance();
    // While content is loading nothing is drawn and the target is not cleared, so the picture
    // drawn last remains on the page.
    if (!isPreviewTabShown(JournalTab::Pedia) || !camera || (pool && pool->hasPendingJobs()))
        return;
    scene::ISceneManager* smgr = journalSceneManager();
    video::IVideoDriver* driver = smgr ? smgr->getVideoDriver() : nullptr;
    scene::ICameraSceneNode* cameraNode = camera->getCameraNode();
    video::ITexture* target = getPreviewTexture();
    if (!driver || !cameraNode || !target)
        return;
    // The square target is stretched over the page's background element, so the camera takes that
    // element's proportions: 800 by 400 gives 2. With the square's own ratio the model would look
    // squashed. A height of zero is left out to avoid dividing by it.
    if (pediaBackgroundTarget) {
        const core::recti& rect = pediaBackgroundTarget->getRelativePosition();
        if (rect.getHeight() > 0)
            cameraNode->setAspectRatio(static_cast<f32>(rect.getWidth()) / static_cast<f32>(rect.getHeight()));
    }

    PreviewRenderRestore restore;
    restore.driver = driver;
    restore.smgr = smgr;
    ScreenManager* screens = ScreenManager::getInstance();
    const int layer = screens ? screens->getCurrentLayer() : 0;
    // The target to go back to depends on what is being drawn: a page layer has its own offscreen
    // target, otherwise it is the frame's. It is looked up before the switch below.
    if (layer > 0 && screens)
        restore.target = screens->getOffscreenRenderTarget(layer);
    else if (EffectHandler* effects = journalEffects())
        restore.target = effects->getFrameTarget();
    // When the switch fails, no flag has been set yet and the restore object does nothing.
    // Clearing to alpha 0 starts each preview from an empty target.
    if (!driver->setRenderTarget(target, true, true, video::SColor(0, 0, 0, 0)))
        return;
    restore.targetChanged = true;

    // Behind the model: the area's blurred picture, else a gradient between two colours; an
    // unscanned creature stands on flat grey.
    const bool scanned = previewFlags & PreviewScanned;
    video::ITexture* areaTexture = nullptr;
    video::SColor first(kPlainFirst), second(kPlainSecond);
    if (!scanned) {
        first = second = video::SColor(kNotScannedBackground);
    } else if (selectedAreaIndex >= 0 && selectedAreaIndex < static_cast<int>(areaFirstColours.size())) {
        first = areaFirstColours[selectedAreaIndex];
        second = areaSecondColours[selectedAreaIndex];
        if (selectedAreaIndex < static_cast<int>(areaTextures.size()))
            areaTexture = areaTextures[selectedAreaIndex];
    }
    const core::dimension2du size = target->getSize();
    const core::recti whole(0, 0, static_cast<s32>(size.Width), static_cast<s32>(size.Height));
    // A picture still on its way is replaced by the area's gradient, so the page does not stay
    // blank until it has loaded.
    if (areaTexture && isTextureReady(areaTexture)) {
        drawTexturedQuad(driver, video::EMT_SOLID, areaTexture, whole, core::recti(), nullptr, false, 0.f);
    } else {
        const video::SColor mid = second.getInterpolated(first, 0.5f);
        // Corners: upper left mid, lower left second, lower right mid, upper right first.
        driver->draw2DRectangle(whole, mid, first, second, mid);
    }

    restore.camera = smgr->getActiveCamera();
    smgr->setActiveCamera(cameraNode);
    restore.cameraChanged = true;
    camera->updateAbsolutePosition();
    const core::vector3df eye = camera->getAbsolutePosition();
    // The camera node is aimed from the object's world transform: a step of one unit along the
    // object's own z axis gives the point to look at.
    core::vector3df ahead(0.f, 0.f, 1.f);
    camera->getAbsoluteTransformation().rotateVect(ahead);
    cameraNode->setPosition(eye);
    cameraNode->setTarget(eye + ahead);
    cameraNode->updateAbsolutePosition();
    cameraNode->render(); // the driver's view and projection

    // For the length of the preview the main light sits at the eye, so the side of the model that
    // is seen is the lit one. The book needs the light back in its own place, which the restore
    // object sees to.
    if (journalLight) {
        restore.light = journalLight;
        restore.lightPosition = journalLight->getAbsolutePosition();
        restore.lightMoved = true;
        moveLightTo(journalLight, eye);
    }

    restore.viewProj = shaderFrame().viewProj;
    restore.viewProjChanged = true;
    // The shaders take their matrix from here and not from the driver, so without this line the
    // model would be drawn with the matrix of the player's view. In this product the view is
    // applied first and the projection after it.
    shaderFrame().viewProj = driver->getTransform(video::ETS_PROJECTION) * driver->getTransform(video::ETS_VIEW);

    // The solid parts are drawn first so that transparent ones blend over them. The pass to
    // restore is taken from this first call; the second one would only return the solid pass set
    // here.
    restore.pass = setRenderPassOverride(scene::ESNRP_SOLID);
    restore.passChanged = true;
    renderPreviewNode();
    setRenderPassOverride(scene::ESNRP_TRANSPARENT);
    renderPreviewNode();
}

// Feeds into the signature what the drawn preview depends on, so that a new photograph is due when
// one of these values changes. Something new that alters the picture in renderPediaPreview or
// renderPreviewNode has to be added here too, or the page goes on showing the old one.
void JournalScreen::addPreviewState(PictureSignature& signature) const
{
    auto addMatrix = [&signature](const core::matrix4& matrix) {
        signature.addBytes(matrix.pointer(), 16 * sizeof(f32));
    };
    // While content loads no photograph is taken: the one taken last stays.
    WorkerPool* pool = WorkerPool::getInstance();
    signature.add(pool && pool->hasPendingJobs());
    auto* camera = dynamic_cast<CameraObject*>(previewCamera.get());
    scene::ICameraSceneNode* cameraNode = camera ? camera->getCameraNode() : nullptr;
    signature.add(cameraNode);
    if (cameraNode) {
        addMatrix(camera->getAbsoluteTransformation());
        signature.add(cameraNode->getFOV());
        signature.add(cameraNode->getNearValue());
        signature.add(cameraNode->getFarValue());
    }
    if (pediaBackgroundTarget)
        signature.add(pediaBackgroundTarget->getRelativePosition());
    signature.add(previewFlags);
    signature.add(selectedAreaIndex);
    // The index may be negative, or the lists still empty, so each list is checked against its own
    // size before it is read.
    if (selectedAreaIndex >= 0 && selectedAreaIndex < static_cast<int>(areaFirstColours.size()))
        signature.add(areaFirstColours[selectedAreaIndex]);
    if (selectedAreaIndex >= 0 && selectedAreaIndex < static_cast<int>(areaSecondColours.size()))
        signature.add(areaSecondColours[selectedAreaIndex]);
    if (selectedAreaIndex >= 0 && selectedAreaIndex < static_cast<int>(areaTextures.size())) {
        signature.add(areaTextures[selectedAreaIndex]);
        // The texture's address alone would not do: it can stay the same from request to finished
        // load, and the picture would not be renewed when the loading ends.
        signature.add(isTextureReady(areaTextures[selectedAreaIndex]));
    }

    CharacterObject* preview = getPreviewCharacter();
    scene::ISceneNode* meshNode = preview ? preview->getMeshNode() : nullptr;
    signature.add(meshNode);
    if (meshNode) {
        signature.add(meshNode->isVisible());
        addMatrix(meshNode->getAbsoluteTransformation());
        signature.add(preview->getAlphaOverride());
        signature.add(preview->getFrameBeforeAnimationStep());
        for (u32 i = 0; i < meshNode->getMaterialCount(); ++i) {
            const video::SMaterial& material = meshNode->getMaterial(i);
            signature.add(material.MaterialType);
            signature.add(material.DiffuseColor);
            for (u32 layer = 0; layer < video::MATERIAL_MAX_TEXTURES; ++layer) {
                signature.add(material.getTexture(layer));
                signature.add(isTextureReady(material.getTexture(layer)));
            }
        }
    }
    // The fades change radius, colour and attenuation over many ticks; with these values in the
    // signature the photograph follows them to the end.
    for (scene::ISceneNode* lightNode : journalLights) {
        signature.add(lightNode->getAbsolutePosition());
        if (auto* light = dynamic_cast<scene::ILightSceneNode*>(lightNode)) {
            const video::SLight& data = light->getLightData();
            signature.add(data.Type);
            signature.add(data.DiffuseColor);
            signature.add(data.AmbientColor);
            signature.add(data.SpecularColor);
            signature.add(data.Attenuation);
            signature.add(data.Direction);
            signature.add(data.Radius);
        }
    }
    if (LevelInfo* info = LevelInfo::getCurrent())
        signature.add(info->getEffectiveEnvironment());
}

// Draws the model for the render pass set by the caller; renderPediaPreview calls it once for the
// solid and once for the transparent pass. A model with a texture still loading is not drawn,
// which leaves just the background.
void JournalScreen::renderPreviewNode()
{
    CharacterObject* preview = getPreviewCharacter();
    scene::ISceneNode* meshNode = preview ? preview->getMeshNode() : nullptr;
    if (!meshNode || !meshNode->isVisible())
        return;
    const bool scanned = previewFlags & PreviewScanned;
    // One pending texture ends the search through the layers, but the outer loop runs on, because
    // the colours below must be set on every material.
    bool pending = false;
    for (u32 i = 0; i < meshNode->getMaterialCount(); ++i) {
        video::SMaterial& material = meshNode->getMaterial(i);
        // Layers above the engine's four live in the object's side record.
        for (u32 layer = 0; layer < PhysicsObject::MaterialLayerCount && !pending; ++layer) {
            video::ITexture* texture =
                layer < video::MATERIAL_MAX_TEXTURES ? material.getTexture(layer) : preview->getLayerTexture(i, layer);
            pending = !isTextureReady(texture);
        }
        // Black ambient and emissive colours keep an unscanned creature a flat silhouette whatever
        // light falls on it; a scanned one gets a grey glow of its own.
        material.AmbientColor = video::SColor(scanned ? 0xffffffff : 0xff000000);
        material.EmissiveColor = video::SColor(scanned ? 0xff808080 : 0xff000000);
    }
    preview->setHasTransparency(scanned);
    if (pending)
        return;
    // The model stands off the player's view, where its skeleton is never posed for the frame:
    // the shader's joint matrices are made here, before the first of the two passes.
    if (getRenderPassOverride() != scene::ESNRP_TRANSPARENT)
        preview->animateSkeleton(true);
    // The shaders find the drawn object (its joints, lights and look) through the drawn node.
    scene::ISceneNode* previous = getDrawnNode();
    // The former node is put back after drawing, so whatever is drawn next does not pick up the
    // preview's joints and lights.
    setDrawnNode(meshNode);
    meshNode->render();
    setDrawnNode(previous);
}

// ---- page geometry and visibility

void JournalScreen::mapPageRect(const core::recti& in, core::recti& out, const core::dimension2di& pageSize,
                                const core::dimension2di& windowSize, float scale) const
{
    // Maps a rectangle on the flat page to where the page appears on screen, given in page units.
    // With a page 1024 wide, a window 2048 wide and the page seen from 512 to 1536, x 256 lands on
    // screen at 768 and comes out as 384.
    const f32 W = static_cast<f32>(pageSize.Width), H = static_cast<f32>(pageSize.Height);
    const f32 SW = static_cast<f32>(windowSize.Width), SH = static_cast<f32>(windowSize.Height);
    // A size of zero would divide by zero, so the rectangle is handed back unchanged.
    if (W == 0.f || H == 0.f || SW == 0.f || SH == 0.f) {
        out = in;
        return;
    }
    const f32 L = static_cast<f32>(pageTopLeftOnScreen.X), T = static_cast<f32>(pageTopLeftOnScreen.Y);
    const f32 R = static_cast<f32>(pageBottomRightOnScreen.X), B = static_cast<f32>(pageBottomRightOnScreen.Y);
    auto mapX = [&](s32 x) { return static_cast<s32>((L + (R - L) * static_cast<f32>(x) / W) / SW * W); };
    auto mapY = [&](s32 y) { return static_cast<s32>((T + (B - T) * static_cast<f32>(y) / H) / SH * H); };
    out = core::recti(mapX(in.UpperLeftCorner.X), mapY(in.UpperLeftCorner.Y), mapX(in.LowerRightCorner.X),
                      mapY(in.LowerRightCorner.Y));
    if (scale != 1.f)
        out = scaleRectAboutCenter(out, scale, 1.f);
}

void JournalScreen::updatePreviewVisibility()
{
    CharacterObject* preview = getPreviewCharacter();
    if (!preview)
        return;
    // A pending Pedia tab counts as well as the current one, so the model is already there while
    // the page turns towards it and stays until the turn away is over.
    const bool visible =
        (previewFlags & PreviewShown) && (currentTab == JournalTab::Pedia || pendingTab == JournalTab::Pedia);
    if (preview->isVisible() != visible)
        preview->setVisible(visible);
}

// ---- per-tick input of the pages

void JournalScreen::updatePediaInput()
{
    CharacterObject* preview = getPreviewCharacter();
    SceneObject* pivot = previewPivot.get();
    // A silhouette can be neither turned nor heard: without the scanned mark the whole input step
    // is left out.
    if (!preview || !pivot || !pediaBackgroundTarget || !(previewFlags & PreviewScanned))
        return;
    InputActionMap* map = hudinternal::firstActionMap();
    if (AnimatorRoot* spin = findNodeAnimatorById(preview, kIdleRotationId)) {
        core::vector2df orbit;
        if (map)
            map->getOrbitInput(orbit, false);
        f32 ox = orbit.X, oy = orbit.Y;
        MouseDevice* mouse = hudinternal::firstMouse();
        ScreenManager* screens = ScreenManager::getInstance();
        if (mouse && screens) {
            // The place of the press decides, not the present cursor. A drag begun on the preview
            // goes on when the cursor leaves it, and one begun elsewhere does not turn the model
            // when it passes over.
            if (mouse->wasLeftButtonPressed())
                pressPosition = screens->getOffscreenCursor();
            const core::recti area = pediaBackgroundTarget->getAbsolutePosition();
            const bool inside = pressPosition.X >= area.UpperLeftCorner.X && pressPosition.X <= area.LowerRightCorner.X
                                && pressPosition.Y >= area.UpperLeftCorner.Y
                                && pressPosition.Y <= area.LowerRightCorner.Y;
            if (mouse->isLeftButtonDown() && inside) {
                // The axes cross over: moving sideways turns about the vertical axis, moving up or
                // down tilts. A sideways motion of 10 adds 5 and lowers previewRotation.Y by 5.
                oy += mouse->getMotionX() * 0.5f;
                ox += mouse->getMotionY() * 0.5f;
            }
        }
        if (ox * ox + oy * oy != 0.f) {
            // The first turn by hand stops the idle one, which stays off until applyPreviewModel
            // runs for the next model.
            spin->setEnabled(false);
            previewRotation.X -= ox;
            previewRotation.Y -= oy;
            pivot->setRotation(previewRotation);
            updateAbsolutePositionTree(pivot);
        }
    }
    if (map && map->wasActionPressed(kMenuToggleAction) && currentDefinition && currentDefinition->attributes) {
        const core::stringc cry = definitionText(currentDefinition->attributes, "CrySoundEvent");
        SoundManager* sounds = SoundManager::getInstance();
        // A creature whose definition names no cry stays silent.
        if (!cry.empty() && sounds) {
            const core::vector3df origin(0.f, 0.f, 0.f);
            sounds->playEvent(cry.c_str(), &origin);
        }
    }
}

void JournalScreen::updateInventoryInput()
{
    // The same action that plays the cry on the Pedia page asks here whether the current item
    // should be discarded.
    InputActionMap* map = hudinternal::firstActionMap();
    if (map && map->wasActionPressed(kMenuToggleAction))
        confirmDiscard(currentDefinition);
}

void JournalScreen::updateMapButtonColours()
{
    // The colour is set afresh from the state on each call, so a button that loses hover or focus
    // turns white again without an event of its own.
    for (GUIButton* button : mapAreaButtons) {
        if (!button)
            continue;
        const GUIButtonState state = button->getState();
        const bool lit = static_cast<s32>(state) == 1 || static_cast<s32>(state) == 2; // hovered, focused
        button->setColor(video::SColor(lit ? 0xFFFFFF00 : 0xFFFFFFFF));
    }
}
