/*
 * Picks, for each lit node the scene manager draws, the lights that reach it, and passes render
 * pass events on to listeners. OnPreRender takes the frame's lights with their types and radii;
 * OnNodePreRender then works out the node's box and light lists in prepareNode, and chooseLights
 * fills the selection that getLight reads by index. What belongs to game objects, such as owners,
 * exclusions and priorities, is asked through the optional callbacks in m_queries. Lights and
 * registered objects are held by reference counts: a frame's lights until the next OnPreRender,
 * objects and the sun until clearLights.
 */
#include "render/LightManager.h"

#include "render/LightSource.h"

#include <ISceneManager.h>

#include <algorithm>

using namespace irr;
using scene::ISceneNode;

namespace {

bool isLitNodeType(ISceneNode* node)
{
    const int type = node->getType();
    switch (type) {
    case 2013: // physics objects
    case 2018: // billboards
    case 2034: // text objects
    case LightManager::GrassObjectType:
    case scene::ESNT_CUBE:
    case scene::ESNT_MESH:
    case scene::ESNT_ANIMATED_MESH:
    case scene::ESNT_PARTICLE_SYSTEM: return true;
    default: return false;
    }
}

// Nodes that keep no light record count as point lights of radius 0: always skipped.
u32 lightTypeOf(ISceneNode* light)
{
    const video::SLight* record = lightRecordOf(light);
    return record ? static_cast<u32>(record->Type) : 0;
}

float lightRadiusOf(ISceneNode* light)
{
    const video::SLight* record = lightRecordOf(light);
    return record ? record->Radius : 0.0f;
}

// Touching boxes count as overlapping.
bool overlaps(const core::aabbox3df& a, const core::aabbox3df& b)
{
    // The boxes overlap when their ranges meet on all three axes: 0 to 10 meets 10 to 20, but not
    // 11 to 20.
    return a.MinEdge.X <= b.MaxEdge.X && a.MaxEdge.X >= b.MinEdge.X && a.MinEdge.Y <= b.MaxEdge.Y
           && a.MaxEdge.Y >= b.MinEdge.Y && a.MinEdge.Z <= b.MaxEdge.Z && a.MaxEdge.Z >= b.MinEdge.Z;
}

} // namespace

namespace {
// The manager most recently constructed with a scene manager; installedOn does not find an earlier
// one.
LightManager* s_installed = nullptr;
} // namespace

LightManager::LightManager(scene::ISceneManager* smgr) : m_smgr(smgr)
{
    if (m_smgr) {
        m_smgr->setLightManager(this);
        s_installed = this;
    }
}

LightManager* LightManager::installedOn(const scene::ISceneManager* smgr)
{
    return smgr && s_installed && s_installed->m_smgr == smgr ? s_installed : nullptr;
}

// The scene manager has to be alive still, because it is called here.
LightManager::~LightManager()
{
    // The scene manager would otherwise call into a half-destroyed manager.
    if (m_smgr)
        m_smgr->setLightManager(nullptr);
    // A manager constructed later may have taken this place, and its entry must stay.
    if (s_installed == this)
        s_installed = nullptr;
    clearLights();
}

void LightManager::dropFrameLights()
{
    // A selection never outlives the lights it points at.
    m_selected.clear();
    // Gives back the one reference OnPreRender took for each entry.
    for (ISceneNode* light : m_frameLights)
        light->drop();
    // The three lists run in parallel, one index per light, so they are cleared together.
    m_frameLights.clear();
    m_frameLightTypes.clear();
    m_frameLightRadii.clear();
}

void LightManager::OnPreRender(core::array<ISceneNode*>& lightList)
{
    dropFrameLights();
    for (u32 i = 0; i < lightList.size(); ++i) {
        ISceneNode* light = lightList[i];
        if (!light)
            continue;
        // The reference keeps the light valid for the selection even if it is removed from the
        // scene during the frame.
        light->grab();
        m_frameLights.push_back(light);
        // Read once per frame, so that chooseLights need not look up the record again for every
        // node.
        m_frameLightTypes.push_back(lightTypeOf(light));
        m_frameLightRadii.push_back(lightRadiusOf(light));
        // The first directional light found stays the sun until clearLights; later ones do not
        // replace it.
        if (!m_sunLight && m_frameLightTypes.back() == DirectionalLight) {
            // Kept for the level; held so that a scene cleared without a level change
            // leaves no dangling sun.
            light->grab();
            m_sunLight = light;
        }
    }
}

void LightManager::OnPostRender()
{
    // The engine closes its last pass (transparent effects) with the frame's post-render
    // call alone: that pass ends here.
    if (!m_passEnded && m_renderPass == scene::ESNRP_TRANSPARENT_EFFECT) {
        m_passEnded = true;
        renderPassEnd.fire(static_cast<int>(m_renderPass));
    }
    // The objects stay registered after this; it is their lights that are cleared, and only after
    // the main pass.
    if (!isMainPass() || !m_queries.clearObjectLights)
        return;
    for (ISceneNode* object : m_objects)
        m_queries.clearObjectLights(object);
}

void LightManager::OnRenderPassPreRender(scene::E_SCENE_NODE_RENDER_PASS pass)
{
    m_renderPass = pass;
    m_passEnded = false;
    renderPassBegin.fire(static_cast<int>(pass));
}

void LightManager::OnRenderPassPostRender(scene::E_SCENE_NODE_RENDER_PASS pass)
{
    m_passEnded = true;
    renderPassEnd.fire(static_cast<int>(pass));
}

void LightManager::OnNodePreRender(ISceneNode* node)
{
    m_currentNode = node;
    // Other node types get no choice of their own: the selection of the last node handled stays as
    // it was.
    if (!node || !isLitNodeType(node))
        return;
    // Must come first: chooseLights tests against the box, lists and flags set here.
    prepareNode(node);
    chooseLights(node);
}

