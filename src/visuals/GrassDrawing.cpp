// Drawing the grass patches: distance fades, light selection per patch, the flattening
// spheres handed to the grass shader, and the colour splats that tint blades under a decal.

#include "visuals/GrassObject.h"

#include "core/RunState.h"
#include "core/log/Log.h"
#include "physics/GrassFlattenHooks.h"
#include "physics/PhysicsObject.h"
#include "render/EffectHandler.h"
#include "render/ShaderOwner.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "visuals/VisualsServices.h"

#include <CMeshBuffer.h>
#include <ICameraSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <memory>

using namespace irr;

// These hold the state of the one patch being drawn. drawPatches refills the flatteners and the
// fade before each draw call, so their values mean nothing outside that patch's turn. The array's
// four slots are the limit that collectPatchFlatteners checks before it adds an entry.
GrassFlattener GrassObject::sharedFlatteners[4];
u32 GrassObject::sharedFlattenerCount = 0;
f32 GrassObject::sharedFade = 1.0f;

// A function-local static is made on the first call, so other source files can ask for the list
// without depending on the order in which globals are constructed.
std::vector<GrassCharacter>& GrassObject::sharedCharacters()
{
    static std::vector<GrassCharacter> characters;
    return characters;
}

namespace {

// White with alpha 0 marks a blade that no decal tints. The same value doubles as the mask that
// strips the alpha byte from a splat colour in reapplyColourSplats.
constexpr u32 NoSplatColour = 0x00FFFFFF;
constexpr s32 UnflattenableId = 7007;

// The time stamp of the last gathering; every grass object and pass of a frame shares it.
bool g_gathered = false;
// The stamp alone cannot tell "not gathered yet" from a gathering at time 0, which is why
// g_gathered stands beside it.
u32 g_gatherStamp = 0;

// The foliage's "@#Base" expression, made when first asked for.
std::unique_ptr<ParticleObjectSelector> g_baseSelector;

// Base reach per quality step, before render multiplies it by the object's own draw distance
// factor. Quality 1 takes the default of 100; quality 3 with a factor of 0.5 gives 250.
f32 qualityDrawDistance(s32 quality)
{
    switch (quality) {
    case 2: return 200.0f;
    case 3: return 500.0f;
    case 4: return 1000.0f;
    default: return 100.0f;
    }
}

// Boxes that merely touch count as overlapping, since every comparison includes equality.
bool overlaps(const core::aabbox3df& a, const core::aabbox3df& b)
{
    return a.MinEdge.X <= b.MaxEdge.X && a.MaxEdge.X >= b.MinEdge.X && a.MinEdge.Y <= b.MaxEdge.Y
           && a.MaxEdge.Y >= b.MinEdge.Y && a.MinEdge.Z <= b.MaxEdge.Z && a.MaxEdge.Z >= b.MinEdge.Z;
}

// The loading callback is optional. Without one the scene counts as loaded, so grass still
// flattens.
bool sceneLoading()
{
    const auto& loading = sceneServices().isLevelLoading;
    return loading && loading();
}

// The decal's fade is read from the diffuse alpha of its first material. An object without
// materials counts as fully opaque, so its tint does not weaken.
u8 decalAlpha(SceneObject* decal)
{
    return decal->getMaterialCount() > 0 ? static_cast<u8>(decal->getMaterial(0).DiffuseColor.getAlpha()) : 255;
}

// The quads a patch holds: blades with their four vertices written.
struct PatchVertices
{
    video::S3DVertexTangents* vertices = nullptr;
    u32 quads = 0;
};

// The vertices live in the mesh buffer once the patch has one and in the patch's own array before
// that. The quad count is the smaller of what the vertices and the blade list allow, so callers
// may index both arrays with it: 43 vertices and 12 blades give 10 quads.
PatchVertices patchVertices(GrassPatch& patch)
{
    PatchVertices v;
    u32 count = 0;
    if (patch.buffer) {
        v.vertices = patch.buffer->Vertices.pointer();
        count = patch.buffer->Vertices.size();
    } else {
        v.vertices = patch.vertices.data();
        count = static_cast<u32>(patch.vertices.size());
    }
    v.quads = std::min<u32>(count / 4, static_cast<u32>(patch.blades.size()));
    return v;
}

// Only the vertex half of the buffer is marked, because a recolouring leaves the indices alone. A
// patch without a buffer needs no mark; its colours still sit in its own array.
void markColoursChanged(GrassPatch& patch)
{
    if (patch.buffer)
        patch.buffer->setDirty(scene::EBT_VERTEX);
}

// The characters that flatten grass, gathered once per time stamp by whoever asks first.
u32 gatherCharacters()
{
    // The list is refilled in place. If no gathering service is set it ends up empty, and that
    // empty result is kept for the rest of the time stamp too.
    std::vector<GrassCharacter>& characters = GrassObject::sharedCharacters();
    const u32 now = runState().getTimeMs();
    if (g_gathered && now == g_gatherStamp)
        return static_cast<u32>(characters.size());
    g_gathered = true;
    g_gatherStamp = now;
    characters.clear();
    if (const auto& gather = visualsServices().grassCharacters)
        gather(characters);
    return static_cast<u32>(characters.size());
}

// Removes the entries of a flattener match list that may not press grass down.
void filterFlattenerMatches(std::vector<SceneObject*>& matches)
{
    // The tag reference is static, so it is shared by all calls and not made again for each list.
    static TagRef spinTag;
    // Rejected entries become null and stay in the list, so readers must skip nulls. An entry that
    // is already null passes through, as the cast of a null pointer gives null.
    for (SceneObject*& entry : matches) {
        auto* object = dynamic_cast<PhysicsObject*>(entry);
        if (!object || object->getEffectiveAlpha() < 0.5f || object->hasTag(spinTag.get("SpinBB"))
            || object->getID() == UnflattenableId || !object->isActive())
            entry = nullptr;
    }
}

} // namespace

