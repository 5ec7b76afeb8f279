/*
 * Builds the row of food creatures on the feeding screen and runs them: the arch they stand on,
 * their fly-in, focus and name label, dragging, and the flights into and out of the resident's
 * mouth. Each creature option gets a FoodItemRecord at the same index, and the focused and dragged
 * indexes refer to both lists, so the lists must stay parallel. buildFoodItems needs the options,
 * the holder node and the stage vectors ready beforehand. Pointer picking sets the focus,
 * updateDrag grabs the focused item, and a release clicks its option. startFeedItem then hands the
 * FeedItem to an animator that calls stepFeedItem until it ends.
 */
#include "menus/FeedingScreen.h"

#include "animators/AnimatorUtils.h"
#include "animators/MaterialAnimators.h"
#include "animators/ParentToObjectAnimator.h"
#include "animators/TimedAnimator.h"
#include "camera/CameraObject.h"
#include "characters/CharacterObject.h"
#include "content/scene/DefinitionCache.h"
#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "core/util/ScreenUtils.h"
#include "gameplay/BlorvinObject.h"
#include "gui/GUIMenuButton.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"
#include "input/devices/MouseDevice.h"
#include "input/devices/TouchDevice.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "menus/ChangeLimbsScreen.h"
#include "menus/FeedingAccess.h"
#include "menus/MenuScreens.h"
#include "scene/SceneSearch.h"
#include "sound/SoundManager.h"

#include <ICameraSceneNode.h>
#include <IGUIButton.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <plane3d.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>
#include <string>

using namespace irr;

namespace {

// Marks the colour fade on a model, so that a new fade can find and replace the one before it.
constexpr s32 kFoodFadeId = 9234433;
// The joint that flights aim at; stepFeedItem lifts the point slightly above it.
constexpr const char* kTongueJoint = "Blorvin_tongue_01_02SHJnt";
// How far the pointer may be from an item's projected centre, before scaleToScreen adapts it to
// the screen size. Picking and grabbing share it.
constexpr float kPickRadius = 100.0f;
// Upper limit of the throw speed a drag can build up, in stage lengths per second.
constexpr float kMaxDragSpeed = 20.0f;
// The dim pair goes on the items without focus and the focus pair on the focused one. Only their
// colour channels matter for the diffuse part, since setMaterialColours keeps the alpha already
// there.
const video::SColor kDimEmissive(0xFF000000);
const video::SColor kDimDiffuse(0xFFDCDCDC);
const video::SColor kFocusEmissive(0xFF282828);
const video::SColor kFocusDiffuse(0xFFFFFFFF);

// Gives null when the level manager, its cache, the path or the definition is missing, so callers
// need a single test. The attributes still belong to the definition: do not drop them.
io::IAttributes* definitionOf(const char* path)
{
    LevelManager* levels = feedingLevels();
    DefinitionCache* cache = levels ? levels->getDefinitionCache() : nullptr;
    Definition* definition = cache && path && *path ? cache->get(path) : nullptr;
    return definition ? definition->attributes : nullptr;
}

// An absent attribute reads as empty text, which callers treat as not set.
core::stringc definitionText(io::IAttributes* attributes, const char* name)
{
    return attributes && attributes->existsAttribute(name) ? attributes->getAttributeAsString(name) : core::stringc();
}

// A missing, non-finite or non-positive scale counts as 1.
float inventoryMeshScale(io::IAttributes* attributes)
{
    // The finite test matters beside the sign test, because positive infinity would pass the
    // latter and end up in the node's scale.
    const float scale = attributes && attributes->existsAttribute("InventoryMeshScale")
                            ? attributes->getAttributeAsFloat("InventoryMeshScale")
                            : 1.0f;
    return std::isfinite(scale) && scale > 0.0f ? scale : 1.0f;
}

// A path read from a definition, or empty when the content-path rule refuses it. Each refused
// (definition, attribute) is logged once per build, however many options share the creature.
core::stringc allowedPath(const core::stringc& path, const char* source, const char* attribute,
                          std::set<std::string>& refused)
{
    if (path.empty())
        return path;
    // The line break keeps the two parts apart: without it "ab" with "c" and "a" with "bc" would
    // make the same key.
    const std::string key = std::string(source) + '\n' + attribute;
    // Must come before the rule is asked, since asking it again would log the refusal again.
    if (refused.count(key))
        return {};
    if (!isAllowedContentPath(path.c_str(), source, attribute)) {
        refused.insert(key);
        return {};
    }
    return path;
}

scene::ISceneManager* sceneOf(scene::ISceneNode* node) { return node ? node->getSceneManager() : nullptr; }

// The node whose materials a food model draws with: its mesh node, or itself without one.
scene::ISceneNode* materialNode(CharacterObject* model)
{
    // Goes through the mesh node because that is where the visible materials sit; the caller gets
    // null only for a null model.
    if (!model)
        return nullptr;
    scene::ISceneNode* mesh = model->getMeshNode();
    return mesh ? mesh : model;
}

// Turns the model's forward (characters look along -Z) towards the point.
void faceTowardsPoint(SceneObject* model, const core::vector3df& point)
{
    if (!model)
        return;
    // Irrlicht keeps the absolute position cached, so a position set just before would otherwise
    // not count yet.
    model->updateAbsolutePosition();
    // The vector runs from the point to the model because the angle turns +Z along it, which
    // leaves -Z looking at the point. A model at (0, 0, 10) and a point at the origin give (0, 0,
    // 10), hence no rotation.
    const core::vector3df away = model->getAbsolutePosition() - point;
    // With the model on the point there is no direction to face, so the old rotation stays.
    if (away.getLengthSQ() <= 1e-12f)
        return;
    model->setWorldRotation(away.getHorizontalAngle());
}

// Where a point lands in the pixels of the target being drawn: the screen during the update,
// the render target inside a view's render. False without a camera or behind it.
bool projectPoint(scene::ISceneNode* node, const core::vector3df& point, core::position2di& out)
{
    scene::ISceneManager* smgr = sceneOf(node);
    scene::ISceneCollisionManager* collision = smgr ? smgr->getSceneCollisionManager() : nullptr;
    scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
    if (!collision || !camera)
        return false;
    out = collision->getScreenCoordinatesFrom3DPosition(point, camera);
    // Irrlicht reports a point behind the camera as -10000 on both axes, which must not be taken
    // for a pixel.
    return !(out.X == -10000 && out.Y == -10000);
}

// During the update: the projection in render-target pixels, as the pointer is read.
bool projectToRenderTarget(scene::ISceneNode* node, const core::vector3df& point, core::position2di& out)
{
    if (!projectPoint(node, point, out))
        return false;
    // The conversion puts the point in the same space as getPointerPosition, so that the two can
    // be compared by distance.
    out = screenToRenderTarget(out);
    return true;
}

// Aims at the middle of the mesh's box instead of the node's origin, which may lie at the edge of
// the visible body. The model must not be null.
core::vector3df pickPoint(CharacterObject* model)
{
    if (scene::ISceneNode* mesh = model->getMeshNode())
        return mesh->getTransformedBoundingBox().getCenter();
    return model->getAbsolutePosition();
}

float distance(const core::position2di& a, const core::position2di& b)
{
    const float dx = static_cast<float>(a.X - b.X);
    const float dy = static_cast<float>(a.Y - b.Y);
    return std::sqrt(dx * dx + dy * dy);
}

// The active flag is tested as well as the pointer, so callers may read the state and coordinates
// of whatever comes back.
TouchPoint* activeTouch()
{
    InputManager* input = InputManager::getInstance();
    TouchDevice* touch = input ? input->getTouch() : nullptr;
    TouchPoint* point = touch ? touch->getActiveTouch() : nullptr;
    return point && point->active ? point : nullptr;
}

// The screen a step belongs to, or null once it is gone or another screen took its place.
FeedingScreen* liveOwner(const GUIElementHandle<FeedingScreen>& owner)
{
    // The handle alone is not enough: a screen can still exist after a newer one has become the
    // instance, and steps must not act on the older one.
    FeedingScreen* screen = owner.get();
    return screen && screen == FeedingScreen::getInstance() ? screen : nullptr;
}

// A food item's intro: shares the record with the screen's list.
class FoodIntroAnimator : public TimedAnimator
{
public:
    // The shared record stays valid for the steps even if the screen drops its list while the
    // intro is running. The id of -1 means the intro is not found by the searches for flights or
    // fades.
    FoodIntroAnimator(scene::ISceneNode* model, float seconds, std::shared_ptr<FoodItemRecord> record,
                      FeedingScreen* owner)
        : TimedAnimator(model, seconds, -1), m_record(std::move(record)), m_owner(owner)
    {
        progressedWithSender.addHandler(this, &FoodIntroAnimator::onStep);
    }

private:
    void onStep(TimedAnimator* self, f32 progress)
    {
        // Without a live owner the step does nothing, and the model stays where the last step put
        // it.
        if (FeedingScreen* screen = liveOwner(m_owner))
            screen->stepFoodIntro(self, m_record.get(), progress);
    }

