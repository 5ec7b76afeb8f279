/*
 * Fills the shader constants for the node being drawn and sends them by name. OnSetConstants finds
 * the node's owner, then runs its steps in a fixed order over one shared record, m_constants,
 * where some steps leave values that later ones read or send. Matrices and light entries that
 * outlast a draw live in shaderFrame(); updateFrameMatrices refreshes the matrices from the
 * driver's current transforms. packSkinningWeights works on the mesh instead, storing joint
 * numbers and weights in its tangent vertices.
 */
#include "render/ObjectShaderCallback.h"

#include "core/util/DrawnTargets.h"
#include "render/EffectHandler.h"
#include "render/GlTextureUnit.h"
#include "render/LightSource.h"
#include "render/MaterialSide.h"
#include "render/RenderEnvironment.h"
#include "render/ShaderCatalogue.h"
#include "render/ShaderManager.h"
#include "render/ShaderOwner.h"

#include <ICameraSceneNode.h>
#include <IMaterialRendererServices.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace irr;

namespace {

// One light as the lights step reads it: the node (its position) and its record.
struct ChosenLight
{
    scene::ISceneNode* node = nullptr;
    // Null marks an empty entry, and fillEntry must not be given one.
    const video::SLight* data = nullptr;
};

// What the lights step works from: the chosen lights and the directional light.
struct LightList
{
    ChosenLight lights[ShaderFrame::LightEntries] = {};
    // Counts the places taken in lights. On the light manager's path that includes empty entries
    // and lights of other types, which the readers have to sort out.
    u32 count = 0;
    ChosenLight directional;
};

// A node of the light list with its record; an empty entry for nodes that keep none.
ChosenLight asLight(scene::ISceneNode* node)
{
    const video::SLight* data = lightRecordOf(node);
    return data ? ChosenLight{node, data} : ChosenLight{};
}

// Packs one light into 16 floats: colour in 0 to 3, position and type in 4 to 7, direction and the
// first attenuation term in 8 to 11, then cones, falloff and radius. The type is 1 for a point, -1
// for a spot and 0 otherwise. The record must not be null.
void fillEntry(LightEntry& entry, const ChosenLight& light)
{
    const video::SLight& data = *light.data;
    // The position is the node's absolute one; the position kept in the record is not read.
    const core::vector3df p = light.node->getAbsolutePosition();
    setVector(entry.v, data.DiffuseColor.r, data.DiffuseColor.g, data.DiffuseColor.b, data.DiffuseColor.a);
    setVector(entry.v + 4, p.X, p.Y, p.Z,
              data.Type == video::ELT_POINT  ? 1.0f
              : data.Type == video::ELT_SPOT ? -1.0f
                                             : 0.0f);
    setVector(entry.v + 8, data.Direction.X, data.Direction.Y, data.Direction.Z, data.Attenuation.X);
    // The cones are full angles in degrees, so they are halved before the cosine: an OuterCone of
    // 90 gives cos 45, about 0.707. For other types, places 12 and 13 keep what the entry held
    // before.
    if (data.Type == video::ELT_SPOT) {
        entry.v[12] = std::cos(data.InnerCone * core::DEGTORAD * 0.5f);
        entry.v[13] = std::cos(data.OuterCone * core::DEGTORAD * 0.5f);
    }
    entry.v[14] = data.Falloff;
    entry.v[15] = data.Radius * 1.5f;
}

float clamp01(float v) { return std::min(1.0f, std::max(0.0f, v)); }

scene::ISceneManager* sceneOf(const EffectHandler* effects) { return effects ? effects->getSceneManager() : nullptr; }

} // namespace

// Finds by trial which of two spellings of the array's name is accepted and remembers it in
// m_state, so later calls make one attempt. When both fail the state stays undecided and the next
// call tries both again.
bool ArrayUniformName::send(video::IMaterialRendererServices* services, const float* values, int count,
                            bool preferIndexed)
{
    if (m_state == Bare)
        return services->setVertexShaderConstant(m_bare, values, count);
    if (m_state == Indexed)
        return services->setVertexShaderConstant(m_indexed, values, count);
    const char* first = preferIndexed ? m_indexed : m_bare;
    const char* second = preferIndexed ? m_bare : m_indexed;
    if (services->setVertexShaderConstant(first, values, count)) {
        m_state = preferIndexed ? Indexed : Bare;
        return true;
    }
    if (services->setVertexShaderConstant(second, values, count)) {
        m_state = preferIndexed ? Bare : Indexed;
        return true;
    }
    return false;
}

// Either pointer may be null. The steps then use fixed values, such as shader model 3 without a
// shader manager and three lights per node without an effect handler.
ObjectShaderCallback::ObjectShaderCallback(const ShaderManager* shaders, const EffectHandler* effects)
    : m_shaders(shaders), m_effects(effects)
{
    if (shaders)
        m_driverType = shaders->getDriverType();
    for (LightEntry& entry : m_lightEntries)
        entry = LightEntry::empty();
}

// Decides only which spelling ArrayUniformName::send tries first; once a name has been accepted
// the answer has no effect.
bool ObjectShaderCallback::preferIndexed() const
{
    return m_shaders ? m_shaders->getMaterialUniformToggle() != 0 : true;
}

// Needs m_services, which OnSetConstants sets before the first step. A linked GLSL program has one
// set of uniforms for both stages, so the vertex call also reaches names that only the pixel stage
// reads.
bool ObjectShaderCallback::send(const char* name, const float* values, int count)
{
    return m_services->setVertexShaderConstant(name, values, count);
}

// GLSL samplers take their unit as an integer, so they cannot go through the float version.
bool ObjectShaderCallback::sendInt(const char* name, s32 value)
{
    return m_services->setPixelShaderConstant(name, &value, 1);
}

