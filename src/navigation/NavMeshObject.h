#pragma once

#include "navigation/NavMeshBuilder.h"
#include "navigation/NavMeshData.h"
#include "navigation/NavPathQuery.h"
#include "navigation/NavTileCache.h"
#include "navigation/NavTileCachePlugins.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"
#include "triggers/BoundExpression.h"
#include "triggers/Expression.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

// The plug-ins one loaded tile cache uses, with the off-mesh connections its tiles take. A
// load job makes its own set and hands it over with the cache, so the cache never points at
// plug-ins an object being destroyed has freed.
struct NavPluginSet
{
    explicit NavPluginSet(int tileCells);
    TileCacheLinearAllocator allocator;
    LZ4TileCompressor compressor;
    NavOffMeshConnections connections;
    NavMeshProcess process{&connections};
    NavTileCachePlugins plugins() { return {&allocator, &compressor, &process}; }
};

// What a walking agent hands the mesh when it asks for its next move (steerCharacter): where it
// stands, how wide a search it wants, and either the goal it seeks or the direction it probes
// along (fleeing, wandering, keeping a direction). The probe state is the agent's and comes
// back changed.
struct NavSteerRequest
{
    SceneObject* agent = nullptr; // whose path searcher is used
    irr::core::vector3df foot, position, up;
    irr::core::vector3df extents; // the polygon search box
    float probeLength = 0.0f;     // how far ahead a probe looks
    float flyingDrop = 0.0f;      // a flying agent's points are lowered by this
    bool flying = false;
    bool rejectPartial = false;
    // Probe: the end point is found by probing along probeDirection; else goal is the end.
    bool probe = false;
    irr::core::vector3df probeDirection;
    float walkStep = 0.0f; // walk speed x frame delta: the shortest probe
    irr::core::vector3df goal;
    // A decal goal with no move is tried again this much short of it (0: no second try).
    float decalRetryWidth = 0.0f;
    // In and out: the agent's stopped time and its chosen flee probe direction.
    float stoppedTime = 0.0f;
    irr::core::vector3df fleeProbeDirection;
    // Out: the move starts an off-mesh connection.
    bool offMeshStart = false;
};

// The level object that owns the walkable space of a level: a tiled Detour mesh fed by our
// own tile cache, which moving objects cut holes into. In play (the run-time flag on) it only
// loads prepared data, on a job of queue 0; while baking it builds from level geometry, writes
// its navigation-mesh file and loads the result back. Never drawn.
class NavMeshObject : public SceneObject
{
public:
    static constexpr float NoPath = NavPathQuery::NoPath;
    static constexpr int MaxNameLength = 64;

    NavMeshObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~NavMeshObject() override;
    // Every navigation mesh alive, in order of creation (the player cuts its hole in each).
    static const std::vector<NavMeshObject*>& allNavMeshes();

    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override { return m_bounds; }
    SCENE_OBJECT_TYPE(SOT_NAV_MESH);
    SCENE_OBJECT_FILE_FORM;
    OWN_PROPERTY_TABLE;

    // ---- building, files and loading
    // Bake time: builds when asked or when no data was found (and ObjectIDs names geometry).
    virtual void updateNavMesh();
    bool buildNavigation();
    void releaseNavigation();
    // Turns the compressed-data text into the mesh and its cache: in play and on the main
    // thread through a job whose result the main thread publishes, otherwise at once.
    void loadNavigation();
    bool save();
    bool loadOffMeshData();

    // ---- queries
    irr::core::vector3df findPath(const irr::core::vector3df& start, const irr::core::vector3df& end,
                                  bool rejectPartial, const irr::core::vector3df& extents, int* offMeshNote = nullptr);
    irr::core::vector3df findPath(const irr::core::vector3df& start, const irr::core::vector3df& end,
                                  bool rejectPartial);
    float getPathDistance(const irr::core::vector3df& start, const irr::core::vector3df& end,
                          const irr::core::vector3df& extents = irr::core::vector3df(0, 0, 0));
    bool isReachable(const irr::core::vector3df& start, const irr::core::vector3df& end,
                     const irr::core::vector3df& extents = irr::core::vector3df(0, 0, 0));
    bool isPointOnNavMesh(const irr::core::vector3df& point, float horizontal, float vertical, float referenceHeight);
    bool isOnNavMesh(SceneObject* object);
    void findClosestClimbingWaypoint(SceneObject*& waypoint, float& bestSquaredDistance, SceneObject* object);

    // ---- characters' own searchers (steering uses them). A record made during a tick joins
    // the others at the next tick; records follow every new mesh and go with their character.
    NavPathQuery* getCharacterQuery(SceneObject* character);
    int getCharacterQueryCount() const { return static_cast<int>(m_characterQueries.size()); }

    // The move from the request's foot towards the next point to walk to, or (0,0,0) when
    // there is none (or no mesh).
    void steerCharacter(NavSteerRequest& request, irr::core::vector3df& move);