    std::shared_ptr<FoodItemRecord> m_record;
    GUIElementHandle<FeedingScreen> m_owner;
};

// A flight: owns its feed item, which goes at the end step or with the animator, whichever
// comes first, so the cry is stopped exactly once.
class FeedFlightAnimator : public TimedAnimator
{
public:
    // The duration is read from the item in the base initialiser, which runs before m_item takes
    // the pointer over. The item must therefore not be null here.
    FeedFlightAnimator(scene::ISceneNode* model, std::unique_ptr<FeedItem> item, FeedingScreen* owner)
        : TimedAnimator(model, item->duration, FeedingScreen::kFlightAnimatorId), m_item(std::move(item)),
          m_owner(owner)
    {
        progressedWithSender.addHandler(this, &FeedFlightAnimator::onStep);
    }

private:
    void onStep(TimedAnimator* self, f32 progress)
    {
        // Steps that arrive after the end step find no item and are ignored, so the finish cannot
        // run twice.
        if (!m_item)
            return;
        if (FeedingScreen* screen = liveOwner(m_owner))
            screen->stepFeedItem(progress, *m_item, self);
        // Releasing the item here happens even when the screen is gone, so the cry does not wait
        // for the animator's own destruction.
        if (progress >= 1.0f)
            m_item.reset();
    }

    // Sole owner of the item; stepFeedItem only borrows it for the length of a call.
    std::unique_ptr<FeedItem> m_item;
    GUIElementHandle<FeedingScreen> m_owner;
};

// A flight that is still attached but disabled does not count as running. Used to hide the label,
// to cancel flights and to report whether food is moving.
TimedAnimator* runningFlight(scene::ISceneNode* model)
{
    auto* timer = dynamic_cast<TimedAnimator*>(findNodeAnimatorById(model, FeedingScreen::kFlightAnimatorId));
    return timer && timer->isEnabled() ? timer : nullptr;
}

// Writes every material of the model, and accepts a null model because materialNode passes the
// null on.
void setMaterialColours(CharacterObject* model, video::SColor emissive, video::SColor diffuse)
{
    scene::ISceneNode* node = materialNode(model);
    if (!node)
        return;
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        video::SMaterial& material = node->getMaterial(i);
        material.EmissiveColor = emissive;
        // The alpha belongs to the fades.
        const u32 alpha = material.DiffuseColor.getAlpha();
        material.DiffuseColor = diffuse;
        material.DiffuseColor.setAlpha(alpha);
    }
}

} // namespace

// The static cast relies on buildFoodItems storing a CharacterObject in the handle; putting
// another node type there would break it. The result is null when the handle is empty.
CharacterObject* FoodItemRecord::getModel() const { return static_cast<CharacterObject*>(model.get()); }

// Covers the flights that end before their fade-out has stopped the cry. stepFeedItem clears the
// instance once it has stopped it, so the validity test prevents a second stop.
FeedItem::~FeedItem()
{
    if (!cryInstance.isValid())
        return;
    // With the sound manager already gone there is nothing left to stop the event through, so just
    // the handle is released.
    if (SoundManager* sound = SoundManager::getInstance())
        sound->stopAndReleaseEvent(cryInstance, true);
    else
        cryInstance.release();
}

// ---- the arch