void ObjectShaderCallback::OnSetConstants(video::IMaterialRendererServices* services, s32 userData)
{
    // The material's user data is the set of ShaderFlag bits that selects the branches in the
    // steps below.
    const u32 flags = static_cast<u32>(userData);
    m_services = services;
    m_driver = services->getVideoDriver();
    const u32 stamp = shaderFrame().stamp;
    // True for the first draw this callback sees under a new stamp. m_stampSeen makes the very
    // first draw count as new even if its stamp equals the initial m_frameStamp.
    m_newFrame = !m_stampSeen || stamp != m_frameStamp;
    m_frameStamp = stamp;
    m_stampSeen = true;
    m_shaderModel = m_shaders ? m_shaders->getShaderModel() : 3;
    if (m_shaderModel < 2)
        return;
    // The order matters. sendViewData stores fogInfo[2] for sendFog, sendLights stores the shadow
    // switch in splitDistance[3] before sendMatrices sends it, and sendMatrices sets sunColor[3]
    // and the height range in textureTranslation before sendMaterial uses them.
    resolveOwner();
    sendViewData(flags);
    sendLights();
    if (flags & ShaderFlag::Skinning)
        sendJoints();
    if (flags & ShaderFlag::Instancing)
        sendInstances();
    sendMatrices(flags);
    sendMaterial(flags);
    sendColours(flags);
    sendHighlightAndSauce(flags);
    sendFog(flags);
    sendClipPlane();
    // The record is complete here; on OpenGL its named members carried it all.
}

// Sets at most one of the four role pointers, so a null m_ownerObject can also mean an owner of
// another role. m_ownerNode stays set without an owner, because the side lookup and the particle
// test need just the node.
void ObjectShaderCallback::resolveOwner()
{
    m_ownerNode = getDrawnNode();
    m_ownerObject = m_ownerGrass = m_ownerSky = m_ownerBillboard = nullptr;
    ShaderOwner* owner = findShaderOwner(m_ownerNode);
    if (!owner)
        return;
    switch (owner->shaderRole()) {
    case ShaderOwner::Role::Object: m_ownerObject = owner; break;
    case ShaderOwner::Role::Grass: m_ownerGrass = owner; break;
    case ShaderOwner::Role::Sky: m_ownerSky = owner; break;
    case ShaderOwner::Role::Billboard: m_ownerBillboard = owner; break;
    }
}

void ObjectShaderCallback::sendViewData(u32 flags)
{
    ShaderConstants& c = m_constants;
    // When shadows are off, the first two places keep their values from an earlier draw.
    if (m_shaderModel >= 3 && m_effects && m_effects->areShadowsActive()) {
        c.shadowMapInfo[0] = m_effects->getShadowViewValue();
        // The size of one shadow map texel in texture coordinates, 1/2048 for a size of 2048. The
        // lower bound of 1 avoids a division by zero.
        c.shadowMapInfo[1] = 1.0f / static_cast<float>(std::max(1u, m_effects->getShadowMapSize()));
    }
    c.shadowMapInfo[3] = m_effects && m_effects->isShadowMapWhole() ? 1.0f : 0.0f;
    // The stamp over 1000 is the default time, so 2500 gives 2.5. It has to be written before the
    // test below, which replaces it with windTime for wind and grass shaders in a loaded level.
    c.shadowMapInfo[2] = static_cast<float>(m_frameStamp) / 1000.0f;
    const RenderEnvironment& env = renderEnvironment();
    if ((flags & (ShaderFlag::Wind | ShaderFlag::Grass)) && env.levelLoaded)
        c.shadowMapInfo[2] = env.windTime;
    // Only stored here; sendFog sends it together with the fog distances.
    c.fogInfo[2] = m_effects ? m_effects->getPassValue() : 0.0f;
    // Stays at the origin when there is no effect handler or no active camera.
    core::vector3df eye;
    if (scene::ISceneManager* smgr = sceneOf(m_effects))
        if (scene::ICameraSceneNode* camera = smgr->getActiveCamera())
            eye = camera->getAbsolutePosition();
    setVector(c.playerPosition, eye.X, eye.Y, eye.Z, 1.0f);
    send("vfr.mShadowMapInfo", c.shadowMapInfo, 4);
    send("vfr.mPlayerPosition", c.playerPosition, 4);
}

namespace {

// The lights the drawn object takes: its own when it has its own lighting, else those the light
// manager chose for it. n: the shader array's entries for them; m: how many of the list count.
void gatherLights(const ShaderOwner* owner, const ShaderManager* shaders, const EffectHandler* effects, LightList& list,
                  u32& n, u32& m)
{
    // An owner with its own lighting may still return a null list, and then the light manager's
    // choice applies. A list that is present but empty gives the object no lights at all, not even
    // the directional one.
    const std::vector<scene::ISceneNode*>* own = owner && owner->hasOwnLighting() ? owner->ownLights() : nullptr;
    if (own) {
        for (scene::ISceneNode* node : *own) {
            const ChosenLight light = asLight(node);
            if (!light.data)
                continue;
            // The first directional light wins and further ones are dropped, as are other lights
            // once the list is full.
            if (light.data->Type == video::ELT_DIRECTIONAL) {
                if (!list.directional.data)
                    list.directional = light;
            } else if (list.count < ShaderFrame::LightEntries) {
                list.lights[list.count++] = light;
            }
        }
        // An owner's own lights are bound only by the size of the list; the limit per node and the
        // single light of shader level 2 do not apply to them.
        n = m = list.count;
        return;
    }
    if (effects) {
        // A negative firstLight counts as 0. A chosen node without a record still takes a place as
        // an empty entry, and the readers stop at the first such entry.
        const u32 first = static_cast<u32>(std::max(0, shaderFrame().firstLight));
        for (u32 i = first; i < effects->getSelectedCount() && list.count < ShaderFrame::LightEntries; ++i)
            list.lights[list.count++] = asLight(effects->getLight(i));
        list.directional = asLight(effects->getSunLight());
    }
    n = effects ? effects->getMaxLightsPerNode() : 3;
    if (shaders && shaders->getShaderLevel() == 2)
        n = 1;
    n = std::min<u32>(n, ShaderFrame::LightEntries);
    // With a limit of 3 and two chosen lights, n is 3 and m is 2: three entries are sent on OpenGL
    // and the third is empty.
    m = std::min(n, list.count);
}

} // namespace