void LightManager::OnNodePostRender(ISceneNode*)
{
    // Empties the arrays but keeps their memory for the next node.
    m_included.set_used(0);
    m_excluded.set_used(0);
}

void LightManager::prepareNode(ISceneNode* node)
{
    m_hasExclusions = false;
    m_grassObject = node->getType() == GrassObjectType ? node : nullptr;
    m_included.set_used(0);
    m_excluded.set_used(0);
    // When the node has an owner, range and distance are measured from the owner's box, so nodes
    // sharing an owner are tested against the same box. Without one, the node's own box serves and
    // both light lists stay empty.
    ISceneNode* owner = m_queries.ownerOf ? m_queries.ownerOf(node) : nullptr;
    if (!owner) {
        m_nodeBox = node->getTransformedBoundingBox();
        m_nodeCentre = m_nodeBox.getCenter();
        return;
    }
    m_nodeBox = owner->getTransformedBoundingBox();
    m_nodeCentre = m_nodeBox.getCenter();
    if (m_queries.objectLights) {
        m_queries.objectLights(owner, m_included, m_excluded);
        m_hasExclusions = !m_excluded.empty();
    }
}

bool LightManager::hasLitMaterial(ISceneNode* node)
{
    for (u32 i = 0; i < node->getMaterialCount(); ++i)
        if (node->getMaterial(i).Lighting)
            return true;
    return false;
}

void LightManager::chooseLights(ISceneNode* node)
{
    // With a limit of 8, 5 frame lights and 2 included ones make 7, and all are taken unsorted at
    // distance 0. Directional lights count towards the total although they are left out below.
    // Exclusions and grass need the test in accepts, so they rule this path out.
    if (m_included.size() + m_frameLights.size() <= m_maxLights && !m_hasExclusions && !m_grassObject) {
        // Few enough to take them all: no range test is needed.
        m_selected.clear();
        for (std::size_t i = 0; i < m_frameLights.size(); ++i)
            if (m_frameLightTypes[i] != DirectionalLight)
                m_selected.push_back({m_frameLights[i], 0.0f});
        for (u32 i = 0; i < m_included.size(); ++i)
            if (lightTypeOf(m_included[i]) != DirectionalLight)
                m_selected.push_back({m_included[i], 0.0f});
        return;
    }
    // Unlit materials make no use of lights, so the tests are spared. The selection is not cleared
    // on this path.
    if (!hasLitMaterial(node))
        return;
    m_selected.clear();
    auto consider = [this](ISceneNode* light, u32 type, float radius) {
        if (type == DirectionalLight || radius == 0.0f)
            return;
        float distanceSq = 0.0f;
        if (accepts(light, distanceSq))
            m_selected.push_back({light, distanceSq});
    };
    for (std::size_t i = 0; i < m_frameLights.size(); ++i)
        consider(m_frameLights[i], m_frameLightTypes[i], m_frameLightRadii[i]);
    for (u32 i = 0; i < m_included.size(); ++i)
        consider(m_included[i], lightTypeOf(m_included[i]), lightRadiusOf(m_included[i]));
    // Sorting matters only when some lights will not fit. The list is not cut: with a limit of 8
    // and 12 accepted lights, indexes 0 to 7 hold the nearest, and 8 to 11 can still be read.
    if (m_selected.size() > m_maxLights)
        std::sort(m_selected.begin(), m_selected.end(),
                  [](const Selected& a, const Selected& b) { return a.distanceSq < b.distanceSq; });
}

bool LightManager::accepts(ISceneNode* light, float& distanceSq) const
{
    // linear_search gives -1 when the light is not in the list.
    if (m_hasExclusions && m_excluded.linear_search(light) >= 0)
        return false;
    if (m_grassObject && m_queries.excludes && m_queries.excludes(light, m_grassObject))
        return false;
    const bool priority = m_queries.isHighPriority && m_queries.isHighPriority(light);
    // A priority light counts as distance 0 and so sorts ahead of those farther away, but it must
    // still reach the node's box. Squared distances keep the same order without a square root.
    distanceSq = priority ? 0.0f : light->getAbsolutePosition().getDistanceFromSQ(m_nodeCentre);
    core::aabbox3df reach;
    return lightBoxOf(light, reach) && overlaps(reach, m_nodeBox);
}

ISceneNode* LightManager::getLight(u32 index) const
{
    // An index past the selection gives null. The pointer is lent without a reference of its own.
    return index < m_selected.size() ? m_selected[index].light : nullptr;
}

void LightManager::clearLights()
{
    dropFrameLights();
    for (ISceneNode* object : m_objects)
        object->drop();
    m_objects.clear();
    m_objectSet.clear();
    m_included.clear();
    m_excluded.clear();
    m_selected.clear();
    m_currentNode = nullptr;
    // Releases the sun's separate reference; with the pointer null, OnPreRender can pick a new
    // sun.
    if (m_sunLight)
        m_sunLight->drop();
    m_sunLight = nullptr;
    m_grassObject = nullptr;
}

void LightManager::registerObject(ISceneNode* object)
{
    // Every light registers its objects every frame: the test must not grow with the list.
    if (!object || m_objectSet.count(object) != 0)
        return;
    // The set answers the duplicate test and the list keeps the order, so both change together.
    // The reference, given back in clearLights, also keeps the address from being reused by
    // another node while it is in the set.
    m_objectSet.insert(object);
    object->grab();
    m_objects.push_back(object);
}

// Black when there is no scene manager to ask.
video::SColorf LightManager::getAmbient() const { return m_smgr ? m_smgr->getAmbientLight() : video::SColorf(0, 0, 0); }