core::vector3df FeedingScreen::foodSlotPosition(float index) const
{
    const int n = static_cast<int>(m_creatureOptions.size());
    // Radius of the arch. Counts mode uses a slightly wider one.
    float m = m_countsMode ? 16.5f : 15.0f; // in stage lengths, scaled at the end
    float spread = 0.0f;
    float angle = 90.0f;
    if (n >= 2) {
        // Few items huddle around the top and fifteen or more take the whole half circle. With 4
        // items t is about 0.267, so spread is 88 and the slots run from 44 to 136 degrees; with
        // 15 spread is 0 and they run from 0 to 180.
        const float t = std::clamp(static_cast<float>(n) / 15.0f, 0.0f, 1.0f);
        spread = (1.0f - t) * 120.0f;
        // At most 34 items share one row. With 40 items, index 34 starts a second row at the first
        // angle again, with a radius 2 stage lengths smaller. The enclosing test for two items
        // also keeps k - 1 from being zero.
        const int k = std::min(n, 34);
        // Truncation toward zero with the remainder taking the sign: the intro's negative
        // indexes fall before the start of the arch.
        const int i = static_cast<int>(index);
        // The last slot of a full row gets exactly 180 - spread, hence the division by k - 1. With
        // 4 items, index 1 gives 92 / 3, about 30.7 degrees, and index -3 gives -92.
        angle = static_cast<float>(i % k) / static_cast<float>(k - 1) * (180.0f - spread);
        m -= 2.0f * static_cast<float>(i / k);
    }
    // Half the spread is added at the start so that the row is centred on 90 degrees. A single
    // item keeps an angle of 90 and no spread, which puts it at the top.
    const float theta = (spread / 2.0f + angle) * core::DEGTORAD;
    const core::vector3df centre = m_targetPoint + m_archOffset;
    const core::vector3df up(0.0f, 1.0f, 0.0f);
    m *= m_stageScale;
    // The terms in m_right reduce to minus the cosine: 0 degrees lies a radius to the left of the
    // centre, 90 above it and 180 to the right. The whole arch is then lowered by 7.5 stage
    // lengths.
    return centre + (m_right * (1.0f - std::cos(theta)) + up * std::sin(theta)) * m - m_right * m
           - up * (7.5f * m_stageScale);
}

// ---- building

void FeedingScreen::buildFoodItems()
{
    // Without a holder in a scene no records are made at all; the other methods cope because
    // getFoodRecord returns null and their loops find an empty list.
    SceneObject* holder = m_foodHolder.get();
    scene::ISceneManager* smgr = sceneOf(holder);
    if (!holder || !smgr)
        return;
    SaveManager* saves = feedingSaves();
    const bool hasInventory = saves && saves->getCategory(SC_Inventory);
    const size_t n = m_creatureOptions.size();
    CameraObject* camera = getFeedingCamera();
    const core::vector3df cameraPosition = camera ? camera->getAbsolutePosition() : m_cameraPosition;
    // Items look a little below the camera. updateDrag uses the same offset, so an item does not
    // tilt when it is picked up.
    const core::vector3df facePoint = cameraPosition - core::vector3df(0.0f, 5.0f * m_stageScale, 0.0f);
    // Shared by all items of this build, so a creature that appears in several options logs each
    // refused attribute once.
    std::set<std::string> refused;

    for (size_t i = 0; i < n; ++i) {
        const core::vector3df rest = foodSlotPosition(static_cast<float>(i));
        auto* model = new CharacterObject(holder, smgr, -1);
        model->setName("FoodCharacter");
        auto* follow = new ParentToObjectAnimator(model);
        model->addAnimator(follow);
        // The node holds its own reference after addAnimator, so the one from new is given up
        // here.
        follow->drop();
        model->setMainPassHidden(true);
        model->setOwnLightingInSubtree(true);
        // At most four of the screen's light copies are attached, each to the slot of its own
        // index.
        for (size_t light = 0; light < m_lightCopies.size() && light < 4; ++light)
            model->setOwnLight(m_lightCopies[light].get(), static_cast<u32>(light));
        auto record = std::make_shared<FoodItemRecord>();
        // The record must exist before the definition is looked up, because the branch without a
        // definition pushes it too.
        record->model.set(model);
        record->index = static_cast<int>(i);
        record->restPosition = rest;
        model->drop(); // the holder keeps it

        GUIMenuButton* option = m_creatureOptions[i];
        // Without an inventory category the path stays empty, definitionOf returns null and the
        // item takes the hidden branch below.
        const std::string path = hasInventory && option ? option->getData() : std::string();
        io::IAttributes* definition = definitionOf(path.c_str());
        if (!definition) {
            // The list stays parallel to the options: this item stays out of sight, unplaced.
            model->setVisible(false);
            model->setPosition(core::vector3df(-10000.0f, -10000.0f, -10000.0f));
            m_foodRecords.push_back(std::move(record));
            continue;
        }
        const char* source = path.c_str();
        core::stringc mesh = definitionText(definition, "InventoryMeshPath");
        const char* meshAttribute = "InventoryMeshPath";
        core::stringc meshAnimation = definitionText(definition, "InventoryMeshAnim");
        const core::stringc captured = definitionText(definition, "InventoryCapturedMeshPath");
        // A captured mesh replaces the inventory mesh together with its animation, even if that
        // animation is empty. The attribute name changes with it so that a refusal is logged
        // against the right one.
        if (!captured.empty()) {
            mesh = captured;
            meshAttribute = "InventoryCapturedMeshPath";
            meshAnimation = definitionText(definition, "InventoryCapturedMeshAnim");
        }
        // A refused path comes back empty, so from here on a forbidden mesh is treated like one
        // that was not given.
        mesh = allowedPath(mesh, source, meshAttribute, refused);
        const core::stringc animationPath =
            allowedPath(definitionText(definition, "InventoryAnimPath"), source, "InventoryAnimPath", refused);
        core::stringc profile =
            allowedPath(definitionText(definition, "CharacterProfilePath"), source, "CharacterProfilePath", refused);
        const core::stringc textureOverride =
            allowedPath(definitionText(definition, "TextureOverride"), source, "TextureOverride", refused);

        model->setMeshFileName(mesh.c_str());
        if (!animationPath.empty())
            model->setUseAnimationFrom(animationPath.c_str());
        // A file named like the mesh with "ml" on its end takes precedence over the profile from
        // the definition. The empty test keeps a missing mesh from looking for a file called just
        // "ml".
        if (!mesh.empty() && fileExists(mesh + "ml"))
            profile = mesh + "ml";
        if (!profile.empty())
            model->setProfile(profile.c_str());
        // Falls back to "Idle" both when no animation is named and when the model does not accept
        // the one that is.
        if (meshAnimation.empty() || !model->setStateAnimation(kFoodStateKind, meshAnimation.c_str(), false))
            model->setStateAnimation(kFoodStateKind, "Idle", false);
        model->changeState(kFoodStateKind);
        // A rate of zero holds the item in a still pose of its animation.
        model->setAnimationRate(0.0f);
        model->updateBoundingBox();
        model->reloadMaterialTextures(textureOverride.c_str(), true);
        model->setIsDebugObject(true);
        model->setHasTransparency(true);
        model->setVisible(true);
        if (PropertyRef cast = model->getAttribute("CastShadow"))
            cast.set(false);
        // The item goes to its slot for a moment, because the rotation that faces the camera
        // depends on where it stands. The absolute position must be fresh before faceTowardsPoint
        // measures from it.
        model->setPosition(rest);
        model->updateAbsolutePosition();
        // startFeedItem repeats this formula when a creature comes back out of the mouth, so the
        // two must change together or the item returns at another size.
        const float scale = 0.5f * inventoryMeshScale(definition);
        model->setScale(core::vector3df(scale, scale, scale));
        faceTowardsPoint(model, facePoint);
        updateAbsolutePositionTree(model);
        // Read after the turn and before the item is moved away: this is the rotation that a
        // returning item gets back.
        record->restRotation = model->getRotation();
        // Parked far out of sight until the intro's first step places it, which for later items
        // comes after a delay.
        model->setPosition(core::vector3df(-10000.0f, -10000.0f, -10000.0f));
        model->updateAbsolutePosition();
        // Both colours are white, so the fade moves just the alpha, from clear to opaque over half
        // a second.
        fadeFoodColor(model, video::SColor(0x00FFFFFF), video::SColor(0xFFFFFFFF), 0.5f);
        const float k = m_stageScale;
        // A lone item comes from above and in front of its own slot; several items all start from
        // one point just below and behind the camera and fan out.
        record->startPosition = n == 1
                                    ? rest + core::vector3df(0.0f, 3.0f * k, 0.0f) - m_forward * (15.0f * k)
                                    : cameraPosition + core::vector3df(0.0f, -4.0f * k, 0.0f) - m_forward * (2.0f * k);

        // Items leave one after another, 0.02 seconds apart. Item 20 starts at 0.4 and arrives at
        // 1.3 seconds, and the screen's intro is stretched below to cover the latest arrival.
        const float delay = 0.02f * static_cast<float>(i);
        auto* intro = new FoodIntroAnimator(model, 0.9f, record, this);
        intro->setStartDelay(delay);
        intro->setRemoveWhenFinished(true);
        intro->setEnabled(true);
        model->addAnimator(intro);
        intro->drop();
        if (0.9f + delay > m_introDuration)
            setIntroDuration(0.9f + delay);
        m_foodRecords.push_back(std::move(record));
    }
}