// Gives the number of point and spot lights that sendLights would write for the node being drawn,
// without sending anything. Both rely on gatherLights, so a change to how sendLights picks its
// entries must be repeated here.
u32 ObjectShaderCallback::drawnLightCount(const ShaderManager* shaders, const EffectHandler* effects)
{
    ShaderOwner* owner = findShaderOwner(getDrawnNode());
    // sendLights passes only an owner in the object role, so other roles must be dropped here too,
    // or the two counts could differ.
    if (owner && owner->shaderRole() != ShaderOwner::Role::Object)
        owner = nullptr;
    LightList list;
    u32 n = 0, m = 0;
    gatherLights(owner, shaders, effects, list, n, m);
    // As the lights step writes them: the points and spots up to the first empty entry.
    u32 count = 0;
    // Other types are passed over without being counted: point, directional, spot with m and n at
    // 3 gives 2.
    for (u32 i = 0; i < m && count < n && list.lights[i].data; ++i) {
        const video::E_LIGHT_TYPE type = list.lights[i].data->Type;
        count += type == video::ELT_POINT || type == video::ELT_SPOT ? 1 : 0;
    }
    return count;
}

// Writes the gathered lights into the frame's shared entries, points before spots, keeps a copy in
// m_lightEntries and sends from that copy. It also sets the lighting and shadow switches that
// later steps send.
void ObjectShaderCallback::sendLights()
{
    ShaderConstants& c = m_constants;
    LightList list;
    u32 n = 0, m = 0;
    gatherLights(m_ownerObject, m_shaders, m_effects, list, n, m);

    LightEntry* entries = shaderFrame().lightEntries;
    // The entries outlast a draw. Without this, an object with one light would also send the
    // second and third lights of the object drawn before it.
    if (openGl())
        for (u32 i = 0; i < n; ++i)
            if (!entries[i].isEmpty())
                entries[i] = LightEntry::empty();

    if (list.directional.data) {
        const video::SLight& data = *list.directional.data;
        setVector(c.dirLightDirection, data.Direction.X, data.Direction.Y, data.Direction.Z, 0.0f);
        setVector(c.dirLightColor, data.DiffuseColor.r, data.DiffuseColor.g, data.DiffuseColor.b, 1.0f);
    } else {
        // Without a directional light the direction points straight down and the colour is 0
        // throughout; its fourth component is 1 only when there is such a light.
        setVector(c.dirLightDirection, 0, -1, 0, 0);
        setVector(c.dirLightColor, 0, 0, 0, 0);
    }

    u32 written = 0, points = 0, spots = 0;
    std::size_t stamp = 0;
    // Two passes group the types whatever order the list has. Spot, point, point is written as
    // point, point, spot, and lightPointIni becomes 0, 2, 2, 1: start and count of the points,
    // then start and count of the spots.
    for (int pass = 0; pass < 2; ++pass) {
        const video::E_LIGHT_TYPE wanted = pass == 0 ? video::ELT_POINT : video::ELT_SPOT;
        for (u32 i = 0; i < m && written < n; ++i) {
            const ChosenLight& light = list.lights[i];
            // An empty entry ends the list, so lights after it are not written.
            if (!light.data)
                break;
            if (light.data->Type != wanted)
                continue;
            fillEntry(entries[written++], light);
            // The sum of the node addresses stands for the set of lights and does not depend on
            // their order. It is compared with the previous call's sum below.
            stamp += reinterpret_cast<std::size_t>(light.node);
            ++(pass == 0 ? points : spots);
        }
    }
    setVector(c.lightPointIni, 0.0f, static_cast<float>(points), static_cast<float>(points), static_cast<float>(spots));
    m_previousLightSetStamp = m_lightSetStamp;
    m_lightSetStamp = stamp;
    std::memcpy(m_lightEntries, entries, sizeof(m_lightEntries));
    for (int i = 0; i < 3; ++i)
        std::memcpy(c.lights[i], m_lightEntries[i].v, sizeof(c.lights[i]));

    // Sent later by sendColours, which fills in only the first three components.
    c.cameraPosition[3] = m_material.Lighting ? 1.0f : 0.0f;
    bool shadowed = m_effects && m_effects->areShadowsActive();
    // An object answers for itself. For anything else, a material that passes the depth test
    // everywhere and writes no depth takes no shadow.
    if (m_ownerObject)
        shadowed = shadowed && m_ownerObject->receivesShadows();
    else if (m_material.ZBuffer == video::ECFN_ALWAYS && !m_material.ZWriteEnable)
        shadowed = false;
    c.splitDistance[3] = shadowed ? 1.0f : 0.0f;

    if (openGl()) {
        // GLSL uniforms keep their values between draws, so a set equal to the previous one is not
        // sent again within a frame. A new frame sends it regardless, as the lights may have moved
        // or changed.
        if (m_lightsEverSent && m_lightSetStamp == m_previousLightSetStamp && !m_newFrame)
            return;
        m_lightsEverSent = true;
        send("pobj.mDirLightDirection", c.dirLightDirection, 4);
        send("pobj.mDirLightColor", c.dirLightColor, 4);
        send("pobj.iLightPointIni", c.lightPointIni, 4);
        // Without lights the shader reads none (the no-lights build has no array at all).
        if (points + spots > 0)
            m_lightArray.send(m_services, m_lightEntries[0].v, static_cast<int>(n * 16), preferIndexed());
    } else {
        static const char* const names[] = {"pfr.lights[0]", "pfr.lights[1]", "pfr.lights[2]", "pfr.lights[3]",
                                            "pfr.lights[4]", "pfr.lights[5]", "pfr.lights[6]", "pfr.lights[7]"};
        for (u32 i = 0; i < m; ++i)
            send(names[i], m_lightEntries[i].v, 16);
        // Twelve floats are read starting at dirLightDirection, so the members that follow it in
        // ShaderConstants must keep their places.
        send("pobj.lightInfo", c.dirLightDirection, 12);
    }
}