// ---- registration and drawing --------------------------------------------------------------

void GrassObject::OnRegisterSceneNode()
{
    // Until a build has finished the grid may be empty or about to be replaced, so the object does
    // not enter any pass.
    if (!IsVisible || !isBuilt())
        return;
    EffectHandler* effects = objectEffectHandler();
    if (effects)
        effects->addDepthNode(this, ShaderFlags);
    if (SceneManager)
        SceneManager->registerNodeForRendering(this, scene::ESNRP_SOLID);
    SceneObject::OnRegisterSceneNode();
    if (effects)
        effects->addShadowNode(this, ShaderFlags);
    // The shadow map pointer is looked up again at each registration and falls to null when
    // shadows are off or not valid, so a map from an earlier frame is not kept.
    m_shadowMap =
        effects && effects->areShadowsEnabled() && effects->areShadowsValid() ? effects->getShadowMap() : nullptr;
}

// Prepares what all patches share (transform, reach, camera, flatteners, order, material) and then
// lets drawPatches go through the sorted list. It runs once for each pass that draws the object.
void GrassObject::render()
{
    if (grassQuality == 0 || !isBuilt())
        return;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    // The depth and shadow passes lend the object their own material type for the draw.
    const video::E_MATERIAL_TYPE passType = m_material.MaterialType;
    // The object's own type is put back first and the pass's type is applied again just before
    // setMaterial, so an early change to the material below cannot leave the lent type in place.
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_materialType);
    driver->setTransform(video::ETS_WORLD, AbsoluteTransformation);

    // The reach is worked out anew on each draw, so a change of quality or factor takes effect
    // without a rebuild.
    m_currentDrawDistance = qualityDrawDistance(grassQuality) * m_drawDistanceFactor;
    if (scene::ICameraSceneNode* camera = SceneManager->getActiveCamera()) {
        m_cameraPosition = camera->getAbsolutePosition();
        // The height is dropped because the fade in drawPatches measures distance on the ground
        // plane: a camera high above a patch is as near as one standing in it.
        m_cameraPosition.Y = 0.0f;
        m_frustum = *camera->getViewFrustum();
    }

    if (m_flattenerExpression)
        m_flattenerExpression->collectMatches(nullptr, m_matches);
    else
        m_matches.clear();
    // This must follow collectMatches, since it nulls the unfit entries of the list just
    // collected. collectPatchFlatteners then skips those nulls for each patch.
    filterFlatteners(m_matches);
    m_characterCount = gatherFlatteners();

    m_sorted.clear();
    for (const auto& row : m_grid)
        for (GrassPatch* patch : row)
            if (patch && patch->vertexCount() > 0) {
                // Nearest first as the camera sees them: the centre in the world.
                core::vector3df centre = (patch->buffer ? patch->buffer->getBoundingBox() : patch->box).getCenter();
                AbsoluteTransformation.transformVect(centre);
                // The squared distance is enough for ordering and saves a square root per patch.
                m_sorted.emplace_back(patch, centre.getDistanceFromSQ(m_cameraPosition));
            }
    std::sort(m_sorted.begin(), m_sorted.end(), [](const auto& a, const auto& b) { return a.second < b.second; });

    EffectHandler* effects = objectEffectHandler();
    const bool colourPass = !effects || effects->getPassValue() == 0.0f;
    if (!colourPass)
        m_material.MaterialType = passType;
    driver->setMaterial(m_material);
    // The driver has been given the material by now, so the member returns to the grass type and
    // the pass's type does not leak into the next draw.
    m_material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(m_materialType);

    scene::ISceneNode* previousDrawn = getDrawnNode();
    drawPatches(m_matches);
    // drawPatches names this object as the drawn node for its draw calls. The node that was
    // current before is restored for whatever draws next.
    setDrawnNode(previousDrawn);
    m_material.ZWriteEnable = true;
}

