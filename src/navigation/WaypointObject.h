#pragma once

#include "navigation/WaypointGraph.h"
#include "scene/SceneObjectType.h"
#include "scene/SplineObject.h"
#include "triggers/ConditionalTrigger.h"
#include "visuals/LineMesh.h"

#include <SMaterial.h>
#include <line3d.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class NavMeshObject;
namespace irr::scene {
class IMeshSceneNode;
}
namespace irr::video {
class IVideoDriver;
class ITexture;
} // namespace irr::video
struct TriggerEventInfo;

// A waypoint path's line: arrows snapped on the ground for a walking path, onto the nearest
// surface for a climbing one, crossed quads in the air for a flying one.
struct WaypointPathLine
{
    LineMesh mesh;
    bool flying = false;
    bool climbing = false;
    bool built = false; // set on the main thread when the job hands the line over
};

// What waypoints ask of the libraries above them; the app fills it at start-up.
struct WaypointServices
{
    // Fires the event objects under a group for one reaching (the triggers' group runner;
    // empty: nothing fires). The walk ends early once *stop is set (a branch's break).
    std::function<void(SceneObject* group, TriggerEventInfo& event, const bool* stop)> runEvents;
    // Whether the interface is shown (the screen manager; empty: shown).
    std::function<bool()> isUIVisible;
    // Whether player 0 is near something it can interact with: the path line then draws only
    // its main strip (the player; empty: never).
    std::function<bool()> isPlayerNearInteraction;
    // The running ticks since the level was loaded, for the path-line job's start (the level
    // manager; empty: due at once).
    std::function<irr::u32()> levelTicks;
};
WaypointServices& waypointServices();

// A point of a path that characters walk, fly or climb along (type 2032). It is a spline point:
// the waypoint children of its parent are the control points of its curve, and the path's
// first member is the curve's head. A path is a flat list of waypoint children under a
// waypoint (or spline), or waypoints nested each under the one before. A waypoint gives characters the next, last and nearest waypoint, an optional graph
// with shortest-path search, a volume for navigation-mesh tests, and the event objects under it
// that fire when a character reaches it. The path's first member draws the path line while
// its parent's path is shown.
class WaypointObject : public SplineObject, public ChildRunnerHost
{
public:
    static constexpr float GraphEdgeRange = 15.0f;
    static constexpr int GraphNearest = 5;
    static constexpr float HighlightSeconds = 0.3f;
    // The editing visuals: the marker model, and the tints of the volume cylinder (at rest and
    // just reached) and of the marker of a waypoint that leads a nested path.
    static constexpr const char* MarkerModelPath = "Content/Models/Editor/PathWaypoint.obj";
    static constexpr const char* RestTintPath = "Content/Models/Editor/TransYellow.dds";
    static constexpr const char* ReachedTintPath = "Content/Models/Editor/TransGreen.dds";
    static constexpr const char* LeaderTintPath = "Content/Models/Editor/TransBlue.dds";
    static constexpr irr::u32 DebugLineColour = 0xffffc000;

    WaypointObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~WaypointObject() override;

    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    // The volume cylinder's box grown by the marker's while the editing visuals exist, else
    // an empty box at the waypoint.
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_volumeBox; }
    SCENE_OBJECT_CLASS(SOT_WAYPOINT);

    // ---- the path
    static bool isPathNode(irr::scene::ISceneNode* node);
    static WaypointObject* getFirstChildWaypoint(irr::scene::ISceneNode* node);
    bool isPathMember() const { return isPathNode(Parent); }
    WaypointObject* getFirstWaypoint();
    WaypointObject* getPreviousSibling();
    WaypointObject* getNextWaypoint(SceneObject* target = nullptr);
    WaypointObject* getLastWaypoint();
    WaypointObject* findNearestWaypoint(SceneObject* from, SceneObject* toward, NavMeshObject* navMesh);
    // A character reached the waypoint: a short highlight, and its event objects fire.
    void onReached(TriggerEventInfo& event);
    // A branch under the waypoint broke: the rest of the reaching's events are skipped and
    // the delayed ones cancelled.
    void stopAndResetChildren() override;
    // The length of the curve through the path's points, as the spline's sampling measured it
    // (set up first when it was not). Asked of a path member; other waypoints answer 0.
    float getPathLength();

    // ---- set-up and the graph
    // The waypoint's set-up: the ends' times, the graph, and the spline's own set-up once.
    void initialize();
    void initialise() override { initialize(); }
    bool isInitialized() const { return m_setupCounter != 0; }
    void buildGraph();
    const WaypointGraph* getGraph() const { return m_graph.get(); }
    irr::s32 getGraphIndex() const { return m_graphIndex; }
    void setGraphIndex(irr::s32 index) { m_graphIndex = index; }

    // ---- the path line
    void setPathShown(bool shown);
    bool getVisualizePath() const { return m_visualizePath; }
    static WaypointObject* getShownWaypoint();
    // Posts the path-line job when due (one job at a time across all waypoints).
    void updatePathLineJob(irr::u32 levelTicks);
    static bool isPathLineGateOpen();
    const WaypointPathLine* getPathLine() const { return m_pathLine.get(); }
    float getPathFade() const { return m_pathFade; }
    // The alphas the line is drawn with at a fade: the transparent-effect pass's first and
    // second draw, and the other passes' one.
    static void pathLineAlphas(float fade, irr::s32& effectFirst, irr::s32& effectSecond, irr::s32& other);
    // The ticks the level has run, as WaypointServices::levelTicks answers; 3 (due at once)
    // without it.
    static irr::u32 getLevelTicks();

    // ---- editing visuals (only while the game's runtime flag is off)
    // Adds the marker model and the volume cylinder as debug children, and the picking
    // selector over the cylinder.
    void createEditorMarker();
    // Fits the cylinder to Radius and Height, shows or hides it with its selector, and marks a
    // waypoint that leads a nested path.
    void updateEditorVisuals();
    // The path's graph edges, the straight joins of a linear path, or else its curve in 100
    // segments, in the editing pass.
    void drawDebugLines();
    // What drawDebugLines draws; the list is kept and refilled, so a steady frame allocates
    // nothing.
    const std::vector<irr::core::line3df>& collectDebugLines();
    static constexpr int DebugCurveSegments = 100;
    irr::scene::IMeshSceneNode* getEditorMarker() const { return m_marker; }
    irr::scene::IMeshSceneNode* getEditorCylinder() const { return m_cylinder; }
    bool isDebugVisible() const { return m_debugVisible; }

    // ---- attributes
    float getRadius() const { return m_radius; }
    float getHeight() const { return m_height; }
    bool getIgnoreNavMesh() const { return m_ignoreNavMesh; }
    bool getUseNavGraph() const { return m_useNavGraph; }
    void setUseNavGraph(bool use) { m_useNavGraph = use; }
    bool getUseLinearInterpolation() const { return m_useLinearInterpolation; }
    irr::s32 getEndpointEval() const { return m_endpointEval; }
    float getHighlight() const { return m_highlight; }

private:
    // The set-up's time rule: the path's first member (or a waypoint outside a path) 0, the
    // last member 1, the others as they are.
    void assignEndTime();
    void dropEditorVisuals();
    // Forgets a visual that something else took out of the scene (its reference is kept until
    // then, so the pointer never dangles).
    void forgetDetachedVisuals();
    void drawPathLine(irr::video::IVideoDriver* driver, irr::s32 alpha, const irr::video::SMaterial* material);

    irr::s32 m_graphIndex = -1;
    bool m_useNavGraph = false;
    std::unique_ptr<WaypointGraph> m_graph;
    float m_radius = 3.0f;
    float m_height = 12.0f;
    float m_highlight = 0.0f;
    bool m_debugVisible = false;
    std::vector<irr::core::line3df> m_debugLines;
    bool m_ignoreNavMesh = false;
    bool m_visualizePath = false;
    std::shared_ptr<WaypointPathLine> m_pathLine;
    bool m_pathLineJobStarted = false;
    irr::video::SMaterial m_pathMaterials[2];
    float m_pathFade = 0.0f;
    irr::s32 m_setupCounter = 0;
    irr::core::aabbox3df m_volumeBox{0, 0, 0, 0, 0, 0};
    bool m_stopChildren = false;
    // The editing visuals, children of the waypoint; each grabbed here and dropped by
    // dropEditorVisuals, so a removal by anyone else leaves them valid until forgotten.
    irr::scene::IMeshSceneNode* m_marker = nullptr;
    irr::scene::IMeshSceneNode* m_cylinder = nullptr;
    // The cylinder's tint now: -1 none yet, 0 at rest, 1 just reached. The texture is set
    // only when this changes (the driver's cache loads each file once and keeps it).
    irr::s32 m_cylinderTint = -1;
    bool m_markerMissing = false; // the marker model did not load; not asked for again
};

void registerWaypointTypes();