// Copies the object's skinning matrices into m_joints and returns how many were taken. It returns
// 0 and leaves m_joints as it was when there is no object owner or no matrices.
u32 ObjectShaderCallback::takeJoints()
{
    u32 count = 0;
    const float* matrices = m_ownerObject ? m_ownerObject->skinningMatrices(count) : nullptr;
    if (!matrices || count == 0)
        return 0;
    // The shader's array holds 69 matrices; further joints are not drawn.
    count = std::min<u32>(count, ShaderConstants::MaxJointMatrices);
    // Each matrix takes 12 floats, so 20 joints copy 240.
    std::memcpy(m_joints, matrices, count * 12 * sizeof(float));
    return count;
}

void ObjectShaderCallback::sendJoints()
{
    if (!m_effects || !m_effects->isGpuSkinningEnabled() || m_shaderModel <= 2)
        return;
    // The full array is sent whatever the joint count; places past the count hold what an earlier
    // call left in m_joints.
    if (takeJoints() > 0)
        m_jointArray.send(m_services, m_joints, ShaderConstants::JointFloats, preferIndexed());
}

void ObjectShaderCallback::sendInstances()
{
    if (m_shaderModel < 3 || !m_effects || !m_effects->isHardwareInstancingEnabled() || !m_ownerObject
        || !m_ownerObject->hasInstances())
        return;
    // sendMatrices leaves vobj.mViewProj out for instanced shaders, so it is sent from here.
    copyMatrix(shaderFrame().viewProj, m_constants.viewProj);
    send("vobj.mViewProj", m_constants.viewProj, 16);
    std::memset(m_joints, 0, sizeof(m_joints));
    // Instances share the joint array and its limit of 69 matrices, so 100 instances are cut to
    // 69. The outer bound also holds if the owner returns a count above the limit it was given.
    const u32 count = std::min<u32>(m_ownerObject->writeInstanceMatrices(m_joints, ShaderConstants::MaxJointMatrices),
                                    ShaderConstants::MaxJointMatrices);
    if (count > 0)
        m_jointArray.send(m_services, m_joints, static_cast<int>(count * 12), preferIndexed());
}

void ObjectShaderCallback::sendMatrices(u32 flags)
{
    ShaderConstants& c = m_constants;
    const ShaderFrame& frame = shaderFrame();
    const RenderEnvironment& env = renderEnvironment();
    // Instanced draws use the identity as their world matrix instead of the driver's.
    const core::matrix4 world =
        (flags & ShaderFlag::Instancing) ? core::matrix4() : m_driver->getTransform(video::ETS_WORLD);
    // For these shaders the shadow matrices go without the world matrix multiplied in, so they
    // must be applied to positions already in world space.
    const bool ownWorld = flags & (ShaderFlag::Instancing | ShaderFlag::Wind | ShaderFlag::Grass);
    copyMatrix(frame.viewProj, c.viewProj);
    copyMatrix(world, c.world);
    copyMatrix(ownWorld ? frame.shadow[0] : frame.shadow[0] * world, c.shadowWorldViewProj);

    setColour(c.sunColor, env.levelLoaded ? env.sunColor : video::SColorf(0.75f, 0.75f, 0.75f, 1.0f));
    // Only the colour is replaced. The fourth component stays that of the first sun colour, and
    // sendMaterial scales the rim shading by it.
    if (m_ownerObject && m_ownerObject->hasOwnLighting())
        setVector(c.sunColor, env.sunColor2.r, env.sunColor2.g, env.sunColor2.b, c.sunColor[3]);
    if (m_effects && m_effects->areShadowsActive()) {
        const core::vector3df sun = m_effects->getShadowCameraPosition();
        setVector(c.sunPosition, sun.X, sun.Y, sun.Z, 0.0f);
    }

    bool reflectionCase = false;
    const u32 windGrassFrozen = ShaderFlag::Wind | ShaderFlag::Grass | ShaderFlag::Frozen;
    if ((flags & windGrassFrozen) && m_ownerObject) {
        const core::aabbox3df box = m_ownerObject->shaderBox();
        // The low end is never above 0. A box from 2 to 10 gives low 0 and a factor of 1/10; one
        // from -2 to 6 gives low -2 and 1/8. An empty range sends 0 instead of dividing by zero.
        const float low = box.MinEdge.Y > 0.0f ? 0.0f : box.MinEdge.Y;
        const float range = box.MaxEdge.Y - low;
        c.textureTranslation[2] = low;
        c.textureTranslation[3] = range > 0.0f ? 1.0f / range : 0.0f;
        if (flags & (ShaderFlag::Wind | ShaderFlag::Grass)) {
            float points[4][4];
            // The inner call is an argument, so it fills points before fillFlattenPoints reads
            // them. For wind and grass, reflectionView carries these points and not a view matrix.
            fillFlattenPoints(c.reflectionView, points, m_ownerObject->flattenPoints(points));
        } else {
            copyMatrix(m_driver->getTransform(video::ETS_VIEW), c.reflectionView);
        }
    } else if ((flags & windGrassFrozen) && m_ownerGrass) {
        // Grass sways from the ground (0) up to the average tuft height, sent as 1 / range
        // like every other height range; the patch being drawn names its flatteners.
        const float height = m_ownerGrass->grassHeight();
        c.textureTranslation[2] = 0.0f;
        c.textureTranslation[3] = height > 0.0f ? 1.0f / height : 0.0f;
        float points[4][4];
        fillFlattenPoints(c.reflectionView, points, m_ownerGrass->flattenPoints(points));
    } else if (flags & (ShaderFlag::Ocean | ShaderFlag::River)) {
        copyMatrix(frame.reflectionView * world, c.reflectionView);
    } else if ((flags & ShaderFlag::Reflection) && m_shaderModel >= 3 && m_ownerObject
               && m_ownerObject->reflectionMatrix()) {
        copyMatrix(m_driver->getTransform(video::ETS_PROJECTION) * *m_ownerObject->reflectionMatrix()
                       * m_driver->getTransform(video::ETS_WORLD),
                   c.reflectionView);
        // Reflection is not among the flags tested at the final send, so without this mark the
        // matrix would stay in the record.
        reflectionCase = true;
    }

    const int cascades = m_effects ? m_effects->getCascadeCount() : 1;
    if (m_shaderModel >= 3) {
        if (cascades > 1) {
            copyMatrix(ownWorld ? frame.shadow[1] : frame.shadow[1] * world, c.shadowWorldViewProj2);
            copyMatrix(ownWorld ? frame.shadow[2] : frame.shadow[2] * world, c.shadowWorldViewProj3);
        }
        const float s0 = m_effects ? m_effects->getSplitDistance(0) : 0.0f;
        const float s1 = m_effects ? m_effects->getSplitDistance(1) : 0.0f;
        const float s2 = m_effects ? m_effects->getSplitDistance(2) : 0.0f;
        // The first two distances are stretched by half and the third is not: 10, 20 and 40 are
        // sent as 15, 30 and 40.
        c.splitDistance[0] = s0 * 1.5f;
        c.splitDistance[1] = s1 * 1.5f;
        c.splitDistance[2] = s2;
        // Must follow the assignments above because it replaces two of them. A single cascade
        // sends -1 in the second place and a negative distance in the third: a shadow distance of
        // 100 gives -40.
        if (cascades == 1) {
            c.splitDistance[1] = -1.0f;
            c.splitDistance[2] = -0.4f * (m_effects ? m_effects->getShadowDistance() : 1.0f);
        }
    }

    send("vobj.mWorld", c.world, 16);
    if (!(flags & ShaderFlag::Instancing))
        send("vobj.mViewProj", c.viewProj, 16);
    if (m_shaderModel >= 3) {
        send("vobj.mShadowWorldViewProj", c.shadowWorldViewProj, 16);
        send("vobj.mShadowWorldViewProj2", c.shadowWorldViewProj2, 16);
        send("vobj.mShadowWorldViewProj3", c.shadowWorldViewProj3, 16);
        send("pfr.mSplitDistance", c.splitDistance, 4);
        send("pfr.mSunColor", c.sunColor, 4);
        send("vfr.mSunPosition", c.sunPosition, 4);
    }
    if (reflectionCase || (flags & (windGrassFrozen | ShaderFlag::Ocean | ShaderFlag::River | ShaderFlag::Fur)))
        send("vobj.mReflectionView", c.reflectionView, 16);
}