core::aabbox3df GrassObject::patchWorldBox(const GrassPatch& patch) const
{
    core::aabbox3df box = patch.buffer ? patch.buffer->getBoundingBox() : patch.box;
    // All eight corners: a turned terrain keeps its patches inside their boxes.
    AbsoluteTransformation.transformBoxEx(box);
    return box;
}

// For each patch, nearest first, this updates the fade target, skips what is faded out or out of
// view, picks lights and flatteners, and draws. The shared fade and flatteners have to be set
// before drawMeshBuffer, because they describe the patch that call draws.
void GrassObject::drawPatches(const std::vector<SceneObject*>& matches)
{
    const VisualsServices& services = visualsServices();
    core::vector3df playerFoot;
    SceneObject* player = services.grassPlayer ? services.grassPlayer(playerFoot) : nullptr;
    EffectHandler* effects = objectEffectHandler();
    const bool offscreen = effects && effects->isRenderingOffscreen();
    // Only the colour pass lights the blades; the depth and shadow passes skip the choice.
    const bool colourPass = !effects || effects->getPassValue() == 0.0f;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    const bool hasCamera = SceneManager && SceneManager->getActiveCamera();
    // In an editor-like state or while a level loads, the flattener count stays 0 and the blades
    // stand upright.
    const bool flattening = runState().runtimeActive && !sceneLoading();
    // The frustum is reduced to its bounding box. The test against it is coarse: it may keep a
    // patch just outside the view, but it does not drop one that reaches into it.
    const core::aabbox3df view = m_frustum.getBoundingBox();

    for (const auto& [patch, key] : m_sorted) {
        (void)key;
        const core::aabbox3df worldBox = patchWorldBox(*patch);
        core::vector3df worldCentre =
            patch->buffer ? patch->buffer->getBoundingBox().getCenter() : patch->box.getCenter();
        AbsoluteTransformation.transformVect(worldCentre);
        const f32 halfDiagonal = (worldBox.MaxEdge - worldBox.MinEdge).getLength() * 0.5f;
        const f32 distance =
            core::vector2df(m_cameraPosition.X, m_cameraPosition.Z).getDistanceFrom({worldCentre.X, worldCentre.Z});

        // Offscreen views keep their own target and progress, so a second camera far from a patch
        // does not fade it out in the main view.
        f32& target = offscreen ? patch->offscreenTarget : patch->target;
        const f32 current = offscreen ? patch->offscreenCurrent : patch->current;
        // A hidden patch comes back a little nearer than it went, so that one standing at
        // the edge does not flicker.
        const f32 reach = target == 0.0f ? m_currentDrawDistance * 0.95f : m_currentDrawDistance;
        // Half the box's diagonal is added so that a patch counts by its edge and not its centre.
        // With a draw distance of 200 and a half diagonal of 40, a shown patch goes at 240 and a
        // hidden one returns below 230.
        target = reach + halfDiagonal > distance ? 1.0f : 0.0f;
        // This smooths the linear progress so that the fade starts and ends gently: 0.25 becomes
        // about 0.16, and 0.5 stays 0.5.
        const f32 fade = current * current * (3.0f - 2.0f * current);
        m_fade = fade;
        sharedFade = fade;
        // The skip comes after the target is written. A patch that is hidden or out of view must
        // still get a new target, or it could not fade back in.
        if (fade <= 0.0f || !overlaps(worldBox, view))
            continue;

        if (colourPass)
            selectPatchLights(worldBox, worldCentre);
        // The count is reset for each patch, even when nothing flattens, so that spheres of the
        // previous patch do not press this one.
        sharedFlattenerCount = 0;
        if (flattening)
            collectPatchFlatteners(worldBox, matches, player, playerFoot);
        if (driver && hasCamera && patch->buffer && patch->vertexCount() > 0) {
            setDrawnNode(this);
            driver->drawMeshBuffer(patch->buffer);
        }
    }
}