// Blends three positions with one eased value: the shared start, a run along the arch and the
// item's own slot. At 0 the result is the start position and at 1 exactly the rest position.
void FeedingScreen::stepFoodIntro(TimedAnimator* intro, FoodItemRecord* record, float progress)
{
    (void)intro;
    CharacterObject* model = record ? record->getModel() : nullptr;
    if (!model)
        return;
    const float t = progress;
    // Ease in and out: a progress of 0.25 gives 0.125, 0.5 gives 0.5 and 0.75 gives 0.875.
    const float e = t < 0.5f ? 2.0f * t * t : 1.0f - (2.0f - 2.0f * t) * (2.0f - 2.0f * t) / 2.0f;
    const float i = static_cast<float>(record->index);
    // The run begins three slots before the arch and ends at the item's own index. For index 4 at
    // e = 0.5 this is 0.5, which foodSlotPosition truncates to slot 0; the two blends below smooth
    // over such jumps from slot to slot.
    const core::vector3df along = foodSlotPosition((i + 3.0f) * std::clamp(e, 0.0f, 1.0f) - 3.0f);
    const core::vector3df onArch = along + (record->restPosition - along) * e;
    const core::vector3df position = record->startPosition + (onArch - record->startPosition) * e;
    // Kept for the flights: a creature that stands ready again is placed here, so the last step's
    // value must be the final position.
    record->introPosition = position;
    model->setPosition(position);
    model->updateAbsolutePosition();
}

// Starts a fade on the model and replaces any fade in progress, since two of them would write
// different colours to the same materials in each frame.
void FeedingScreen::fadeFoodColor(SceneObject* model, video::SColor from, video::SColor to, float seconds)
{
    if (!model)
        return;
    if (AnimatorRoot* previous = findNodeAnimatorById(model, kFoodFadeId))
        model->removeAnimator(previous);
    auto* fade = new ColorAnimator();
    fade->setID(kFoodFadeId);
    // The start colour is given by the caller and not read from the model, so a fade that replaces
    // a half finished one begins again at from.
    fade->startFromOriginalColor = false;
    fade->originalColor = from;
    fade->targetColor = to;
    fade->timeToComplete = seconds;
    fade->loop = false;
    fade->pingPong = false;
    fade->disableWhenFinished = true;
    // Between two colours of one tint only the alpha moves, so the focus highlight keeps its tint.
    fade->alphaOnly =
        from.getRed() == to.getRed() && from.getGreen() == to.getGreen() && from.getBlue() == to.getBlue();
    fade->setEnabled(true);
    model->addAnimator(fade);
    fade->drop();
}

// Fades each item to clear within a quarter of a second. Hidden items are included, which does no
// harm.
void FeedingScreen::fadeOutFoodItems()
{
    for (const auto& record : m_foodRecords) {
        CharacterObject* model = record->getModel();
        if (!model)
            continue;
        fadeFoodColor(model, video::SColor(0xFFFFFFFF), video::SColor(0x00FFFFFF), 0.25f);
        scene::ISceneNode* node = materialNode(model);
        // An item that is nearly clear would still fill the depth buffer and cut holes into what
        // is drawn behind it.
        for (u32 m = 0; m < node->getMaterialCount(); ++m)
            node->getMaterial(m).ZWriteEnable = false;
    }
}

// ---- focus, pointer and label

void FeedingScreen::syncFocusFromMenu()
{
    // The sign is tested before the cast, because -1 as a size_t would become a huge index.
    FoodItemRecord* record = m_focusedFoodIndex >= 0 ? getFoodRecord(static_cast<size_t>(m_focusedFoodIndex)) : nullptr;
    CharacterObject* model = record ? record->getModel() : nullptr;
    // Acts just when the focused creature has been hidden, which is what stepFeedItem does once
    // the last one is eaten. While it is visible the focus stays as it is.
    if (!model || model->isVisible())
        return;
    GUIButton* option = static_cast<size_t>(m_focusedFoodIndex) < m_creatureOptions.size()
                            ? m_creatureOptions[static_cast<size_t>(m_focusedFoodIndex)]
                            : nullptr;
    // Eaten options are disabled: the focus passes over them to the next one still held.
    GUIButton* next = option ? option->findNeighbour(MenuLeft) : nullptr;
    // The left neighbour is preferred and the right one is a fallback for the start of the row.
    if (!next && option)
        next = option->findNeighbour(MenuRight);
    if (next) {
        setFocusedElement(next);
        // The index is set by hand here so that the label and highlight refreshed next already
        // belong to the new item.
        m_focusedFoodIndex = getOptionIndex(next);
        refreshNameLabel();
        return;
    }
    // No food is left to focus and the pause is forbidden, so the focus goes to a control for
    // leaving: the back prompt if there is one, otherwise the back button.
    if (isPauseForbidden()) {
        m_focusedFoodIndex = -1;
        if (GUIFreeTypeText* label = m_nameLabel.get())
            label->setText(L"");
        irr::gui::IGUIElement* back = getBackPrompt();
        if (!back)
            back = getBackButton();
        if (back)
            setFocusedElement(back);
    }
}