void ObjectShaderCallback::sendMaterial(u32 flags)
{
    ShaderConstants& c = m_constants;
    auto has = [this](int layer) { return m_material.getTexture(layer) ? 1.0f : 0.0f; };
    c.material[0] = has(0);
    // Carries two facts in one number: 1 for a texture in layer 1, and 10 added below for one in
    // layer 3 outside terrain. Both together give 11.
    c.material[1] = has(1);
    c.material[2] = has(2);
    // The engine leaves the last texture bound on a unit whose layer has none. The shader reads
    // layer 0 only where there is a texture, but a software rasteriser reads it for every pixel
    // all the same, filtered as that texture asks: an empty unit reads at no cost.
    if (!m_material.getTexture(0) && openGl())
        GlTextureUnit::bind(0, 0);
    // Relies on sendMatrices having set sunColor[3] for this draw.
    c.material[3] = m_ownerObject ? m_ownerObject->rimShading() * c.sunColor[3] : 0.0f;
    // Stock textures carry no flag byte: a texture in the fourth layer counts as flag 0.
    if (!(flags & ShaderFlag::Terrain) && m_material.getTexture(3))
        c.material[1] += 10.0f;
    // These shaders get 0 even when layer 2 holds a texture, so this has to come after the
    // presence test.
    if (flags & (ShaderFlag::Ocean | ShaderFlag::River | ShaderFlag::Frozen))
        c.material[2] = 0.0f;

    // Layers 4 to 15 and the exact texture transform, when the drawn material has them.
    const MaterialSideServices& sides = materialSideServices();
    MaterialSide side;
    const bool hasSide = sides.find && m_ownerNode && sides.find(m_ownerNode, m_material, side);
    float translation[2];
    if (hasSide) {
        // textureRotate holds the cosine, the sine and the two scales. An angle of 0 skips the
        // trigonometry and gives exactly 1 and 0.
        const float r = side.rotation;
        setVector(c.textureRotate, r == 0.0f ? 1.0f : std::cos(r), r == 0.0f ? 0.0f : std::sin(r), side.scale[0],
                  side.scale[1]);
        translation[0] = side.translation[0];
        translation[1] = side.translation[1];
    } else {
        materialTextureTransform(m_material, c.textureRotate, translation);
    }
    // OpenGL keeps a render target's rows bottom up; the stock fixed-function path flips them
    // when a mesh samples one, and so does this shader: v becomes 1 - v after the transform.
    const video::ITexture* first = m_material.getTexture(0);
    if (first && first->isRenderTarget() && openGl()) {
        // Without rotation, a scale of 2 and an offset of 0.25 take v = 0.5 to 1.25. With the
        // scale at -2 and the offset at 0.75 the result is -0.25, which is 1 - 1.25.
        c.textureRotate[3] = -c.textureRotate[3];
        translation[1] = 1.0f - translation[1];
        // A target drawn for a mesh (a journal page) is sampled through smaller levels, made
        // again the first time it is sampled after each drawing: far cheaper than filtering
        // the full picture down at every pixel, and as even.
        if (DrawnTargets::isDrawn(first))
            GlTextureUnit::sampleThroughLevels(0, DrawnTargets::takeStale(first));
    }
    c.textureTranslation[0] = translation[0];
    c.textureTranslation[1] = translation[1];
    // The silhouette shader gets the screen size and 5 where others get the offset and the low
    // height, so this must come after those values are written.
    if ((flags & ShaderFlag::Silhouette) && m_ownerNode) {
        const core::dimension2du screen = m_driver->getScreenSize();
        c.textureTranslation[0] = static_cast<float>(screen.Width);
        c.textureTranslation[1] = static_cast<float>(screen.Height);
        c.textureTranslation[2] = 5.0f;
    }

    // Has to come before the binds below. Later it would undo the reflection texture or the side
    // layers of this very draw, and bindSideUnits would not save what the pipeline had bound.
    if (openGl())
        restoreSideUnits();
    // The planar reflection sits above the engine's four units; the owner names its texture.
    if ((flags & ShaderFlag::Reflection) && openGl() && m_ownerObject)
        GlTextureUnit::bind(5, m_ownerObject->reflectionTextureName());
    if (hasSide && openGl())
        bindSideUnits(side);
    // Sampler units stay set in a GLSL program, so they are sent only on the first draw of a frame
    // that this callback sees.
    if (m_shaderModel >= 3 && openGl() && m_newFrame) {
        static const char* const always[] = {"diffuseSampler",  "NormalMapSampler", "SpecularMapSampler",
                                             "LightMapSampler", "ShadowMapSampler", "ReflectionMapSampler"};
        for (s32 unit = 0; unit < 6; ++unit)
            sendInt(always[unit], unit);
        static const char* const extra[] = {"Texture9Sampler",  "Texture10Sampler", "Texture11Sampler",
                                            "Texture12Sampler", "Texture13Sampler", "Texture14Sampler",
                                            "Texture15Sampler", "Texture16Sampler"};
        // The names count from 1 and the units from 0, and the table starts at number 9:
        // Texture9Sampler is extra[0] and reads unit 8.
        auto unit = [&](int number) { sendInt(extra[number - 9], number - 1); };
        if (flags & ShaderFlag::Terrain)
            for (int number = 9; number <= 16; ++number)
                unit(number);
        if (flags & ShaderFlag::Silhouette)
            unit(9);
        if (flags & ShaderFlag::Fur) {
            unit(9);
            unit(10);
        }
        if (flags & (ShaderFlag::Ocean | ShaderFlag::River | ShaderFlag::Frozen))
            for (int number : {9, 10, 11, 13, 16})
                unit(number);
    }
    // A failed send only means the program does not read the switches: shaders drop unused
    // uniforms, so it says nothing about how arrays are named.
    send("pobj.material", c.material, 4);
    // Places 2 and 3 come from sendMatrices, except for silhouettes; the vector is sent here, once
    // the offsets are known too.
    send("vobj.mTextureTranslation", c.textureTranslation, 4);
    send("vobj.mTextureRotate", c.textureRotate, 4);
}