// Lets the effect handler choose lights for one patch by lending it the object's position and box.
// Everything changed here is put back before returning, so the caller sees the object where it
// was.
void GrassObject::selectPatchLights(const core::aabbox3df& worldBox, const core::vector3df& worldCentre)
{
    EffectHandler* effects = objectEffectHandler();
    if (!effects)
        return;
    // The light manager chooses by the node's box: for a moment the object stands at the
    // patch with the patch's size.
    const core::vector3df keptPosition = RelativeTranslation;
    const core::aabbox3df keptBox = m_box;
    const core::vector3df half = worldBox.getExtent() * 0.5f;
    // The box is centred on the origin because the object itself is moved to the patch's centre in
    // the next step.
    m_box = core::aabbox3df(-half, half);
    setWorldPosition(core::vector3df(worldCentre.X, 0.0f, worldCentre.Z));
    updateAbsolutePosition();
    effects->OnNodePreRender(this);
    setPosition(keptPosition);
    // The absolute transformation must be recomputed after the position is restored. The next
    // patch's world box is derived from it, and so is the centre used for its distance.
    updateAbsolutePosition();
    m_box = keptBox;
}

// Fills the shared slots for one patch: matched objects first, then characters, then the player.
// With four slots, the earlier groups win when a patch is crowded.
void GrassObject::collectPatchFlatteners(const core::aabbox3df& worldBox, const std::vector<SceneObject*>& matches,
                                         SceneObject* player, const core::vector3df& playerFoot)
{
    // The lambda does not check the bound; each caller tests for fewer than four entries first.
    auto add = [](const core::vector3df& p, f32 radius) {
        sharedFlatteners[sharedFlattenerCount++] = {p.X, p.Y, p.Z, radius};
    };
    for (SceneObject* object : matches) {
        if (sharedFlattenerCount >= 4)
            break;
        if (!object)
            continue;
        const core::matrix4& m = object->getAbsoluteTransformation();
        const core::aabbox3df& box = object->getBoundingBox();
        const core::vector3df extent = box.getExtent();
        core::vector3df up(0.0f, extent.Y * 0.5f, 0.0f);
        m.rotateVect(up);
        // The base is the object's position moved down by half its height along its own up axis,
        // so a tilted object presses where its foot is.
        const core::vector3df base = object->getAbsolutePosition() - up;
        core::vector3df across(extent.X, 0.0f, extent.Z);
        m.rotateVect(across);
        // The radius is half the horizontal length of the turned box diagonal. An upright box 3
        // wide and 4 deep gives sqrt(9 + 16) / 2 = 2.5.
        const f32 radius = std::sqrt(across.X * across.X + across.Z * across.Z) * 0.5f;
        if (worldBox.isPointInside(base) || overlaps(object->getTransformedBoundingBox(), worldBox))
            add(base, radius);
    }
    bool playerInside = false;
    for (const GrassCharacter& character : sharedCharacters()) {
        if (sharedFlattenerCount >= 4)
            break;
        if (!worldBox.isPointInside(character.position) && !overlaps(character.box, worldBox))
            continue;
        // The player presses last, after the other characters, when room is left.
        if (player && character.object == player)
            playerInside = true;
        else
            add(character.position, 0.0f);
    }
    if (playerInside && sharedFlattenerCount < 4)
        add(playerFoot, 0.0f);
}

// Copies the current patch's spheres as x, y, z, radius and returns how many rows were written.
// Rows beyond that count are left untouched, so the caller must heed the result.
int GrassObject::flattenPoints(float out[4][4]) const
{
    for (u32 i = 0; i < sharedFlattenerCount && i < 4; ++i) {
        out[i][0] = sharedFlatteners[i].x;
        out[i][1] = sharedFlatteners[i].y;
        out[i][2] = sharedFlatteners[i].z;
        out[i][3] = sharedFlatteners[i].radius;
    }
    return static_cast<int>(std::min<u32>(sharedFlattenerCount, 4));
}

void GrassObject::filterFlatteners(std::vector<SceneObject*>& matches) { filterFlattenerMatches(matches); }

