#include "navigation/WaypointObject.h"

#include "core/RunState.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "navigation/NavMeshObject.h"
#include "scene/AttributeFilter.h"
#include "scene/NodeExtensions.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneObjectClone.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerEventObject.h"
#include "visuals/VisualsServices.h"

#include <IAnimatedMesh.h>
#include <IAttributes.h>
#include <IMeshCache.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <ITriangleSelector.h>
#include <IVideoDriver.h>

#include <algorithm>
#include <atomic>
#include <cstring>

using namespace irr;

namespace {

WaypointObject* g_shown = nullptr; // cleared by the destructor of the waypoint it names
// Shut while a path-line job runs: the job's completion opens it, and so does the job's end when
// a queue drops it unfinished (the job's captures go then, on whichever thread drops it).
std::atomic<bool> g_pathLineGateOpen{true};

struct PathLineGate
{
    ~PathLineGate() { g_pathLineGateOpen = true; }
};

bool runMode() { return runState().runtimeActive; }

scene::ISceneNode* createWaypointObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new WaypointObject(parent, manager, -1);
}

bool contains(const char* text, const char* part) { return text && std::strstr(text, part) != nullptr; }

// A world scale of one: the local scale undoes the parent's.
void setWorldScaleOne(scene::ISceneNode& node)
{
    core::vector3df local(1.0f, 1.0f, 1.0f);
    scene::ISceneNode* parent = node.getParent();
    if (parent && isNodeTransformed(parent)) {
        const core::vector3df inherited = parent->getAbsoluteTransformation().getScale();
        const auto undo = [](f32 by) { return by != 0.0f ? 1.0f / by : 1.0f; };
        local.set(undo(inherited.X), undo(inherited.Y), undo(inherited.Z));
    }
    node.setScale(local);
}

// The volume cylinder's mesh, one for all waypoints: an engine arrow whose cone is flat, so a
// plain cylinder of radius 1 from the foot up to height 1.
scene::IMesh* cylinderMesh(scene::ISceneManager& manager)
{
    static const c8* const name = "cylinder";
    scene::IAnimatedMesh* mesh = manager.getMeshCache()->getMeshByName(name);
    if (!mesh)
        mesh = manager.addArrowMesh(name, video::SColor(0x40ffff00), video::SColor(0x20ffff00), 6, 6, 1.0f, 1.0f, 1.0f,
                                    1.0f);
    return mesh ? mesh->getMesh(0) : nullptr;
}

} // namespace

void registerWaypointTypes() { registerSceneObjectClass(SOT_WAYPOINT, &createWaypointObject); }

WaypointServices& waypointServices()
{
    static WaypointServices services;
    return services;
}

u32 WaypointObject::getLevelTicks()
{
    const WaypointServices& services = waypointServices();
    return services.levelTicks ? services.levelTicks() : 3u;
}
WaypointObject* WaypointObject::getShownWaypoint() { return g_shown; }
bool WaypointObject::isPathLineGateOpen() { return g_pathLineGateOpen; }

WaypointObject::WaypointObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SplineObject(parent, manager, id, SOT_WAYPOINT)
{
    // Inner points start between the ends; the set-up gives the ends 0 and 1 and the
    // rebalancing spreads the rest by distance. Paths are straight unless asked otherwise.
    m_time = 0.1f;
    m_rebalanceTimestep = true;
    m_useLinearInterpolation = true;
}

WaypointObject::~WaypointObject()
{
    if (g_shown == this)
        g_shown = nullptr;
    dropEditorVisuals();
}

const PropertyTable& WaypointObject::properties()
{
    using S = WaypointObject;
    static const PropertyTable table = makePropertyTable<S>(
        &SplineObject::properties(), [](auto& t) { t.add("VisualizePath", &S::getVisualizePath, &S::setPathShown); });
    return table;
}

scene::ISceneNode* WaypointObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return cloneAs(*this, newParent, newManager, [this](WaypointObject& copy) {
        copy.removeDebugChildren();
        copyAttributesThroughSet(*this, copy);
    });
}