    // ---- obstacles
    void updateObstacle(SceneObject* object, bool add);
    bool hasObstacle(SceneObject* object) const;
    void suspendObstacles();
    void resumeObstacles();
    bool areObstaclesSuspended() const { return m_obstaclesSuspended; }

    // ---- state for tools and tests
    dtNavMesh* getNavMesh() const { return m_mesh.get(); }
    NavTileCache* getTileCache() const { return m_cache.get(); }
    NavPathQuery& getSharedQuery() { return m_sharedQuery; }
    bool isLoadPending() const { return m_loadPending; }
    bool needsBuild() const { return m_needsBuild; }
    const std::string& getCompressedData() const { return m_compressedData; }
    void setCompressedData(const std::string& text) { m_compressedData = text; }
    const irr::core::stringc& getNavMeshPath() const { return m_navMeshPath; }
    void setNavMeshPath(const irr::c8* path) { m_navMeshPath = path ? path : ""; }
    const NavOffMeshConnections& getOffMeshConnections() const { return m_connections; }
    NavOffMeshConnections& offMeshConnections() { return m_connections; }
    std::vector<float>& disabledPositions() { return m_disabledPositions; }
    const NavBuildConfig& getBuildConfig() const { return m_config; }
    irr::s32 getTileCount() const { return m_tileCount; }
    irr::s32 getMaxConnectedTiles() const { return m_maxConnectedTiles; }
    // The path the baker writes to: "Content/NavMesh/<level>_<id>_<name>.xml".
    irr::core::stringc defaultNavMeshPath() const;
    // The large levels keep their navigation in a file of its own whatever the object says:
    // a level file of this list directly in a "Levels" folder.
    static bool levelForcesExternalSave(const char* levelPath);

    // ---- attribute accessors
    const irr::c8* getObjectIdsText() const { return m_objectIds.getText(); }
    void setObjectIdsText(const irr::c8* text) { m_objectIds.setText(text); }
    irr::f32 getAgentRadius() const { return m_agentRadius; }
    const irr::c8* getExcludeTagsText() const { return m_excludeTags.getText(); }
    // The text is compiled for this object as it is read; one that cannot be read is logged
    // and then excludes nothing.
    void setExcludeTagsText(const irr::c8* text)
    {
        m_excludeTags.setText(text);
        m_excludeTags.compileFor(this, "ExcludeTags");
    }
    const BoundExpression& getExcludeTags() const { return m_excludeTags; }

private:
    static std::vector<NavMeshObject*>& liveNavMeshes();
    friend struct NavLoadJobAccess;
    void gatherGeometry(NavBuildGeometry& geometry, bool& hasInput);
    void publish(NavLoadedData&& data, std::shared_ptr<NavPluginSet> plugins, float largestIsland);
    bool tryAddObstacle(SceneObject* object);
    void settleObstacles(int maxSteps);
    irr::core::vector3df defaultExtents(float vertical) const;

    // Attributes.
    bool m_saveExternal = false;
    irr::core::stringc m_navMeshPath;
    Expression m_objectIds;
    BoundExpression m_excludeTags; // a tag test per object
    irr::f32 m_maxSlope = 45.0f;
    irr::f32 m_agentRadius = 1.5f;
    irr::f32 m_agentHeight = 6.0f;
    irr::f32 m_stepHeight = 0.9f;
    irr::f32 m_minRegion = 8.0f;
    irr::f32 m_tileSize = 20.0f;
    irr::core::vector3df m_boundaryMax;
    irr::core::vector3df m_boundaryMin;
    ObjectReference m_climbingWaypointIds;
    irr::core::stringc m_tool = "None";

    NavBuildConfig m_config;
    irr::core::aabbox3df m_bounds{-1, -1, -1, 1, 1, 1};
    std::string m_compressedData;
    NavMeshPtr m_mesh;
    std::unique_ptr<NavTileCache> m_cache;
    std::shared_ptr<NavPluginSet> m_plugins; // those m_cache points at
    NavPolyMarks m_marks;
    NavPathQuery m_sharedQuery;
    NavOffMeshConnections m_connections;
    std::vector<float> m_disabledPositions; // x, y, z each
    using QueryRecord = std::pair<SceneObjectHandle, std::unique_ptr<NavPathQuery>>;
    std::vector<QueryRecord> m_characterQueries;
    std::vector<QueryRecord> m_newCharacterQueries;
    // Obstacles by object; a handle that went null marks an obstacle to remove.
    std::vector<std::pair<SceneObjectHandle, NavObstacleRef>> m_obstacles;

    irr::s32 m_tileCount = 0;
    irr::s32 m_maxConnectedTiles = 0;
    bool m_buildRequested = false;
    bool m_needsBuild = false;
    bool m_obstaclesSuspended = false;
    bool m_statisticsPending = true;
    bool m_loadPending = false;
    unsigned m_loadGeneration = 0;
};

// Registers the navigation object types with the scene-object factory and fills the scene
// services' navigation hooks.
void registerNavigationTypes();