// Gives the pointer in render-target pixels. An active touch overrides the mouse and counts as
// movement even when the finger rests; with neither device the point starts from (0, 0). The moved
// argument may be null.
core::position2di FeedingScreen::getPointerPosition(bool* moved)
{
    core::position2di point;
    bool hasMoved = false;
    InputManager* input = InputManager::getInstance();
    if (MouseDevice* mouse = input ? input->getMouse() : nullptr) {
        point = mouse->getCursorPosition();
        hasMoved = mouse->getMotionSum() != 0.0f;
    }
    if (TouchPoint* touch = activeTouch()) {
        point = core::position2di(touch->currentX, touch->currentY);
        hasMoved = true;
    }
    if (moved)
        *moved = hasMoved;
    return screenToRenderTarget(point);
}

// Chooses the focused item from two sources. The option focused in the menu is the default, and an
// item near the pointer replaces it if the pointer moved, so a resting mouse does not undo a
// choice made with keys or a pad.
void FeedingScreen::pickFoodUnderPointer()
{
    bool moved = false;
    const core::position2di pointer = getPointerPosition(&moved);
    m_pointerMoved = moved;
    m_pointerNearFood = false;
    auto* focused = dynamic_cast<GUIButton*>(getFocusedElement());
    int candidate = focused ? getOptionIndex(focused) : -1;

    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    const TouchPoint* touch = activeTouch();
    const bool mouseUp = !mouse || !mouse->isLeftButtonDown();
    // Picking pauses while the mouse button is down, so that a dragged item keeps the focus when
    // it passes others. A touch may pick in state 2, the one updateDrag treats as a press, since a
    // finger has no hovering before that.
    if (mouseUp && (!touch || touch->state == 2)) {
        const float reach = static_cast<float>(scaleToScreen(static_cast<int>(kPickRadius)));
        // Starting at the reach makes one comparison do both jobs: items outside it never win, and
        // among the rest the closest does. On a tie the earlier record stays.
        float nearest = reach;
        int nearestIndex = -1;
        for (const auto& record : m_foodRecords) {
            CharacterObject* model = record->getModel();
            if (!model || !model->isVisible() || !model->getMeshNode())
                continue;
            core::position2di projected;
            if (!projectToRenderTarget(model, pickPoint(model), projected))
                continue;
            const float d = distance(projected, pointer);
            if (d < nearest) {
                nearest = d;
                nearestIndex = record->index;
            }
        }
        if (nearestIndex >= 0) {
            // Set for a resting pointer as well, unlike the candidate, which needs movement.
            m_pointerNearFood = true;
            if (moved)
                candidate = nearestIndex;
        }
    }
    if (isClosing())
        candidate = -1;
    // The label text and highlight are rebuilt on a change alone, not in every frame.
    if (candidate != m_focusedFoodIndex) {
        m_focusedFoodIndex = candidate;
        updateNameLabel();
    }
}

// Compares each record's index with the focus, so a focus of -1 dims all of them.
void FeedingScreen::highlightFocusedFood()
{
    for (const auto& record : m_foodRecords) {
        const bool focused = record->index == m_focusedFoodIndex;
        setMaterialColours(record->getModel(), focused ? kFocusEmissive : kDimEmissive,
                           focused ? kFocusDiffuse : kDimDiffuse);
    }
}

void FeedingScreen::updateNameLabel() { refreshNameLabel(); }

// Writes the focused creature's name into the label and repaints the highlight. Without a focused
// option the text becomes empty.
void FeedingScreen::refreshNameLabel()
{
    GUIFreeTypeText* label = m_nameLabel.get();
    const size_t index = static_cast<size_t>(m_focusedFoodIndex);
    GUIButton* option =
        m_focusedFoodIndex >= 0 && index < m_creatureOptions.size() ? m_creatureOptions[index] : nullptr;
    if (label) {
        if (!option) {
            label->setText(L"");
        } else {
            std::wstring text;
            const InputActionMap* map = feedingPlayerActions();
            // The confirm token is put in front unless keyboard and mouse are in use; a missing
            // action map counts as not using them.
            if (!map || !map->isUsingKeyboardMouse())
                text = L"$InputMenuConfirm ";
            const std::string& path = option->getData();
            if (io::IAttributes* definition = definitionOf(path.c_str()))
                if (definition->existsAttribute("FirstName"))
                    text += definition->getAttributeAsStringW("FirstName").c_str();
            // Counts mode adds the number held, for example " (3)". A negative count, or no save
            // manager, shows as 0.
            if (m_countsMode) {
                SaveManager* saves = feedingSaves();
                text += L" (";
                text += std::to_wstring(saves ? std::max(0, saves->getInventoryCount(path.c_str())) : 0);
                text += L")";
            }
            label->setText(text.c_str());
        }
    }
    // Runs even without a label, because the highlight depends on the focus and not on the text.
    highlightFocusedFood();
}

// May be called again: an existing label is kept, and nothing happens before the GUI environment
// is there.
void FeedingScreen::buildNameLabel()
{
    if (m_nameLabel.get() || !Environment)
        return;
    auto* label = new GUIFreeTypeText(L"", false, Environment, this, -1, core::recti(0, 0, scaled(100), scaled(500)));
    label->setColor(video::SColor(0xFFFFFFFF));
    label->setOutlineColour(video::SColor(0xFF2986BC));
    label->setOutlineThickness(scaled(2));
    label->setWordWrap(true);
    label->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_CENTER);
    irr::gui::IGUIFont* font = m_optionFont ? m_optionFont : getNamedFont("MenuSmall");
    if (font)
        label->setOverrideFont(font);
    m_nameLabel.reset(label);
    label->drop(); // the screen keeps it as a child
}