// ---------------------------------------------------------------------------- file form

void WaypointObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    if (in->existsAttribute("Radius"))
        m_radius = in->getAttributeAsFloat("Radius");
    if (in->existsAttribute("Height"))
        m_height = in->getAttributeAsFloat("Height");
    if (in->existsAttribute("UseNavGraph"))
        m_useNavGraph = in->getAttributeAsBool("UseNavGraph");
    if (in->existsAttribute("IgnoreNavMesh"))
        m_ignoreNavMesh = in->getAttributeAsBool("IgnoreNavMesh");
    // The spline's part: its values when present, and a fresh set-up.
    SplineObject::deserializeAttributes(in, options);
    m_setupCounter = 0;
    if (m_useNavGraph)
        m_useLinearInterpolation = true;
}

void WaypointObject::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    // The spline's own choice is not asked: a waypoint writes its spline values itself, only
    // where its place in the path says (serializeAttributes).
    SceneObject::chooseAttributesToWrite(filter, options);
    for (const c8* name : {"Time", "RebalanceTimestep", "DivisionCount", "UseTCBControls", "UseLinearInterpolation",
                           "UseSpeedControls", "EndpointEval", "Tension", "Continuity", "Bias"})
        filter.skip(name);
    if (isPathMember())
        filter.skip("VisualizePath");
}

void WaypointObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addFloat("Radius", m_radius);
    out->addFloat("Height", m_height);
    out->addBool("IgnoreNavMesh", m_ignoreNavMesh);
    if (isPathMember()) {
        auto* self = const_cast<WaypointObject*>(this);
        const bool first = self->getPreviousSibling() == nullptr;
        const bool last = self->getNextWaypoint() == nullptr;
        // Path-wide settings live on the first member, the ends' rule on both ends.
        if (first) {
            out->addInt("DivisionCount", m_divisionCount);
            out->addBool("UseTCBControls", m_useTCBControls);
            out->addBool("UseLinearInterpolation", m_useLinearInterpolation);
            out->addBool("UseNavGraph", m_useNavGraph);
        }
        if (first || last)
            out->addEnum("EndpointEval", m_endpointEval, endpointEvalLiterals);
        out->addFloat("Tension", m_tension);
        out->addFloat("Continuity", m_continuity);
        out->addFloat("Bias", m_bias);
    }
    SceneObject::serializeAttributes(out, options);
}

// ---------------------------------------------------------------------------- the path

bool WaypointObject::isPathNode(scene::ISceneNode* node)
{
    return node && sceneObjectCast(node, SOT_SPLINE) != nullptr;
}

WaypointObject* WaypointObject::getFirstChildWaypoint(scene::ISceneNode* node)
{
    if (!node)
        return nullptr;
    for (scene::ISceneNode* child : node->getChildren())
        if (isPathNode(child))
            if (auto* w = dynamic_cast<WaypointObject*>(child))
                return w;
    return nullptr;
}

WaypointObject* WaypointObject::getFirstWaypoint()
{
    if (WaypointObject* child = getFirstChildWaypoint(this))
        return child;
    if (isPathNode(Parent) || (Parent && Parent->getType() == scene::ESNT_EMPTY))
        return getFirstChildWaypoint(Parent);
    return nullptr;
}

WaypointObject* WaypointObject::getPreviousSibling()
{
    if (!isPathMember() || getFirstChildWaypoint(this))
        return nullptr;
    WaypointObject* previous = nullptr;
    for (scene::ISceneNode* child : Parent->getChildren()) {
        if (child == this)
            return previous;
        if (auto* w = dynamic_cast<WaypointObject*>(child))
            previous = w;
    }
    return nullptr;
}