u32 GrassObject::gatherFlatteners() { return gatherCharacters(); }

// ---- fades ----------------------------------------------------------------------------------

void GrassPatch::stepFades(GrassPatch& patch, f32 step)
{
    // Moves by at most one step and lands exactly on the target once it is within reach, so the
    // value does not swing around it. With a step of 0.064 a fade from 0 to 1 takes 16 calls.
    auto move = [step](f32 current, f32 target) {
        const f32 difference = target - current;
        current = std::fabs(difference) <= step ? target : current + (difference > 0.0f ? step : -step);
        return core::clamp(current, 0.0f, 1.0f);
    };
    patch.current = move(patch.current, patch.target);
    patch.offscreenCurrent = move(patch.offscreenCurrent, patch.offscreenTarget);
}

// ---- colour splats --------------------------------------------------------------------------

void GrassObject::addColourSplat(const core::vector3df& position, u32 colour, f32 radius, SceneObject* decal)
{
    // The decal pointer is the key that ties a splat entry, its handle and the patches' lists
    // together, so a splat without one is refused.
    if (!decal)
        return;
    if (!std::isfinite(position.X) || !std::isfinite(position.Y) || !std::isfinite(position.Z) || !std::isfinite(radius)
        || radius <= 0.0f) {
        logFormat("Warning: %s: colour splat at (%g, %g, %g) with radius %g ignored", getName(), position.X, position.Y,
                  position.Z, radius);
        return;
    }
    m_splats.push_back({decal, colour, position, radius});
    // The raw pointer is kept for comparison and the handle for reaching the object, so that a
    // decal that has gone can be noticed in liveDecal.
    m_splatDecals.emplace_back(decal, SceneObjectHandle(decal));
    for (const auto& row : m_grid)
        for (GrassPatch* patch : row) {
            if (!patch)
                continue;
            // The position is a world one: the patch's box is compared in the world too.
            core::aabbox3df reach = patchWorldBox(*patch);
            // The patch box is widened by four radii, so blades that stand a little outside the
            // box are still considered. The real test per blade, in applyColourSplat, uses the
            // plain radius.
            const core::vector3df grow(4.0f * radius, 4.0f * radius, 4.0f * radius);
            reach.MinEdge -= grow;
            reach.MaxEdge += grow;
            if (reach.isPointInside(position))
                patch->splats.push_back(decal);
        }
    reapplyColourSplats();
}

// Paints the splats of every patch in list order, so where two overlap the later one covers the
// earlier. It does not clear anything: after a removal the patches must be reset first.
void GrassObject::reapplyColourSplats()
{
    for (const auto& row : m_grid)
        for (GrassPatch* patch : row) {
            if (!patch)
                continue;
            for (SceneObject* decal : patch->splats) {
                const auto entry = std::find_if(m_splats.begin(), m_splats.end(),
                                                [decal](const GrassColourSplat& s) { return s.decal == decal; });
                if (entry == m_splats.end())
                    continue;
                SceneObject* live = liveDecal(decal);
                if (!live)
                    continue;
                // The colour's own alpha is replaced by the decal's current one. Colour 0x12336699
                // with a decal alpha of 128 gives 0x80336699.
                const u32 key = (entry->colour & NoSplatColour) | (static_cast<u32>(decalAlpha(live)) << 24);
                GrassPatch::applyColourSplat(*patch, key, AbsoluteTransformation, entry->position, entry->radius);
            }
        }
}

SceneObject* GrassObject::liveDecal(SceneObject* decal) const
{
    for (const auto& [added, handle] : m_splatDecals)
        if (added == decal)
            return handle.get();
    return decal;
}