namespace {
// The units that a drawn material's own layers took over, with the names bound there before.
unsigned g_sideUnitsTaken = 0;
// Indexed by unit number, so the first four places stay unused. A name counts only while its
// unit's bit is set in g_sideUnitsTaken. Both are shared between callbacks, so one can put back
// what another has replaced.
unsigned g_sideUnitsKept[MaterialSide::FirstLayer + MaterialSide::LayerCount] = {};
} // namespace

void ObjectShaderCallback::bindSideUnits(const MaterialSide& side)
{
    for (int i = 0; i < MaterialSide::LayerCount; ++i) {
        const unsigned name = side.layerNames[i];
        if (name == 0)
            continue;
        const int unit = MaterialSide::FirstLayer + i;
        // Saves the name only on the first take. A second bind before a restore would otherwise
        // record a side layer as the pipeline's texture. Layer index 2, for example, is unit 6 and
        // bit 64.
        if (!(g_sideUnitsTaken & (1u << unit))) {
            g_sideUnitsKept[unit] = GlTextureUnit::boundTexture(unit);
            g_sideUnitsTaken |= 1u << unit;
        }
        GlTextureUnit::bind(unit, name);
    }
}

// sendMaterial calls this on the following OpenGL draw, so side layers stay bound after the draw
// that used them.
void ObjectShaderCallback::restoreSideUnits()
{
    if (g_sideUnitsTaken == 0)
        return;
    // The pipeline keeps its own textures on some of these units (the shadow map on 4, say).
    for (int unit = MaterialSide::FirstLayer; unit < MaterialSide::FirstLayer + MaterialSide::LayerCount; ++unit)
        if (g_sideUnitsTaken & (1u << unit))
            GlTextureUnit::bind(unit, g_sideUnitsKept[unit]);
    // From here the saved names no longer count, and the next bindSideUnits saves afresh.
    g_sideUnitsTaken = 0;
}