WaypointObject* WaypointObject::getNextWaypoint(SceneObject* target)
{
    if (target && isPathMember()) {
        WaypointObject* first = getFirstChildWaypoint(Parent);
        if (first && first->m_useNavGraph && first->m_graph && m_graphIndex >= 0) {
            const WaypointGraph& graph = *first->m_graph;
            const core::vector3df goal = target->getAbsolutePosition();
            int best = -1;
            float bestDistance = goal.getDistanceFromSQ(getAbsolutePosition());
            for (int i = 0; i < graph.getNodeCount(); ++i) {
                WaypointObject* node = graph.getNode(i);
                if (!node || node->m_graphIndex == -1)
                    continue;
                const float d = goal.getDistanceFromSQ(node->getAbsolutePosition());
                if (d < bestDistance) {
                    bestDistance = d;
                    best = i;
                }
            }
            if (best < 0 || m_graphIndex >= graph.getNodeCount())
                return nullptr;
            const std::vector<int> path = graph.findPath(m_graphIndex, best);
            return path.size() < 2 ? nullptr : graph.getNode(path[1]);
        }
    }
    if (!isPathMember())
        if (WaypointObject* child = getFirstChildWaypoint(this))
            return child;
    if (!Parent)
        return nullptr;
    bool after = false;
    for (scene::ISceneNode* child : Parent->getChildren()) {
        if (child == this) {
            after = true;
            continue;
        }
        if (after)
            if (auto* w = dynamic_cast<WaypointObject*>(child))
                return w;
    }
    return nullptr;
}

WaypointObject* WaypointObject::getLastWaypoint()
{
    WaypointObject* last = this;
    WaypointObject* next = getNextWaypoint();
    // A path is a tree, but a waypoint may sit under itself only through a damaged file: the
    // walk stops after as many steps as there are nodes in the scene could ever need.
    for (int guard = 0; next && guard < 1 << 20; ++guard) {
        last = next;
        WaypointObject* child = next->isPathMember() ? nullptr : getFirstChildWaypoint(next);
        next = child ? child : next->getNextWaypoint();
    }
    return last;
}

WaypointObject* WaypointObject::findNearestWaypoint(SceneObject* from, SceneObject* toward, NavMeshObject* navMesh)
{
    WaypointObject* start = isPathMember() ? getFirstChildWaypoint(Parent) : getFirstChildWaypoint(this);
    if (!start || !from)
        return start;
    const core::vector3df origin = from->getAbsolutePosition();
    WaypointObject* best = start;
    float bestDistance = origin.getDistanceFromSQ(start->getAbsolutePosition());
    const float towardDistance = toward ? origin.getDistanceFromSQ(toward->getAbsolutePosition()) : 0.0f;
    if (!start->getParent())
        return best;
    for (scene::ISceneNode* child : start->getParent()->getChildren()) {
        auto* w = dynamic_cast<WaypointObject*>(child);
        if (!w)
            continue;
        const float d = origin.getDistanceFromSQ(w->getAbsolutePosition());
        if (!(d < bestDistance))
            continue;
        if (toward && !(w->getAbsolutePosition().getDistanceFromSQ(toward->getAbsolutePosition()) < towardDistance))
            continue;
        if (navMesh && !navMesh->isOnNavMesh(w))
            continue;
        best = w;
        bestDistance = d;
    }
    return best;
}

void WaypointObject::onReached(TriggerEventInfo& event)
{
    m_highlight = HighlightSeconds;
    m_stopChildren = false;
    if (const WaypointServices& services = waypointServices(); services.runEvents)
        services.runEvents(this, event, &m_stopChildren);
}

void WaypointObject::stopAndResetChildren()
{
    m_stopChildren = true;
    resetEventGroup(this);
}

float WaypointObject::getPathLength()
{
    if (m_setupCounter == 0)
        initialize();
    return m_length;
}

// ---------------------------------------------------------------------------- set-up and graph