// Drops the splats of decals that are gone or hidden and refreshes those that are fading.
// OnAnimate calls it each frame once the grass is built.
void GrassObject::maintainColourSplats()
{
    const std::size_t entries = m_splats.size();
    for (std::size_t i = 0; i < m_splats.size();) {
        // This pointer may no longer lead to an object. It serves as the key for searching the
        // lists, while the decal is read through the result of liveDecal.
        SceneObject* gone = m_splats[i].decal;
        SceneObject* decal = liveDecal(gone);
        if (!decal || !decal->isVisible()) {
            for (const auto& row : m_grid)
                for (GrassPatch* patch : row) {
                    if (!patch)
                        continue;
                    const auto at = std::find(patch->splats.begin(), patch->splats.end(), gone);
                    if (at != patch->splats.end())
                        patch->splats.erase(at);
                    // A reset whitens the whole patch, including blades tinted by other decals,
                    // which is why the remaining splats are painted again after the entry is
                    // erased.
                    GrassPatch::resetColours(*patch);
                }
            m_splats.erase(m_splats.begin() + static_cast<std::ptrdiff_t>(i));
            reapplyColourSplats();
            // The index stays put, because the erase has moved the next entry into this slot.
            continue;
        }
        // The tint follows the decal's fade.
        if (decalAlpha(decal) != 255)
            reapplyColourSplats();
        ++i;
    }
    // Handles of decals that no entry names any more go too (only after a removal: a steady
    // frame does not search).
    if (m_splats.size() == entries && m_splatDecals.size() <= entries)
        return;
    m_splatDecals.erase(std::remove_if(m_splatDecals.begin(), m_splatDecals.end(),
                                       [this](const auto& d) {
                                           return std::none_of(
                                               m_splats.begin(), m_splats.end(),
                                               [&d](const GrassColourSplat& s) { return s.decal == d.first; });
                                       }),
                        m_splatDecals.end());
}

// Tints every blade whose root lies within the radius. The whole quad takes one colour, so a blade
// is not split at the edge of the splat. A root exactly at the radius is left out.
void GrassPatch::applyColourSplat(GrassPatch& patch, u32 key, const core::matrix4& transform,
                                  const core::vector3df& position, f32 radius)
{
    const PatchVertices v = patchVertices(patch);
    const f32 radiusSq = radius * radius;
    bool changed = false;
    for (u32 q = 0; q < v.quads; ++q) {
        core::vector3df root = patch.blades[q].root;
        transform.transformVect(root);
        if (root.getDistanceFromSQ(position) >= radiusSq)
            continue;
        video::S3DVertexTangents* quad = v.vertices + q * 4;
        // Blades that already have the colour are passed over, so repeating the same splat does
        // not mark the buffer and cause another upload.
        if (quad[0].Color.color == key && quad[1].Color.color == key && quad[2].Color.color == key
            && quad[3].Color.color == key)
            continue;
        for (int k = 0; k < 4; ++k)
            quad[k].Color.color = key;
        changed = true;
    }
    if (changed)
        markColoursChanged(patch);
}

// Turns all blades back to the untinted value. As with the splats, an already clean patch is not
// marked as changed.
void GrassPatch::resetColours(GrassPatch& patch)
{
    const PatchVertices v = patchVertices(patch);
    bool changed = false;
    for (u32 q = 0; q < v.quads; ++q) {
        video::S3DVertexTangents* quad = v.vertices + q * 4;
        if (quad[0].Color.color == NoSplatColour && quad[1].Color.color == NoSplatColour
            && quad[2].Color.color == NoSplatColour && quad[3].Color.color == NoSplatColour)
            continue;
        for (int k = 0; k < 4; ++k)
            quad[k].Color.color = NoSplatColour;
        changed = true;
    }
    if (changed)
        markColoursChanged(patch);
}

// ---- the physics layer's grass foliage ------------------------------------------------------

void connectGrassFlattenHooks()
{
    GrassFlattenHooks& hooks = grassFlattenHooks();
    // Connecting again throws the old selector away, so the next request makes a new one from the
    // services then in place.
    g_baseSelector.reset();
    hooks.flatteningObjects = [](SceneObject* owner, std::vector<SceneObject*>& out) {
        // Cleared first, so that each early return below hands back an empty list and not the
        // caller's old entries.
        out.clear();
        // Made on first use: the services are filled after the types register.
        std::unique_ptr<ParticleObjectSelector>& bases = g_baseSelector;
        if (!bases) {
            const auto& make = visualsServices().makeObjectSelector;
            if (!make)
                return;
            bases = make();
            if (!bases)
                return;
            bases->setText("@#Base");
        }
        bases->collectMatches(owner, out);
        filterFlattenerMatches(out);
    };
    // The count triggers the gathering, while characterPosition reads the list as it stands. A
    // caller has to ask for the count first to see this frame's characters; an index past the end
    // yields the zero vector.
    hooks.characterCount = []() -> unsigned { return gatherCharacters(); };
    hooks.characterPosition = [](unsigned index) {
        const std::vector<GrassCharacter>& characters = GrassObject::sharedCharacters();
        return index < characters.size() ? characters[index].position : core::vector3df();
    };
}