// Places the label and steers the resident's gaze while a view is being drawn, when the active
// camera is the one the projection needs. Nothing moves before the holder exists.
void FeedingScreen::updateFoodPerView()
{
    if (!m_foodHolder.get())
        return;
    BlorvinObject* resident = getResident();
    const size_t focusedIndex = static_cast<size_t>(m_focusedFoodIndex);
    FoodItemRecord* focused = m_focusedFoodIndex >= 0 ? getFoodRecord(focusedIndex) : nullptr;
    CharacterObject* focusedModel = focused ? focused->getModel() : nullptr;
    if (GUIFreeTypeText* label = m_nameLabel.get()) {
        core::position2di projected;
        // When a focused item cannot be projected, neither branch runs and the label keeps its
        // last place and visibility.
        if (focusedModel && projectPoint(focusedModel, focusedModel->getAbsolutePosition(), projected)) {
            // Inside a view's render the projection is in render-target pixels; the label lives
            // in screen ones.
            core::position2di point = renderTargetToScreen(projected);
            point.Y += scaleSizeToScreen(0, 40).Height;
            alignElementAtPoint(label, point, 2, 2, 0, 0);
            // The label stays away while its creature is in flight, during the quest lock and
            // while the limbs screen is open.
            label->setVisible(!runningFlight(focusedModel) && !m_questCompleteLock
                              && !ChangeLimbsScreen::getInstance());
        } else if (!focusedModel) {
            label->setVisible(false);
        }
    }
    if (isClosing())
        return;

    // The zero vector stands for no target. It is never passed on as a place to look at, except
    // through clearLook, which uses it to release the gaze.
    core::vector3df lookTarget;
    const core::vector3df facing = resident ? resident->getForwardDirection() : core::vector3df();
    const size_t n = m_foodRecords.size();
    if (isOpening() && n > 0) {
        const float progress = std::clamp(getIntroProgress(), 0.0f, 1.0f);
        // The gaze follows the opening along the row: with 8 items a progress of 0.5 picks item 4.
        // At 1.0 the product is 8, so the minimum keeps it on item 7.
        const size_t k = std::min(n - 1, static_cast<size_t>(static_cast<float>(n) * progress));
        if (CharacterObject* model = m_foodRecords[k]->getModel())
            lookTarget = model->getAbsolutePosition() + facing * 10.0f;
    }
    bool clearLook = false;
    if (focusedModel && focusedIndex < m_creatureOptions.size()) {
        if (isActiveScreen()) {
            // Matches the first 8 characters, the length of "Reaction", so every animation whose
            // name begins that way lets go of the gaze.
            const bool reacting = resident && std::strncmp(resident->getCurrentAnimationName(), "Reaction", 8) == 0;
            if (reacting) {
                lookTarget = core::vector3df();
                clearLook = true;
            } else {
                lookTarget = focusedModel->getAbsolutePosition() + facing * 10.0f;
            }
        }
        GUIMenuButton* option = m_creatureOptions[focusedIndex];
        // Brings the menu focus into line with the focused item. A drag is exempt, so the focus is
        // not forced while an item is held.
        if (option && getFocusedElement() != option && m_draggedFoodIndex < 0)
            setFocusedElement(option);
    }
    if (!resident || !isActiveScreen())
        return;
    if (clearLook)
        resident->setForcedLookPosition(core::vector3df());
    else if (!lookTarget.equals(core::vector3df()) && !resident->isDigesting() && resident->isFeedable())
        resident->setForcedLookPosition(lookTarget);
}

// ---- dragging

void FeedingScreen::updateDrag()
{
    InputManager* input = InputManager::getInstance();
    MouseDevice* mouse = input ? input->getMouse() : nullptr;
    bool released = mouse && mouse->wasLeftButtonReleased();
    bool held = mouse && mouse->isLeftButtonDown();
    bool up = !mouse || mouse->isLeftButtonUp();
    bool pressed = mouse && mouse->wasLeftButtonPressed();
    // An active touch adds to the mouse flags: state 2 counts as a press, 1 and 2 as holding and 3
    // as a release. Clearing up keeps an idle mouse button from ending a drag made by finger.
    if (const TouchPoint* touch = activeTouch()) {
        if (touch->state == 2)
            pressed = held = true;
        if (touch->state == 3) {
            released = true;
            up = false;
        }
        if (touch->state == 1 || touch->state == 2) {
            held = true;
            up = false;
        }
    }
    // A press that lands on one of these prompts belongs to the prompt, so it must not also grab
    // the food behind it.
    const GUIButton* prompts[] = {getBackPrompt(), getBackButton(), getTogglePromptButton()};
    for (const GUIButton* prompt : prompts)
        if (prompt && prompt->getState() == GUIButtonState::Selected)
            pressed = false;

    const core::position2di pointer = getPointerPosition(nullptr);
    FoodItemRecord* focused =
        m_focusedFoodIndex >= 0 ? getFoodRecord(static_cast<size_t>(m_focusedFoodIndex)) : nullptr;
    CharacterObject* focusedModel = focused ? focused->getModel() : nullptr;
    if (pressed && focusedModel) {
        core::position2di projected;
        const float reach = static_cast<float>(scaleToScreen(static_cast<int>(kPickRadius)));
        if (projectToRenderTarget(focusedModel, pickPoint(focusedModel), projected)
            && distance(projected, pointer) <= reach) {
            m_draggedFoodIndex = m_focusedFoodIndex;
            if (GUIFreeTypeText* label = m_nameLabel.get())
                label->setText(L"");
            BlorvinObject* resident = getResident();
            const core::vector3df focus = resident ? resident->getUpperFocusPosition() : m_targetPoint;
            // Flattening the view direction makes the drag plane upright, so the item moves
            // sideways and up or down but keeps its depth.
            core::vector3df towardsTarget = m_forward;
            towardsTarget.Y = 0.0f;
            // A view straight up or down leaves nothing after the flattening, and normalising that
            // would give no usable plane. The Z axis takes its place.
            if (towardsTarget.getLengthSQ() <= 1e-12f)
                towardsTarget.set(0.0f, 0.0f, 1.0f);
            towardsTarget.normalize();
            // Puts the plane 3 stage lengths before the resident's focus point, on the viewer's
            // side, so that the carried item does not sink into the body.
            const core::vector3df point = focus - towardsTarget * (3.0f * m_stageScale);
            m_dragPlaneNormal = towardsTarget;
            // A plane holds the points where normal · p + distance is 0, hence the minus sign: a
            // normal of (0, 0, 1) through z = 7 gives -7.
            m_dragPlaneDistance = -towardsTarget.dotProduct(point);
        }
    }

    FoodItemRecord* dragged =
        m_draggedFoodIndex >= 0 ? getFoodRecord(static_cast<size_t>(m_draggedFoodIndex)) : nullptr;
    CharacterObject* draggedModel = dragged ? dragged->getModel() : nullptr;
    if (held && draggedModel) {
        playOpenMouth();
        scene::ISceneManager* smgr = sceneOf(draggedModel);
        scene::ISceneCollisionManager* collision = smgr ? smgr->getSceneCollisionManager() : nullptr;
        scene::ICameraSceneNode* camera = smgr ? smgr->getActiveCamera() : nullptr;
        if (collision && camera) {
            // The collision manager expects screen pixels, so the pointer is converted back from
            // render-target ones.
            const core::line3df ray = collision->getRayFromScreenCoordinates(renderTargetToScreen(pointer), camera);
            const core::plane3df plane(m_dragPlaneNormal, m_dragPlaneDistance);
            core::vector3df hit;
            // Fails for a ray parallel to the plane; the item then stays where it was for this
            // frame.
            if (plane.getIntersectionWithLine(ray.start, ray.getVector(), hit)) {
                CameraObject* feedingCamera = getFeedingCamera();
                const core::vector3df cameraPosition =
                    feedingCamera ? feedingCamera->getAbsolutePosition() : m_cameraPosition;
                faceTowardsPoint(draggedModel, cameraPosition - core::vector3df(0.0f, 5.0f * m_stageScale, 0.0f));
                const float dt = runState().getDeltaTime();
                // A frame without time keeps the last velocity and avoids a division by zero.
                if (dt > 0.0f) {
                    // Must be computed before the item is moved, as it is the step from the old
                    // position to the new one. With a stage scale of 1, a step of 1 in 0.016
                    // seconds is 62.5 per second and is cut to 20. startFeedItem takes the result
                    // as the throw.
                    m_dragVelocity = (hit - draggedModel->getAbsolutePosition()) / dt;
                    if (m_dragVelocity.getLength() > kMaxDragSpeed * m_stageScale)
                        m_dragVelocity.setLength(kMaxDragSpeed * m_stageScale);
                }
                draggedModel->setWorldPosition(hit);
                updateAbsolutePositionTree(draggedModel);
            }
        }
    }
    if (released && m_draggedFoodIndex >= 0) {
        const size_t index = static_cast<size_t>(m_draggedFoodIndex);
        // Cleared before the click, so that code run by the click no longer sees a drag in
        // progress.
        m_draggedFoodIndex = -1;
        // Released anywhere: the choice decides whether it flies or goes back.
        if (index < m_creatureOptions.size())
            if (GUIMenuButton* option = m_creatureOptions[index])
                option->click();
    }
    // Ends a drag whose release was not seen, for instance when the button came up in a frame that
    // did not report it. No option is clicked then.
    if (up)
        m_draggedFoodIndex = -1;
}