void WaypointObject::buildGraph()
{
    m_graph = std::make_unique<WaypointGraph>(false);
    if (!(isPathMember() || !getFirstChildWaypoint(this)) || !Parent)
        return;
    std::vector<WaypointObject*> nodes;
    for (scene::ISceneNode* child : Parent->getChildren())
        if (auto* w = dynamic_cast<WaypointObject*>(child)) {
            w->m_graphIndex = m_graph->getNodeCount();
            m_graph->addNode(w);
            nodes.push_back(w);
        }
    for (WaypointObject* e : nodes) {
        const core::vector3df at = e->getAbsolutePosition();
        std::vector<WaypointObject*> others;
        for (WaypointObject* o : nodes)
            if (o != e)
                others.push_back(o);
        std::stable_sort(others.begin(), others.end(), [&at](WaypointObject* a, WaypointObject* b) {
            return at.getDistanceFromSQ(a->getAbsolutePosition()) < at.getDistanceFromSQ(b->getAbsolutePosition());
        });
        bool any = false;
        for (std::size_t i = 0; i < others.size() && i < static_cast<std::size_t>(GraphNearest); ++i) {
            const float d = at.getDistanceFrom(others[i]->getAbsolutePosition());
            if (d < GraphEdgeRange) {
                m_graph->addEdge({e->m_graphIndex, others[i]->m_graphIndex, d});
                any = true;
            }
        }
        if (!any && !others.empty())
            m_graph->addEdge(
                {e->m_graphIndex, others[0]->m_graphIndex, at.getDistanceFrom(others[0]->getAbsolutePosition())});
    }
}

void WaypointObject::assignEndTime()
{
    if (!isPathMember() || !getPreviousSibling())
        m_time = 0.0f;
    else if (!getNextWaypoint())
        m_time = 1.0f;
}

void WaypointObject::initialize()
{
    assignEndTime();
    if (m_setupCounter == 0 && isPathMember()) {
        // The curve is built from every point's time: the ends that have not set themselves
        // up yet get theirs now, so the first curve already spans the whole path.
        for (scene::ISceneNode* child : Parent->getChildren())
            if (auto* w = dynamic_cast<WaypointObject*>(child); w && w != this && w->m_setupCounter == 0)
                w->assignEndTime();
    }
    if ((!runMode() || m_setupCounter == 0) && m_useNavGraph)
        buildGraph();
    // Only a path member is a point of a curve: a waypoint outside a path has no siblings
    // that belong to it.
    if (!m_initialised && isPathMember())
        SplineObject::initialise();
    if (m_setupCounter == 1 || m_setupCounter == 2)
        ++m_setupCounter;
    if (m_setupCounter == 0) {
        m_setupCounter = 1;
        if (!getFirstChildWaypoint(this))
            setWorldRotation(core::vector3df(0, 0, 0));
        setAutomaticCulling(scene::EAC_OFF);
    }
}

// ---------------------------------------------------------------------------- frame and path line

void WaypointObject::setPathShown(bool shown)
{
    m_visualizePath = shown;
    if (!shown || !runMode())
        return;
    if (g_shown && g_shown != this)
        g_shown->setPathShown(false);
    g_shown = this;
}

void WaypointObject::updatePathLineJob(u32 levelTicks)
{
    if (m_pathLineJobStarted || m_time != 0.0f || !g_pathLineGateOpen || m_setupCounter <= 2 || levelTicks < 3)
        return;
    m_pathLineJobStarted = true;
    const char* tags = getTags();
    if (!contains(tags, "Path") && !contains(tags, "Flying") && !contains(tags, "Climbing"))
        return;

    // The scene is read here, on the main thread; the job builds the line from that copy and
    // the main thread hands the line over, while the waypoint is still there.
    auto line = std::make_shared<WaypointPathLine>();
    line->flying = contains(tags, "Flying");
    line->climbing = !line->flying && contains(tags, "Climbing");
    // The curve is sampled here, on the main thread (it reads scene nodes); the job only snaps
    // the samples by rays among the decal receivers (triangle data under the decal lock) and
    // fills the quads.
    line->mesh.samplePath(this, 1.5f, line->flying);
    auto build = [line] {
        line->mesh.buildPath(nullptr, 0x80FF00FF, 1.5f, !line->flying, line->flying, line->climbing);
    };
    WorkerPool* pool = WorkerPool::getInstance();
    if (!pool) {
        build();
        line->built = true;
        m_pathLine = line;
        return;
    }
    g_pathLineGateOpen = false;
    auto* job = new WorkerJob();
    auto gate = std::make_shared<PathLineGate>();
    job->work = [build, gate](WorkerJob*) { build(); };
    auto handle = std::make_shared<SceneObjectHandle>(this);
    job->completed = [handle, line](WorkerJob*) {
        g_pathLineGateOpen = true;
        line->built = true;
        if (auto* self = static_cast<WaypointObject*>(handle->get()))
            self->m_pathLine = line;
    };
    pool->post(job, JobQueueId::Content);
}