// Sends ambient, camera, diffuse and specular values, and picks the alpha. For draws without an
// object owner it also sends the highlight colour or the split distances; an object's highlight is
// left to sendHighlightAndSauce.
void ObjectShaderCallback::sendColours(u32 flags)
{
    ShaderConstants& c = m_constants;
    const RenderEnvironment& env = renderEnvironment();
    const bool own = m_ownerObject && m_ownerObject->hasOwnLighting();
    const video::SColorf emissive(m_material.EmissiveColor);
    video::SColorf ambient = m_effects ? m_effects->getAmbient() : video::SColorf(0, 0, 0, 1);
    if (own)
        ambient = env.ambient2;
    // The emissive colour is added to the ambient and the sum is held within 0 to 1, so 0.8 and
    // 0.5 give 1.
    auto mix = [&](float* out, const video::SColorf& base) {
        setVector(out, clamp01(emissive.r + base.r), clamp01(emissive.g + base.g), clamp01(emissive.b + base.b), 1.0f);
    };
    mix(c.ambientLightColor, ambient);
    // A black further ambient, or no loaded level, makes the second colour a copy of the first.
    const video::SColorf& further = own ? env.furtherAmbient2 : env.furtherAmbient;
    if (env.levelLoaded && further.r + further.g + further.b > 0.0f)
        mix(c.ambientLightColor2, further);
    else
        std::memcpy(c.ambientLightColor2, c.ambientLightColor, sizeof(c.ambientLightColor2));

    core::vector3df eye;
    if (scene::ISceneManager* smgr = sceneOf(m_effects))
        if (scene::ICameraSceneNode* camera = smgr->getActiveCamera())
            eye = camera->getAbsolutePosition();
    // The fourth component is left alone: it holds the lighting switch from sendLights.
    c.cameraPosition[0] = eye.X;
    c.cameraPosition[1] = eye.Y;
    c.cameraPosition[2] = eye.Z;
    setColour(c.diffuseBaseColor, video::SColorf(m_material.DiffuseColor));

    // Later choices override earlier ones: the owner's alpha, then the diffuse alpha for effects
    // and for billboards with a transparency reference, then MaterialTypeParam2 for particle
    // systems. With none of these the draw is opaque.
    float alpha = 1.0f;
    if (m_ownerObject)
        alpha = m_ownerObject->effectiveAlpha();
    else if (m_ownerGrass)
        alpha = m_ownerGrass->effectiveAlpha();
    else if (m_ownerSky)
        alpha = m_ownerSky->effectiveAlpha();
    if (((flags & ShaderFlag::Billboard) && (flags & ShaderFlag::TransparencyRef)) || (flags & ShaderFlag::Effects))
        alpha = m_material.DiffuseColor.getAlpha() / 255.0f;
    if (m_ownerNode && m_ownerNode->getType() == scene::ESNT_PARTICLE_SYSTEM)
        alpha = m_material.MaterialTypeParam2;
    // A shininess of 0 also sends a specular strength of 0, whatever the specular colour is.
    const float shininess = m_material.Shininess;
    setVector(c.specular, shininess, shininess == 0.0f ? 0.0f : m_material.SpecularColor.getRed() / 255.0f, alpha,
              c.specular[3]);

    bool highlight = false;
    if ((flags & ShaderFlag::Effects) && !m_ownerObject) {
        highlight = true;
        setVector(c.highlightColor, 1, 1, 1, c.highlightColor[3]);
        if (m_ownerBillboard) {
            const video::SColor& a = m_material.AmbientColor;
            setVector(c.highlightColor, a.getRed() / 255.0f, a.getGreen() / 255.0f, a.getBlue() / 255.0f,
                      m_ownerBillboard->billboardEffect());
        }
        // Replaces the shadow switch that sendLights stored, with 0 for an opaque white emissive
        // colour and 1 otherwise. It is sent at once, since sendMatrices may already have sent the
        // old value.
        c.splitDistance[3] = m_material.EmissiveColor.color == 0xFFFFFFFFu ? 0.0f : 1.0f;
        send("pfr.mSplitDistance", c.splitDistance, 4);
    }
    send("pfr.mAmbientLightColor", c.ambientLightColor, 4);
    send("pfr.mAmbientLightColor2", c.ambientLightColor2, 4);
    send("pfr.mCameraPosition", c.cameraPosition, 4);
    send("pobj.mDiffuseBaseColor", c.diffuseBaseColor, 4);
    send("pobj.mSpecular", c.specular, 4);
    // The other branch also brings the split distances to shader model 2, where sendMatrices does
    // not send them.
    if (highlight)
        send("pobj.mHighlightColor", c.highlightColor, 4);
    else if (!m_ownerObject)
        send("pfr.mSplitDistance", c.splitDistance, 4);
}

// Terrain, fur and highlight share highlightColor, so with several flags set the last block to
// send wins. Draws without an object owner are left to sendColours.
void ObjectShaderCallback::sendHighlightAndSauce(u32 flags)
{
    if (!m_ownerObject)
        return;
    ShaderConstants& c = m_constants;
    // Clears the colour of an earlier draw back to white; the fourth component is kept.
    setVector(c.highlightColor, 1, 1, 1, c.highlightColor[3]);
    if (flags & ShaderFlag::Terrain) {
        const float distance = m_ownerObject->splatBaseDistanceScale();
        // A distance of 0 is sent as -1, so the shader does not receive 0.
        c.highlightColor[0] = distance == 0.0f ? -1.0f : distance;
        c.highlightColor[1] = m_ownerObject->splatBaseTextureScale();
        // Stock textures carry no layer value: a texture counts as layer 0.
        if (flags & ShaderFlag::TextureArray)
            c.highlightColor[2] = m_material.getTexture(0) ? 0.0f : 1.0f;
        send("pobj.mHighlightColor", c.highlightColor, 4);
    }
    if (flags & ShaderFlag::Sauce) {
        setColour(c.sauceColor, m_ownerObject->sauceColor());
        send("pobj.mSauceColor", c.sauceColor, 4);
    }
    if (flags & (ShaderFlag::Ocean | ShaderFlag::River)) {
        // Before a level is loaded, the colour already in the record is sent.
        if (renderEnvironment().levelLoaded)
            setColour(c.sauceColor, renderEnvironment().waterColor);
        send("pobj.mSauceColor", c.sauceColor, 4);
    }
    if (flags & ShaderFlag::Fur) {
        setColour(c.highlightColor, m_ownerObject->furMinimumColor());
        send("pobj.mHighlightColor", c.highlightColor, 4);
    }
    if (flags & ShaderFlag::Highlight) {
        const video::SColor h = m_ownerObject->highlightColor();
        // An alpha of 0 means no highlight, and whatever was sent before stays in force.
        if (h.getAlpha() != 0) {
            setColour(c.highlightColor, video::SColorf(h));
            send("pobj.mHighlightColor", c.highlightColor, 4);
        }
    }
}