// ---- the flight

void FeedingScreen::startFeedItem(std::unique_ptr<FeedItem> item)
{
    if (!item)
        return;
    SaveManager* saves = feedingSaves();
    const int held = saves ? std::max(0, saves->getInventoryCount(item->creature.c_str())) : 0;
    // An animated meal counts the creature in flight as gone: with 3 held, 2 remain. Otherwise the
    // number held is used as it is. stepFeedItem reads this to decide whether another one stands
    // ready.
    item->remainingCount = held - (item->animated && item->eating ? 1 : 0);

    if (GUIButton* option = item->option.get()) {
        const int index = getOptionIndex(option);
        FoodItemRecord* record = index >= 0 ? getFoodRecord(static_cast<size_t>(index)) : nullptr;
        if (CharacterObject* model = record ? record->getModel() : nullptr) {
            item->model.set(model);
            item->flightStart = model->getAbsolutePosition();
            item->restPosition = record->restPosition;
            item->introPosition = record->introPosition;
            item->restRotation = record->restRotation;
            // The speed from the last drag carries on into the flight, so a thrown item does not
            // stop dead on release.
            item->throwVelocity = m_dragVelocity;
            if (item->eating) {
                item->fullScale = model->getScale();
            } else {
                // A creature on its way out flies between its slot and the mouth, wherever the
                // model is now. Its size is worked out from the definition, because the meal
                // shrank the model and its present scale is of no use.
                item->flightStart = record->restPosition;
                const float scale = 0.5f * inventoryMeshScale(definitionOf(item->creature.c_str()));
                item->fullScale.set(scale, scale, scale);
                model->setVisible(true);
            }
        }
    }
    // Reset even if no model was found, so that the next meal started without a drag does not
    // inherit this throw.
    m_dragVelocity.set(0.0f, 0.0f, 0.0f);

    SceneObject* model = item->model.get();
    if (item->animated && item->duration > 0.0f && model) {
        // A flight still under way on this model ends first (as a cancel: its option stays as it is).
        if (TimedAnimator* previous = runningFlight(model))
            previous->cancel();
        // The item moves into the animator here and must not be touched afterwards in this method;
        // the return below keeps the last line from using it.
        auto* flight = new FeedFlightAnimator(model, std::move(item), this);
        flight->setRemoveWhenFinished(true);
        flight->setEnabled(true);
        model->addAnimator(flight);
        flight->drop();
        return;
    }
    // A single end step without an animator sets the final visibility and focus. The cry and the
    // mouth animations are skipped, since they depend on the first step or on the animator.
    stepFeedItem(1.0f, *item, nullptr);
}