void WaypointObject::OnAnimate(u32 timeMs)
{
    const bool editing = !runMode();
    if (editing) {
        if (!getFirstChildWaypoint(this))
            setWorldRotation(core::vector3df(0, 0, 0));
        setWorldScaleOne(*this);
        if (!m_marker && !m_markerMissing)
            createEditorMarker();
        updateEditorVisuals();
    }
    initialize();
    // The path's head keeps its curve fresh (every frame while editing, twice in play).
    if (m_time == 0.0f && isPathMember() && !runState().renderOnlyPass)
        refresh();
    updatePathLineJob(getLevelTicks());
    if (m_pathLine && m_pathLine->built && !runState().renderOnlyPass) {
        m_pathLine->mesh.update();
        // The two path-line materials follow the line's own; the second draws with the
        // additive particle shader.
        const video::SMaterial& own = m_pathLine->mesh.getMeshBuffer()->Material;
        m_pathMaterials[0] = own;
        m_pathMaterials[1] = own;
        const VisualsServices& visuals = visualsServices();
        const int additive = visuals.shaderMaterial ? visuals.shaderMaterial(3) : -1;
        if (additive >= 0)
            m_pathMaterials[1].MaterialType = static_cast<video::E_MATERIAL_TYPE>(additive);
    }
    m_debugVisible = editing && IsVisible && !getFirstChildWaypoint(this);
    forgetDetachedVisuals();
    // The cylinder goes with the debug drawing; the marker stays on a waypoint that leads a
    // nested path, where it is the only thing that shows the point.
    if (m_cylinder)
        m_cylinder->setVisible(m_debugVisible);
    if (m_marker)
        m_marker->setVisible(editing && IsVisible);
    if (m_highlight > 0.0f)
        m_highlight -= runState().getDeltaTime();
    SceneObject::OnAnimate(timeMs);
}

void WaypointObject::OnRegisterSceneNode()
{
    if (!IsVisible)
        return;
    if (isPathMember() && !getPreviousSibling() && SceneManager) {
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT);
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    }
    // The editing visuals are the waypoint's own and always register. In play only the
    // children up to the first waypoint do: a path's later members draw nothing there. While
    // editing every member shows its volume, so all of them register.
    forgetDetachedVisuals();
    const bool editing = !runMode();
    for (scene::ISceneNode* child : Children) {
        if (child == m_marker || child == m_cylinder)
            continue;
        child->OnRegisterSceneNode();
        if (!editing && dynamic_cast<WaypointObject*>(child))
            break;
    }
    if (m_cylinder) {
        const s32 tint = m_highlight > 0.0f ? 1 : 0;
        if (tint != m_cylinderTint && SceneManager && SceneManager->getVideoDriver()) {
            m_cylinderTint = tint;
            m_cylinder->setMaterialTexture(
                0, SceneManager->getVideoDriver()->getTexture(tint ? ReachedTintPath : RestTintPath));
        }
        m_cylinder->OnRegisterSceneNode();
    }
    if (m_marker)
        m_marker->OnRegisterSceneNode();
}

// ---------------------------------------------------------------------------- editing visuals