// Fills the fog values in the record and sends them only when named is true. With a shader manager
// present, levels other than 3 leave the record untouched.
void ObjectShaderCallback::sendFog(u32 flags, bool named)
{
    if (m_shaders && m_shaders->getShaderLevel() != 3)
        return;
    ShaderConstants& c = m_constants;
    const RenderEnvironment& env = renderEnvironment();
    video::SColor colour;
    float start = 0, end = 0, density = 0, value = 1.0f;
    bool on = false;
    if (env.levelLoaded) {
        colour = env.fogColor.toSColor();
        start = env.fogStart;
        end = env.fogEnd;
        density = env.fogDensity;
        value = env.fogValue;
        // In a level, fog counts as off only when both distances are 0.
        on = start != 0.0f || end != 0.0f;
    } else {
        video::E_FOG_TYPE type;
        bool pixel = false, range = false;
        m_driver->getFog(colour, type, start, end, density, pixel, range);
        // Outside a level, the driver's range flag decides whether fog is on.
        on = range;
    }
    setVector(c.fogColor, colour.getRed() / 255.0f, colour.getGreen() / 255.0f, colour.getBlue() / 255.0f, value);
    // Fog that is off is moved a million units away, so the shader needs no separate switch.
    if (!on)
        start = end = 1000000.0f;
    // Maps a density of 0.001 to 0.005 onto 0.00025 to 0.003 and clamps beyond that: 0.003 gives a
    // factor of 0.5 and so 0.001625. The override name must not be null, as strstr reads it.
    if ((flags & ShaderFlag::Ocean) && m_ownerObject
        && std::strstr(m_ownerObject->materialOverrideName(), "Ocean") != nullptr)
        density = 0.003f - clamp01((density - 0.005f) / -0.004f) * 0.00275f;
    // The third place is skipped because sendViewData has stored the pass value there.
    c.fogInfo[0] = start;
    c.fogInfo[1] = end;
    c.fogInfo[3] = density;
    if (!named)
        return;
    send("pfr.mFogColor", c.fogColor, 4);
    send("pfr.mFogInfo", c.fogInfo, 4);
}

void ObjectShaderCallback::sendClipPlane()
{
    std::memcpy(m_constants.clipPlane, shaderFrame().clipPlane, sizeof(m_constants.clipPlane));
    if (openGl())
        send("mClipPlane", m_constants.clipPlane, 4);
}

void ObjectShaderCallback::updateFrameMatrices(video::IVideoDriver* driver, const EffectHandler* effects,
                                               int shaderModel, int shadowDistanceSetting)
{
    if (!driver)
        return;
    ShaderFrame& frame = shaderFrame();
    // Reads the transforms the driver holds now, so the camera must have set them before this
    // call.
    frame.viewProj = driver->getTransform(video::ETS_PROJECTION) * driver->getTransform(video::ETS_VIEW);
    if (!effects || shaderModel < 3)
        return;
    frame.shadow[0] = effects->getShadowMatrix(0);
    // With another setting the second and third matrices keep their old values. sendMatrices reads
    // them when the cascade count is above 1, so the setting and that count must agree.
    if (shadowDistanceSetting == 2) {
        frame.shadow[1] = effects->getShadowMatrix(1);
        frame.shadow[2] = effects->getShadowMatrix(2);
    }
}

// Prepares tangent vertices for skinning in the shader: the four colour bytes take up to four
// joint numbers and the binormal takes the first three weights. The vertices' own colours and
// binormals are lost. Returns false when the mesh is null or has no tangent buffer.
bool ObjectShaderCallback::packSkinningWeights(scene::ISkinnedMesh* mesh)
{
    if (!mesh)
        return false;
    bool tangents = false;
    core::array<scene::SSkinMeshBuffer*>& buffers = mesh->getMeshBuffers();
    for (u32 b = 0; b < buffers.size(); ++b) {
        if (buffers[b]->getVertexType() != video::EVT_TANGENTS)
            continue;
        tangents = true;
        // The binormal carries weights from here on.
        for (u32 i = 0; i < buffers[b]->Vertices_Tangents.size(); ++i) {
            // A zero byte marks a free slot in the search below, so old colours have to be cleared
            // first; this also lets the mesh be packed again.
            buffers[b]->Vertices_Tangents[i].Color.color = 0;
            buffers[b]->Vertices_Tangents[i].Binormal.set(0, 0, 0);
        }
    }
    if (!tangents)
        return false;
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = mesh->getAllJoints();
    // Joint numbers live in a byte, and the shader's array holds 69 matrices.
    const u32 jointCount = std::min<u32>(joints.size(), ShaderConstants::MaxJointMatrices);
    for (u32 j = 0; j < jointCount; ++j) {
        // Counted from 1 because 0 means a free slot: joint 0 is stored as 1, and joint 68, the
        // last one taken, as 69.
        const u32 number = j + 1;
        for (u32 w = 0; w < joints[j]->Weights.size(); ++w) {
            const scene::ISkinnedMesh::SWeight& weight = joints[j]->Weights[w];
            if (weight.buffer_id >= buffers.size() || buffers[weight.buffer_id]->getVertexType() != video::EVT_TANGENTS)
                continue;
            auto& vertices = buffers[weight.buffer_id]->Vertices_Tangents;
            if (weight.vertex_id >= vertices.size())
                continue;
            video::S3DVertexTangents& v = vertices[weight.vertex_id];
            // The colour is packed as 0xAARRGGBB, so in little-endian memory byte 2 is red, 1
            // green, 0 blue and 3 alpha.
            u8* bytes = reinterpret_cast<u8*>(&v.Color.color);
            // Slot order: red, green, blue, alpha; weights 1 to 3 in the binormal.
            static const int slotByte[4] = {2, 1, 0, 3};
            float* slotWeight[3] = {&v.Binormal.X, &v.Binormal.Y, &v.Binormal.Z};
            int slot = 0;
            while (slot < 4 && bytes[slotByte[slot]] != 0)
                ++slot;
            // A fifth or later influence has no slot, so its strength goes to the first weight and
            // the total is kept. Weights of 0.4, 0.3, 0.15, 0.1 and 0.05 are stored as 0.45, 0.3
            // and 0.15, which leaves 0.1 for the fourth joint.
            if (slot == 4) {
                *slotWeight[0] += weight.strength;
                continue;
            }
            bytes[slotByte[slot]] = static_cast<u8>(number);
            // The fourth slot keeps only its joint number, because the binormal has room for three
            // weights.
            if (slot < 3)
                *slotWeight[slot] = weight.strength;
        }
    }
    // Marks the vertices as changed, so that copies in hardware buffers are uploaded again.
    for (u32 b = 0; b < buffers.size(); ++b)
        buffers[b]->setDirty(scene::EBT_VERTEX);
    return true;
}