// One step of a flight in either direction. The progress runs from 0 to 1; the first step prepares
// the model and sound, the steps between move and scale it, and the step at 1 settles the option,
// the visibility and the label. The animator is null for an immediate finish.
void FeedingScreen::stepFeedItem(float progress, FeedItem& item, TimedAnimator* animator)
{
    const float x = progress;
    auto* model = static_cast<CharacterObject*>(item.model.get());
    BlorvinObject* resident = getResident();
    SoundManager* sound = SoundManager::getInstance();
    // Position on the way from slot to mouth, where 1 is the mouth. A meal follows the progress
    // directly. The way back waits in the mouth until 0.4, is halfway at 0.7 and reaches the slot
    // at 1.
    const float b = item.eating ? x : 1.0f - std::clamp((x - 0.4f) / 0.6f, 0.0f, 1.0f);

    if (model) {
        if (!item.eating)
            model->setScale(item.fullScale * (std::clamp((x - 0.25f) / 0.45f, 0.0f, 1.0f) * 0.99f + 0.01f));
        else if (b > 0.75f)
            model->setScale(item.fullScale * ((1.0f - b) * 4.0f));
    }
    if (x == 0.0f && model) {
        if (item.eating) {
            // A repeated first step (a frame without time) must not start a second cry.
            if (!item.crySoundEvent.empty() && sound && !item.cryInstance.isValid()) {
                item.cryInstance = sound->createEventInstance(item.crySoundEvent.c_str());
                const core::vector3df where = model->getAbsolutePosition();
                sound->set3DAttributes(item.cryInstance, &where);
                sound->startEvent(item.cryInstance);
                sound->setEventTimelinePosition(item.cryInstance, 60);
            }
        } else {
            model->setVisible(true);
            model->setRotation(item.restRotation);
        }
    }
    if (item.eating)
        item.flightStart += item.throwVelocity * (runState().getDeltaTime() * (1.0f - std::clamp(x, 0.0f, 1.0f)));

    if (model) {
        // Read anew in each step, because the mouth moves with the resident's animation. Without a
        // resident the flight goes to the stage's target point.
        const core::vector3df mouth =
            resident ? resident->getJointPosition(kTongueJoint) + core::vector3df(0.0f, 0.6f * m_stageScale, 0.0f)
                     : m_targetPoint;
        const core::vector3df facing = resident ? resident->getForwardDirection() : core::vector3df();
        // Smooth start and stop: 0.25 of the way becomes about 0.16, and 0.5 stays 0.5.
        const float h = (3.0f - 2.0f * b) * b * b;
        const core::vector3df along = item.flightStart + (mouth - item.flightStart) * h;
        // Bends the path out in front of the resident, by 5 stage lengths at the middle and
        // nothing at both ends, so the start and the mouth are still met exactly.
        model->setWorldPosition(along + facing * (5.0f * m_stageScale * (1.0f - std::fabs(2.0f * b - 1.0f))));
        updateAbsolutePositionTree(model);
    }

    if (animator) {
        // The cues near the end go by seconds left and not by progress, so they keep their length
        // whatever the duration is.
        const float remaining = animator->getDuration() - animator->getElapsed();
        if (item.eating) {
            if (remaining <= 0.3f) {
                // firstTime lets the bite animation and its sound start once, although this branch
                // runs in each of the last steps.
                if (item.firstTime) {
                    item.firstTime = false;
                    if (resident) {
                        resident->setStateAnimation(kFeedingStateId, "EatZorbs", false);
                        resident->playDefinitionSound("SndFeedingScreen_Eating");
                    }
                }
                if (sound && item.cryInstance.isValid()) {
                    // The cry fades as the mouth closes: full volume at 0.3 seconds left, half at
                    // 0.2 and silent from 0.1 on.
                    sound->setEventVolume(item.cryInstance, 1.0f - std::clamp((remaining - 0.3f) / -0.2f, 0.0f, 1.0f));
                    if (remaining <= 0.0f) {
                        sound->stopAndReleaseEvent(item.cryInstance, true);
                        // An emptied instance tells the FeedItem destructor that there is nothing
                        // left to stop.
                        item.cryInstance = {};
                    }
                }
            } else {
                playOpenMouth();
            }
        } else if (remaining <= 0.35f) {
            if (item.firstTime) {
                item.firstTime = false;
                playIdleAnimation();
            }
        } else if (x == 0.0f && resident) {
            resident->setStateAnimation(kFeedingStateId, "OpenMouth", false);
            resident->playDefinitionSound("SndFeedingScreen_ThrowUp");
        }
    }

    if (x < 1.0f)
        return;
    GUIButton* option = item.option.get();
    // More of the kind are left in counts mode, so the model is reset for the next one instead of
    // being hidden.
    if (item.remainingCount > 0 && m_countsMode) {
        // The next creature of the kind stands ready in the same place.
        if (animator && !animator->isCancelled() && option)
            option->setEnabled(true);
        if (model) {
            model->setScale(item.fullScale);
            model->setWorldPosition(item.restPosition);
            model->setPosition(item.introPosition);
            updateAbsolutePositionTree(model);
        }
    } else {
        if (!option)
            return;
        // Eaten creatures vanish and returned ones stay. The hidden model is what
        // syncFocusFromMenu later recognises as a reason to move the focus on.
        if (model)
            model->setVisible(!item.eating);
        // The option of an eaten creature is not enabled again here, and the label is left alone.
        if (item.eating)
            return;
        option->setEnabled(true);
        setFocusedElement(option);
    }
    refreshNameLabel();
}

// Cancels the flights through their animators, so the items they own are released with them, and
// then stops the resident's own feeding animators.
void FeedingScreen::stopFoodAnimations()
{
    for (const auto& record : m_foodRecords)
        if (TimedAnimator* flight = runningFlight(record->getModel()))
            flight->cancel();
    if (BlorvinObject* resident = getResident())
        resident->cancelFeedingAnimators();
}

// Looks at flights alone; intros and colour fades do not count.
bool FeedingScreen::isFoodAnimating() const
{
    for (const auto& record : m_foodRecords)
        if (runningFlight(record->getModel()))
            return true;
    return false;
}

// Does nothing when the idle animation is already playing, as setting it again could restart it.
void FeedingScreen::playIdleAnimation()
{
    BlorvinObject* resident = getResident();
    if (!resident || m_idleAnimation == resident->getCurrentAnimationName())
        return;
    resident->setStateAnimation(kFeedingStateId, m_idleAnimation.c_str(), false);
}

// Called in each frame of a drag and of most of a meal, so it leaves an open mouth as it is.
// "EatZorbs" is on the list so that holding the next item does not cut off the bite.
void FeedingScreen::playOpenMouth()
{
    BlorvinObject* resident = getResident();
    if (!resident)
        return;
    const char* current = resident->getCurrentAnimationName();
    for (const char* mouthOpen : {"EatZorbs", "MouthOpen", "OpenMouth"})
        if (std::strcmp(current, mouthOpen) == 0)
            return;
    resident->setStateAnimation(kFeedingStateId, "OpenMouth", false);
}

// Returns an item to its slot in world space, after a drag for example. Scale, visibility and the
// menu option are not touched, and an index without a model is ignored.
void FeedingScreen::putFoodItemBack(int index)
{
    FoodItemRecord* record = index >= 0 ? getFoodRecord(static_cast<size_t>(index)) : nullptr;
    CharacterObject* model = record ? record->getModel() : nullptr;
    if (!model)
        return;
    model->setWorldPosition(record->restPosition);
    model->setWorldRotation(record->restRotation);
    updateAbsolutePositionTree(model);
}

// Null for an index beyond the list. The pointer is borrowed from the shared record, so do not
// keep it past a change of the list.
FoodItemRecord* FeedingScreen::getFoodRecord(size_t index) const
{
    return index < m_foodRecords.size() ? m_foodRecords[index].get() : nullptr;
}