void WaypointObject::createEditorMarker()
{
    if (m_marker || !SceneManager)
        return;
    scene::IAnimatedMesh* model = SceneManager->getMesh(MarkerModelPath);
    if (!model) {
        // Said once: the frames after this one go on without the visuals.
        logFormat("Warning: The waypoint marker model %s could not be loaded", MarkerModelPath);
        m_markerMissing = true;
        return;
    }
    m_marker = SceneManager->addMeshSceneNode(model->getMesh(0), this, -1);
    if (!m_marker)
        return;
    m_marker->grab();
    m_marker->setIsDebugObject(true);
    m_marker->setMaterialFlag(video::EMF_LIGHTING, false);
    m_marker->setMaterialFlag(video::EMF_WIREFRAME, true);

    if (!m_cylinder)
        if (scene::IMesh* mesh = cylinderMesh(*SceneManager)) {
            m_cylinder = SceneManager->addMeshSceneNode(mesh, this, -1);
            if (m_cylinder) {
                m_cylinder->grab();
                m_cylinder->setIsDebugObject(true);
                m_cylinder->setMaterialFlag(video::EMF_LIGHTING, false);
                m_cylinder->setMaterialFlag(video::EMF_BACK_FACE_CULLING, false);
                m_cylinder->setMaterialType(video::EMT_TRANSPARENT_ALPHA_CHANNEL);
                m_cylinderTint = -1;
            }
        }
    updateEditorVisuals();
}

void WaypointObject::updateEditorVisuals()
{
    forgetDetachedVisuals();
    const bool leads = getFirstChildWaypoint(this) != nullptr;
    if (m_cylinder) {
        // The cylinder's own frame undoes the waypoint's scale in the world (its own times its
        // parent's), so it shows the volume in world units, centred on the waypoint, as the
        // navigation-mesh test reads it.
        core::vector3df own = getScale();
        if (Parent)
            own *= Parent->getAbsoluteTransformation().getScale();
        const auto over = [](f32 value, f32 by) { return by != 0.0f ? value / by : value; };
        m_cylinder->setScale({over(m_radius, own.X), over(m_height, own.Y), over(m_radius, own.Z)});
        m_cylinder->setPosition({0.0f, -0.5f * over(m_height, own.Y), 0.0f});
        m_cylinder->updateAbsolutePosition();
        m_cylinder->setVisible(!leads);
        if (leads) {
            setTriangleSelector(nullptr);
        } else if (!getTriangleSelector() && SceneManager) {
            // Picking in the editor hits the volume.
            if (scene::ITriangleSelector* selector =
                    SceneManager->createTriangleSelector(m_cylinder->getMesh(), m_cylinder)) {
                setTriangleSelector(selector);
                selector->drop();
            }
        }
    }
    if (m_marker) {
        if (leads) {
            m_marker->setScale({3.0f, 3.0f, 3.0f});
            if (SceneManager && SceneManager->getVideoDriver() && !m_marker->getMaterial(0).getTexture(0))
                m_marker->setMaterialTexture(0, SceneManager->getVideoDriver()->getTexture(LeaderTintPath));
        } else {
            m_marker->setScale({1.0f, 1.0f, 1.0f});
        }
        m_marker->setVisible(true);
    }
    if (m_cylinder && m_marker) {
        m_volumeBox = m_cylinder->getBoundingBox();
        m_cylinder->getRelativeTransformation().transformBoxEx(m_volumeBox);
        m_volumeBox.addInternalBox(m_marker->getBoundingBox());
    } else {
        m_volumeBox.reset(0.0f, 0.0f, 0.0f);
    }
}

void WaypointObject::forgetDetachedVisuals()
{
    for (scene::IMeshSceneNode** visual : {&m_marker, &m_cylinder})
        if (*visual && (*visual)->getParent() != this) {
            if (*visual == m_cylinder)
                setTriangleSelector(nullptr); // it reads the cylinder's transform
            (*visual)->drop();
            *visual = nullptr;
            m_volumeBox.reset(0.0f, 0.0f, 0.0f);
        }
}

void WaypointObject::dropEditorVisuals()
{
    for (scene::IMeshSceneNode** visual : {&m_marker, &m_cylinder})
        if (*visual) {
            (*visual)->drop();
            *visual = nullptr;
        }
}

const std::vector<core::line3df>& WaypointObject::collectDebugLines()
{
    m_debugLines.clear();
    if (m_useNavGraph && m_graph) {
        for (int i = 0; i < m_graph->getNodeCount(); ++i) {
            WaypointObject* node = m_graph->getNode(i);
            if (!node || node->m_graphIndex == -1)
                continue;
            for (const WaypointEdge& edge : m_graph->getEdges(i))
                if (WaypointObject* to = m_graph->getNode(edge.to))
                    m_debugLines.emplace_back(node->getAbsolutePosition(), to->getAbsolutePosition());
        }
        return m_debugLines;
    }
    WaypointObject* first = isPathMember() ? getFirstChildWaypoint(Parent) : nullptr;
    if (!first)
        return m_debugLines;
    if (m_useLinearInterpolation) {
        // A linear path is its control points joined straight.
        const WaypointObject* previous = nullptr;
        for (scene::ISceneNode* child : Parent->getChildren()) {
            auto* point = dynamic_cast<WaypointObject*>(child);
            if (!point)
                continue;
            if (previous)
                m_debugLines.emplace_back(previous->getAbsolutePosition(), point->getAbsolutePosition());
            previous = point;
        }
        return m_debugLines;
    }
    // The curve the characters walk, sampled at even steps of its time.
    constexpr f32 step = 1.0f / static_cast<f32>(DebugCurveSegments);
    core::vector3df from = first->getPositionAtTime(0.0f);
    for (int i = 0; i < DebugCurveSegments; ++i) {
        const core::vector3df to = first->getPositionAtTime(static_cast<f32>(i + 1) * step);
        m_debugLines.emplace_back(from, to);
        from = to;
    }
    return m_debugLines;
}

void WaypointObject::drawDebugLines()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (!driver)
        return;
    driver->setTransform(video::ETS_WORLD, core::IdentityMatrix);
    video::SMaterial plain;
    plain.Lighting = false;
    driver->setMaterial(plain);
    const video::SColor colour(DebugLineColour);
    for (const core::line3df& line : collectDebugLines())
        driver->draw3DLine(line.start, line.end, colour);
}

void WaypointObject::pathLineAlphas(float fade, s32& effectFirst, s32& effectSecond, s32& other)
{
    effectFirst = static_cast<s32>(fade * 255.0f);
    effectSecond = static_cast<s32>(fade * 64.0f);
    other = static_cast<s32>(fade * 96.0f);
}

void WaypointObject::render()
{
    auto* parent = dynamic_cast<WaypointObject*>(Parent);
    const WaypointServices& services = waypointServices();
    const bool shown = parent && parent->m_visualizePath && (!services.isUIVisible || services.isUIVisible());
    const float step = 0.5f * runState().getDeltaTime();
    if (m_debugVisible && SceneManager && SceneManager->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT_EFFECT)
        drawDebugLines();
    m_pathFade = shown ? std::min(1.0f, m_pathFade + step) : std::max(0.0f, m_pathFade - step);
    if ((!shown && m_pathFade <= 0.0f) || !m_pathLine || !m_pathLine->built || !SceneManager)
        return;
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    if (!driver)
        return;
    // While the player is near something to interact with, its prompt stays readable: the
    // soft draws of the line are left out.
    const bool prompt = services.isPlayerNearInteraction && services.isPlayerNearInteraction();
    s32 first, second, other;
    pathLineAlphas(m_pathFade, first, second, other);
    if (SceneManager->getSceneNodeRenderPass() == scene::ESNRP_TRANSPARENT_EFFECT) {
        drawPathLine(driver, first, &m_pathMaterials[0]);
        if (!prompt)
            drawPathLine(driver, second, &m_pathMaterials[1]);
    } else if (!prompt) {
        drawPathLine(driver, other, nullptr);
    }
}

void WaypointObject::drawPathLine(video::IVideoDriver*, s32 alpha, const video::SMaterial* material)
{
    if (!m_pathLine->built)
        return;
    // Alpha in the top byte over magenta; the line gives every vertex this colour.
    m_pathLine->mesh.setColour((static_cast<u32>(alpha) << 24) | 0x00FF00FFu);
    m_pathLine->mesh.draw(material);
}
