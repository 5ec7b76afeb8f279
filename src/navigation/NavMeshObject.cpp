/*
 * A scene object that bakes a navigation mesh from scene geometry, keeps it as base64 text in the
 * level or in its own XML file, and answers path questions on it. deserializeAttributes finds the
 * text or asks for a bake; loadNavigation decodes it, on a worker in run mode, and publish hands
 * the mesh to the shared query and the characters' queries. Outside run mode OnAnimate performs a
 * requested bake and reloads its result. The queries point at the mesh without owning it, so they
 * are detached before it is dropped. Obstacles are cut through the tile cache, so a lone Detour
 * tile takes none.
 */
#include "navigation/NavMeshObject.h"

#include "core/RunState.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "core/jobs/WorkerJob.h"
#include "core/jobs/WorkerPool.h"
#include "core/log/Log.h"
#include "core/util/Base64.h"
#include "core/util/FileUtils.h"
#include "navigation/NavAgent.h"
#include "navigation/WaypointObject.h"
#include "physics/PhysicsObject.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "triggers/TriggerObject.h"

#include <DetourAlloc.h>
#include <DetourCommon.h>
#include <IAttributes.h>
#include <IMesh.h>
#include <IMeshBuffer.h>
#include <IMeshSceneNode.h>
#include <IVideoDriver.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace irr;

namespace {

// The null at the end closes the list for addEnum.
const c8* const navToolLiterals[] = {"None",         "Climbing Nodes", "One Way Connection", "Two Way Connection",
                                     "Disable Poly", nullptr};
// Base64 text beyond this is not navigation data of any level we make.
constexpr std::size_t kMaxNavTextLength = 64u << 20;
// save refuses to write a path that does not start with this.
constexpr const char* kNavMeshFolder = "Content/NavMesh/";
constexpr int kObstacleSettleSteps = 10;

bool runMode() { return runState().runtimeActive; }

// Fails on text without a leading number and on NaN or infinity. Text after the number is ignored,
// so "1.5abc" gives 1.5.
float readFloat(const char* text, bool& ok)
{
    char* end = nullptr;
    const float v = std::strtof(text, &end);
    ok = end != text && std::isfinite(v);
    return v;
}

// The numbers of a "1.0, 2.0, 3.0" list, empty parts dropped; false when any is not finite.
bool readFloatList(const char* text, std::vector<float>& out)
{
    out.clear();
    std::string s(text ? text : "");
    std::size_t pos = 0;
    // The <= lets the part after the last comma be seen: "1, 2," splits into "1", " 2" and an
    // empty part, which is dropped, leaving two numbers.
    while (pos <= s.size()) {
        std::size_t end = s.find(',', pos);
        if (end == std::string::npos)
            end = s.size();
        const std::string part = s.substr(pos, end - pos);
        if (part.find_first_not_of(" \t") != std::string::npos) {
            bool ok = false;
            // The value is stored before it is judged, so after a false return the list ends with
            // the bad number and must not be used.
            out.push_back(readFloat(part.c_str(), ok));
            if (!ok)
                return false;
        }
        pos = end + 1;
    }
    return true;
}

// Writes the list form that readFloatList takes. The largest float needs 39 digits, a sign, a
// point and 6 decimals, 47 characters, so the buffer holds any value.
std::string formatFloats(const float* v, int n)
{
    std::string s;
    char buffer[64];
    for (int i = 0; i < n; ++i) {
        std::snprintf(buffer, sizeof(buffer), "%0.6f", v[i]);
        if (i)
            s += ", ";
        s += buffer;
    }
    return s;
}

// What a load works on, filled off the main thread and handed over on it.
struct NavLoadPayload
{
    std::string text;
    // Declared before data and so destroyed after it: the cache in data was given bare pointers to
    // these plug-ins.
    std::shared_ptr<NavPluginSet> plugins;
    std::vector<float> disabledPositions;
    float stepHeight = 0.9f;
    float minRegion = 8.0f;
    NavLoadedData data;
    NavPolyMarks marks;
    float largestIsland = 0.0f;
    bool ok = false;
    std::string error;
};

// Touches nothing but the payload, which is what lets it run on a worker thread while the object
// carries on.
void decodePayload(NavLoadPayload& p)
{
    // The upper limit also keeps the length within an int for the cast below.
    if (p.text.size() < 2 || p.text.size() > kMaxNavTextLength) {
        p.error = "navigation data text has a wrong length";
        return;
    }
    int size = 0;
    unsigned char* bytes = base64Decode(p.text.c_str(), static_cast<int>(p.text.size()), &size);
    if (!bytes) {
        p.error = "navigation data is not base64";
        return;
    }
    p.ok = decodeNavigationData(bytes, static_cast<std::size_t>(size), p.plugins->plugins(), p.data, p.error);
    // The decoder copies the tiles it keeps, so the buffer can go whether or not it succeeded.
    std::free(bytes);
    if (!p.ok)
        return;
    // The marks are sized from the tiles, so this has to wait until the mesh is built and come
    // before the islands are flooded.
    p.marks.init(*p.data.mesh);
    // Islands and disabled places are the tile cache's business; a lone Detour tile is kept whole.
    if (p.data.cache)
        p.largestIsland = disableNavRegions(*p.data.mesh, p.marks, p.disabledPositions, p.stepHeight, p.minRegion);
}

// The file a navigation text came from, for log lines: its own file, else the level.
std::string dataSource(const core::stringc& navMeshPath)
{
    if (!navMeshPath.empty())
        return navMeshPath.c_str();
    if (sceneServices().getLevelFileName)
        return sceneServices().getLevelFileName().c_str();
    return "";
}

// Tested by ranges instead of isalnum, so the locale has no say in which file names come out.
bool isValidNameChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

scene::ISceneNode* createNavMeshObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new NavMeshObject(parent, manager, -1);
}

} // namespace

// The allocator is sized for a square layer of this many cells a side, so tileCells must not be
// smaller than the tiles of the data to be loaded.
NavPluginSet::NavPluginSet(int tileCells) : allocator(TileCacheLinearAllocator::capacityForTile(tileCells, tileCells))
{}

void registerNavigationTypes()
{
    registerSceneObjectClass(SOT_NAV_MESH, &createNavMeshObject);
    registerWaypointTypes();
    // Lets other code measure a walk without knowing this class. The hook answers -1 both for an
    // object that is no navigation mesh and for NoPath, which is turned into -1 here.
    sceneServices().navigationPathLength = [](SceneObject* navMesh, SceneObject*, const core::vector3df& from,
                                              const core::vector3df& to) -> f32 {
        // Characters bring their own mesh later; without one there is no walk to measure.
        auto* nav = dynamic_cast<NavMeshObject*>(navMesh);
        if (!nav)
            return -1.0f;
        const float d = nav->getPathDistance(from, to);
        return d >= NavMeshObject::NoPath ? -1.0f : d;
    };
}

NavMeshObject::NavMeshObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id)
    : SceneObject(parent, manager, id, SOT_NAV_MESH)
{
    setAutomaticCulling(scene::EAC_OFF);
    // The destructor takes the object out again, so the list holds bare pointers to living objects
    // only.
    liveNavMeshes().push_back(this);
}

std::vector<NavMeshObject*>& NavMeshObject::liveNavMeshes()
{
    // A local static is built on first use, so the list does not depend on the order in which
    // globals are initialised.
    static std::vector<NavMeshObject*> meshes;
    return meshes;
}

const std::vector<NavMeshObject*>& NavMeshObject::allNavMeshes() { return liveNavMeshes(); }

NavMeshObject::~NavMeshObject()
{
    std::erase(liveNavMeshes(), this);
    // A load still running finds this object's handle cleared and drops its result.
    m_characterQueries.clear();
    m_newCharacterQueries.clear();
    releaseNavigation();
    // The queries and the tile cache let go before the mesh they work on is freed.
    m_sharedQuery.init(nullptr);
    m_mesh.reset();
}

const PropertyTable& NavMeshObject::properties()
{
    using S = NavMeshObject;
    // Built once, on the first call, and chained to the base class's table, so these entries come
    // on top of SceneObject's.
    static const PropertyTable table = makePropertyTable<S>(&SceneObject::properties(), [](auto& t) {
        t.add("SaveExternal", &S::m_saveExternal);
        t.add("NavMeshPath", &S::m_navMeshPath).as(PVK_PATH);
        t.add("ObjectIDs", &S::getObjectIdsText, &S::setObjectIdsText).as(PVK_EXPRESSION);
        t.add("ExcludeTags", &S::getExcludeTagsText, &S::setExcludeTagsText).as(PVK_EXPRESSION);
        t.add("MaxSlope", &S::m_maxSlope);
        t.add("AgentRadius", &S::m_agentRadius);
        t.add("AgentHeight", &S::m_agentHeight);
        t.add("StepHeight", &S::m_stepHeight);
        t.add("MinRegion", &S::m_minRegion);
        t.add("TileSize", &S::m_tileSize);
        t.add("BoundaryMax", &S::m_boundaryMax);
        t.add("BoundaryMin", &S::m_boundaryMin);
        t.add("ClimbingWaypointIDs", &S::m_climbingWaypointIds);
    });
    return table;
}

// A null parent or manager means this object's own. The copy starts without a path and without
// baked text, so it needs a bake of its own before it can answer questions.
scene::ISceneNode* NavMeshObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    if (!newParent)
        newParent = Parent;
    if (!newManager)
        newManager = SceneManager;
    auto* copy = new NavMeshObject(newParent, newManager, -1);
    const s32 id = registerObjectId(copy, -1);
    copy->cloneMembers(this, newManager);
    copy->removeDebugChildren();
    copyAttributesThroughSet(*this, *copy);
    // A clone shares no file: it would otherwise overwrite this object's when baked.
    copy->m_navMeshPath = "";
    copy->m_compressedData.clear();
    // The new id is set after the attributes have been copied, so that an id among them cannot
    // replace it.
    if (id > 0)
        copy->setID(id);
    // A parent holds the copy; without one the caller owns the creation reference.
    if (newParent)
        copy->drop();
    return copy;
}

void NavMeshObject::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    out->addBool("BuildNavMesh", m_buildRequested);
    // The text is left empty when a file holds it, so the mesh is not stored twice, and in
    // checkpoints, which leave it out altogether.
    const bool checkpoint = sceneServices().isSavingCheckpoint && sceneServices().isSavingCheckpoint();
    out->addString("NavMeshData", (checkpoint || !m_navMeshPath.empty()) ? "" : m_compressedData.c_str());
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (forEditor)
        out->addEnum("Tool", m_tool.c_str(), navToolLiterals);
    SceneObject::serializeAttributes(out, options);
    // Figures for the editor to show; deserializeAttributes here does not read them back.
    if (forEditor) {
        out->addVector3d("CurrentBoundaryMax", m_bounds.MaxEdge);
        out->addVector3d("CurrentBoundaryMin", m_bounds.MinEdge);
        out->addVector3d("CurrentBoundaryExtents", m_bounds.MaxEdge - m_bounds.MinEdge);
        out->addInt("TileCount", m_tileCount);
        out->addInt("MaxConectedTiles", m_maxConnectedTiles);
    }
}

// The order matters: the base class fills the properties, the sizes are repaired, and only then is
// data loaded, because loading uses the agent radius, the step height, the minimum region and the
// cells a tile.
void NavMeshObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    SceneObject::deserializeAttributes(in, options);
    // Sizes a bake and the off-mesh links are made from: a value that is not a finite,
    // non-negative size of a level falls back to its default, with a line naming it. A tile
    // must also have a size: the cell sizes are the tile's divided, and 0 / 0 is no cell count.
    const struct
    {
        const c8* name;
        f32* value;
        f32 fallback;
        bool positive;
    } sizes[] = {{"MaxSlope", &m_maxSlope, 45.0f, false},      {"AgentRadius", &m_agentRadius, 1.5f, false},
                 {"AgentHeight", &m_agentHeight, 6.0f, false}, {"StepHeight", &m_stepHeight, 0.9f, false},
                 {"MinRegion", &m_minRegion, 8.0f, false},     {"TileSize", &m_tileSize, 20.0f, true}};
    // Written so that NaN fails and falls back as well. Zero is accepted except for TileSize: a
    // radius of -1 becomes 1.5, a tile size of 0 becomes 20, but a step height of 0 stays.
    for (const auto& size : sizes)
        if (!(*size.value >= 0.0f && *size.value <= 10000.0f) || (size.positive && !(*size.value > 0.0f))) {
            logWithObject((std::string("Warning: NavMeshObject: \"") + size.name
                           + "\" is not a usable size; the default is used.")
                              .c_str(),
                          this);
            *size.value = size.fallback;
        }
    // Derived now because loadNavigation sizes the plug-ins' allocator from tileCells.
    m_config.agentRadius = m_agentRadius;
    m_config.tileSize = m_tileSize;
    m_config.deriveCellSizes();
    if (in->existsAttribute("Tool"))
        m_tool = in->getAttributeAsString("Tool");
    if (in->existsAttribute("BuildNavMesh"))
        m_buildRequested = in->getAttributeAsBool("BuildNavMesh");

    bool embedded = false;
    // A requested bake is only noted here; OnAnimate performs it outside run mode. Otherwise the
    // object's file is tried first, then the text in the level, and with neither a bake is noted
    // as well.
    if (m_buildRequested) {
        m_needsBuild = true;
    } else {
        if (!loadOffMeshData()) {
            if (in->existsAttribute("NavMeshData"))
                m_compressedData = in->getAttributeAsString("NavMeshData").c_str();
            // The file gave no data, so its path is dropped. The mesh then counts as embedded, and
            // the external-save step below may choose a new path.
            m_navMeshPath = "";
            if (m_compressedData.empty())
                m_needsBuild = true;
            else
                embedded = true;
        }
        if (!m_needsBuild) {
            releaseNavigation();
            loadNavigation();
        }
    }
    if (!runMode() && !m_saveExternal && sceneServices().getLevelPath
        && levelForcesExternalSave(sceneServices().getLevelPath().c_str()))
        m_saveExternal = true;
    // With a bake pending it is enough to set the path, as buildNavigation saves to it. Embedded
    // text needs no bake, so it is written out at once.
    if (!runMode() && m_saveExternal && (m_needsBuild || embedded) && m_navMeshPath.empty()) {
        m_navMeshPath = defaultNavMeshPath();
        if (embedded)
            save();
    }
    // The request is used up: m_needsBuild carries it from here, and the next save writes it as
    // false.
    m_buildRequested = false;
}

// Only the last two parts of the path count, and case matters: "Content/Levels/Camp.irr" matches,
// "Levels/Old/Camp.irr" does not. Null and the empty string give false.
bool NavMeshObject::levelForcesExternalSave(const char* levelPath)
{
    static constexpr const char* kLevels[] = {
        "Beach_Inner.irr",    "Beach_Outer.irr", "Camp.irr",         "Desert_Inner.irr",    "Desert_Outer.irr",
        "FinalBattle.irr",    "Forest_Base.irr", "Forest_Inner.irr", "Forest_Tutorial.irr", "Mountain_Inner.irr",
        "Mountain_Outer.irr", "Queens_Lair.irr", "Test.irr"};
    // The path's parts between slashes, empty ones skipped.
    std::vector<std::string> parts;
    std::string part;
    for (const char* c = levelPath ? levelPath : "";; ++c) {
        // The closing zero is treated like a slash, so the last part is stored before the loop
        // ends.
        if (*c == '/' || *c == 0) {
            if (!part.empty())
                parts.push_back(part);
            part.clear();
            if (*c == 0)
                break;
        } else {
            part += *c;
        }
    }
    if (parts.size() < 2 || parts[parts.size() - 2] != "Levels")
        return false;
    for (const char* name : kLevels)
        if (parts.back() == name)
            return true;
    return false;
}

// Level "Content/Levels/Camp.irr", id 12 and name "Nav 1" give "Content/NavMesh/Camp_12_Nav1.xml".
// The id keeps objects of the same name in one level from sharing a file.
core::stringc NavMeshObject::defaultNavMeshPath() const
{
    core::stringc level = sceneServices().getLevelFileName ? sceneServices().getLevelFileName() : core::stringc();
    std::string base(level.c_str());
    for (std::size_t at; (at = base.find(".irr")) != std::string::npos;)
        base.erase(at, 4);
    const std::size_t slash = base.find_last_of("/\\");
    if (slash != std::string::npos)
        base.erase(0, slash + 1);
    // Characters outside the allowed set are dropped, not replaced, so a name cannot bring a slash
    // or a dot into the path. MaxNameLength counts the characters kept.
    std::string name;
    for (const char* c = getName(); c && *c && name.size() < MaxNameLength; ++c)
        if (isValidNameChar(*c))
            name += *c;
    std::string cleanBase;
    for (char c : base)
        if (isValidNameChar(c))
            cleanBase += c;
    char id[16];
    std::snprintf(id, sizeof(id), "%d", getID());
    return core::stringc((kNavMeshFolder + cleanBase + "_" + id + "_" + name + ".xml").c_str());
}

// ---------------------------------------------------------------------------- files

bool NavMeshObject::save()
{
    // Without a path the data lives in the level's attributes and there is nothing to write.
    if (m_navMeshPath.empty())
        return false;
    if (!isAllowedContentPath(m_navMeshPath.c_str(), dataSource(core::stringc()).c_str(), "NavMeshPath"))
        return false;
    // Writing is held to a narrower rule than reading: loadOffMeshData takes any path
    // isAllowedContentPath accepts, while this also demands the folder at the very start.
    if (std::strncmp(m_navMeshPath.c_str(), kNavMeshFolder, std::strlen(kNavMeshFolder)) != 0) {
        logWithObject(("Warning: NavMeshObject: \"" + std::string(m_navMeshPath.c_str())
                       + "\" lies outside Content/NavMesh/; not written.")
                          .c_str(),
                      this);
        return false;
    }
    XmlWriter w;
    w.writeHeader();
    w.writeElement("NavMesh");
    w.writeLineBreak();
    w.writeElement("string", {{"name", "CompressedData"}, {"value", m_compressedData}}, true);
    w.writeLineBreak();
    // Each connection is six floats, its start and then its end. Radius, area, flags and user id
    // are not written, since loadOffMeshData sets them afresh.
    for (int i = 0; i < m_connections.count; ++i) {
        w.writeElement("OffMeshConnection",
                       {{"StartEnd", formatFloats(&m_connections.verts[i * 6], 6)},
                        {"Bidirectional", m_connections.direction[i] ? "true" : "false"}},
                       true);
        w.writeLineBreak();
    }
    for (std::size_t i = 0; i + 2 < m_disabledPositions.size(); i += 3) {
        w.writeElement("string", {{"name", "DisabledPosition"}, {"value", formatFloats(&m_disabledPositions[i], 3)}},
                       true);
        w.writeLineBreak();
    }
    w.writeClosingTag("NavMesh");
    w.writeLineBreak();
    // The error can be ignored: if the folder is missing after this, writing the file fails below
    // and is logged there.
    std::error_code ignored;
    std::filesystem::create_directories(std::filesystem::path(m_navMeshPath.c_str()).parent_path(), ignored);
    if (!w.saveToFile(m_navMeshPath.c_str())) {
        logWithObject("ERROR: NavMeshObject: the navigation-mesh file could not be written.", this);
        return false;
    }
    return true;
}

// Returns whether the file held baked data. Connections and disabled positions are taken over even
// when it did not, so a file with links alone still feeds the next bake.
bool NavMeshObject::loadOffMeshData()
{
    if (m_navMeshPath.empty())
        return false;
    if (!isAllowedContentPath(m_navMeshPath.c_str(), dataSource(core::stringc()).c_str(), "NavMeshPath"))
        return false;
    std::unique_ptr<XmlReader> reader = XmlReader::open(m_navMeshPath.c_str());
    if (!reader)
        return false;
    // Emptied only once the file is open, so a missing or refused file leaves the present links
    // and positions alone.
    m_connections.count = 0;
    m_disabledPositions.clear();
    bool found = false;
    std::vector<float> values;
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT)
            continue;
        const char* element = reader->getNodeName();
        if (std::strcmp(element, "string") == 0) {
            const char* name = reader->getAttributeValueSafe("name");
            if (std::strcmp(name, "CompressedData") == 0) {
                m_compressedData = reader->getAttributeValueSafe("value");
                found = true;
            } else if (std::strcmp(name, "DisabledPosition") == 0) {
                if (readFloatList(reader->getAttributeValueSafe("value"), values) && values.size() >= 3
                    && NavPathQuery::isUsable(values.data()))
                    m_disabledPositions.insert(m_disabledPositions.end(), values.begin(), values.begin() + 3);
            }
        } else if (std::strcmp(element, "OffMeshConnection") == 0
                   && m_connections.count < NavOffMeshConnections::MaxConnections) {
            // A bad entry is skipped before a slot is taken, which keeps the arrays without gaps.
            if (!readFloatList(reader->getAttributeValueSafe("StartEnd"), values) || values.size() < 6
                || !NavPathQuery::isUsable(&values[0]) || !NavPathQuery::isUsable(&values[3]))
                continue;
            const int i = m_connections.count++;
            std::memcpy(&m_connections.verts[i * 6], values.data(), 6 * sizeof(float));
            // Detour reads 1 as passable both ways and 0 as start to end only. Anything but the
            // exact text "true" means one way.
            m_connections.direction[i] = std::strcmp(reader->getAttributeValueSafe("Bidirectional"), "true") == 0;
            // The links take the agent's radius, which is why deserializeAttributes must have read
            // and repaired it before calling this.
            m_connections.radius[i] = m_agentRadius;
            m_connections.areas[i] = 0;
            // Detour's filter lets a polygon through only if it shares a flag with the filter, so
            // a link with no flags could never be used.
            m_connections.flags[i] = 1;
            // The number follows the slot: the third link gets 1002.
            m_connections.userIds[i] = 1000u + static_cast<unsigned>(i);
        }
    }
    return found;
}

// ---------------------------------------------------------------------------- loading

void NavMeshObject::releaseNavigation()
{
    // Obstacle references mean nothing without the cache that gave them out, so they go with it.
    // The mesh is left to the caller.
    m_obstacles.clear();
    // Before the plug-ins, to which the cache holds bare pointers.
    m_cache.reset();
    m_plugins.reset();
    m_marks.clear();
}

// Decodes in place outside run mode, without a worker pool or off the main thread; otherwise a job
// does it and there is no mesh until it completes. With no text it returns at once and keeps the
// present mesh.
void NavMeshObject::loadNavigation()
{
    if (m_compressedData.empty())
        return;
    // All queries are detached before the mesh goes; publish attaches them to the new one.
    m_sharedQuery.init(nullptr);
    for (auto* records : {&m_characterQueries, &m_newCharacterQueries})
        for (QueryRecord& record : *records)
            record.second->init(nullptr);
    m_mesh.reset();
    releaseNavigation();

    auto payload = std::make_shared<NavLoadPayload>();
    // The job works on copies, as the object's own members may change or vanish while it runs.
    payload->text = m_compressedData;
    // The cell count is a float, so the cast drops the fraction and the added one makes up for it:
    // 60.06 gives room for 61 cells.
    payload->plugins = std::make_shared<NavPluginSet>(static_cast<int>(m_config.tileCells) + 1);
    payload->plugins->connections = m_connections;
    payload->disabledPositions = m_disabledPositions;
    payload->stepHeight = m_stepHeight;
    payload->minRegion = m_minRegion;
    // Tells a stale result from a current one: if a second load starts while the first is in its
    // job, the counter goes from 1 to 2, and the first job's completion, holding 1, drops its
    // mesh.
    const unsigned generation = ++m_loadGeneration;

    WorkerPool* pool = WorkerPool::getInstance();
    if (!runMode() || !pool || !isMainThread()) {
        decodePayload(*payload);
        if (!payload->ok) {
            logWithObject(("ERROR: NavMeshObject: navigation data of \"" + dataSource(m_navMeshPath)
                           + "\" refused: " + payload->error)
                              .c_str(),
                          this);
            return;
        }
        m_marks = std::move(payload->marks);
        publish(std::move(payload->data), payload->plugins, payload->largestIsland);
        return;
    }

    // The job fills its own payload; the main thread hands it over only while this object and
    // this load are still current.
    m_loadPending = true;
    auto* job = new WorkerJob();
    job->work = [payload](WorkerJob*) { decodePayload(*payload); };
    // The handle stands in for a bare this: it gives null once the object is gone, which the
    // completion checks first.
    auto handle = std::make_shared<SceneObjectHandle>(this);
    const std::string path = dataSource(m_navMeshPath);
    job->completed = [payload, handle, generation, path](WorkerJob*) {
        auto* self = static_cast<NavMeshObject*>(handle->get());
        // The pending flag is left alone here, since it then belongs to the newer load.
        if (!self || self->m_loadGeneration != generation)
            return;
        self->m_loadPending = false;
        if (!payload->ok) {
            logWithObject(
                ("ERROR: NavMeshObject: navigation data of \"" + path + "\" refused: " + payload->error).c_str(), self);
            return;
        }
        self->m_marks = std::move(payload->marks);
        self->publish(std::move(payload->data), payload->plugins, payload->largestIsland);
    };
    pool->post(job, JobQueueId::Content);
}

// Expects the queries to be detached already, as loadNavigation leaves them, because the
// assignment below replaces the mesh. The plug-ins are kept as long as the cache that uses them.
void NavMeshObject::publish(NavLoadedData&& data, std::shared_ptr<NavPluginSet> plugins, float largestIsland)
{
    m_loadPending = false;
    const bool tiled = data.cache != nullptr;
    m_mesh = std::move(data.mesh);
    m_cache = std::move(data.cache);
    m_plugins = std::move(plugins);
    // Statistics are taken only from the load that follows a bake; an ordinary load leaves them as
    // they are.
    if (m_statisticsPending && tiled)
        m_tileCount = data.tileCount;

    // A mesh without tiles keeps this small box. The first tile replaces it instead of growing it,
    // or the box round the origin would be part of every result.
    m_bounds = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    bool first = true;
    const dtNavMesh* mesh = m_mesh.get();
    for (int i = 0; i < mesh->getMaxTiles(); ++i) {
        const dtMeshTile* tile = mesh->getTile(i);
        if (!tile->header)
            continue;
        const core::vector3df mn(tile->header->bmin[0], tile->header->bmin[1], tile->header->bmin[2]);
        const core::vector3df mx(tile->header->bmax[0], tile->header->bmax[1], tile->header->bmax[2]);
        if (first)
            m_bounds = core::aabbox3df(mn, mx);
        else {
            m_bounds.addInternalPoint(mn);
            m_bounds.addInternalPoint(mx);
        }
        first = false;
    }
    // Zero means no cap, and a cap can only shrink the bounds: with tiles reaching X = 80, a cap
    // of 50 gives 50, while one of 100 leaves 80.
    const float maxCaps[3] = {m_boundaryMax.X, m_boundaryMax.Y, m_boundaryMax.Z};
    const float minCaps[3] = {m_boundaryMin.X, m_boundaryMin.Y, m_boundaryMin.Z};
    float* mx[3] = {&m_bounds.MaxEdge.X, &m_bounds.MaxEdge.Y, &m_bounds.MaxEdge.Z};
    float* mn[3] = {&m_bounds.MinEdge.X, &m_bounds.MinEdge.Y, &m_bounds.MinEdge.Z};
    for (int i = 0; i < 3; ++i) {
        if (maxCaps[i] != 0.0f && maxCaps[i] < *mx[i])
            *mx[i] = maxCaps[i];
        if (minCaps[i] != 0.0f && minCaps[i] > *mn[i])
            *mn[i] = minCaps[i];
    }

    m_sharedQuery.init(m_mesh.get());
    for (auto* records : {&m_characterQueries, &m_newCharacterQueries})
        for (QueryRecord& record : *records)
            record.second->init(m_mesh.get());
    if (tiled && m_statisticsPending) {
        // The area of the largest island counted in whole tiles: 1000 square units with a tile
        // size of 20 are 1000 / 400 = 2.5, stored as 2.
        if (largestIsland > 0.0f && m_tileSize > 0.0f)
            m_maxConnectedTiles = static_cast<s32>(largestIsland / (m_tileSize * m_tileSize));
        m_statisticsPending = false;
    }
    // In run mode the mesh is all that is needed and the text is only memory. Outside it the text
    // has to stay, for it is what gets saved.
    if (runMode())
        m_compressedData.clear();
}

// ---------------------------------------------------------------------------- per tick and the bake

NavPathQuery* NavMeshObject::getCharacterQuery(SceneObject* character)
{
    if (!character)
        return nullptr;
    // Both lists are searched, because a record made since the last OnAnimate is still in the
    // second one.
    for (auto* records : {&m_characterQueries, &m_newCharacterQueries})
        for (QueryRecord& record : *records)
            if (record.first.get() == character)
                return record.second.get();
    // The mesh may be null while a load runs; publish attaches this query later along with the
    // others.
    auto query = std::make_unique<NavPathQuery>();
    query->init(m_mesh.get());
    m_newCharacterQueries.emplace_back(SceneObjectHandle(character), std::move(query));
    // The query sits behind a unique_ptr, so its address stays good when the lists grow or
    // OnAnimate moves the record. It ends with the record, once the character is gone.
    return m_newCharacterQueries.back().second.get();
}

void NavMeshObject::OnAnimate(u32 timeMs)
{
    // Comes first, so that the cache update below already works on a fresh bake.
    updateNavMesh();
    // Records made during the last tick join the others; those of characters that went, go.
    for (QueryRecord& record : m_newCharacterQueries)
        if (record.first.get())
            m_characterQueries.push_back(std::move(record));
    m_newCharacterQueries.clear();
    std::erase_if(m_characterQueries, [](const QueryRecord& record) { return !record.first.get(); });
    // Obstacles of objects that are gone come out first.
    for (std::size_t i = 0; i < m_obstacles.size();) {
        // The index moves on only when nothing was erased, since the next entry slides into its
        // place. An obstacle the cache would not remove stays listed and is tried again next tick.
        if (!m_obstacles[i].first.get() && m_cache && dtStatusSucceed(m_cache->removeObstacle(m_obstacles[i].second)))
            m_obstacles.erase(m_obstacles.begin() + static_cast<std::ptrdiff_t>(i));
        else
            ++i;
    }
    // Carries on with the tile rebuilding that settleObstacles left unfinished.
    if (m_cache && m_mesh)
        m_cache->update(runState().getDeltaTime(), m_mesh.get());
    SceneObject::OnAnimate(timeMs);
}

// While the ObjectIDs text is empty the request stays open, so the bake starts as soon as objects
// are named.
void NavMeshObject::updateNavMesh()
{
    if (runMode() || !m_needsBuild || !*m_objectIds.getText())
        return;
    buildNavigation();
    // Cleared whether or not the bake worked, or a failing one would run again each tick. The
    // reload then uses whatever text there is: after a bake that found no input, that is still the
    // previous mesh.
    m_needsBuild = false;
    releaseNavigation();
    loadNavigation();
}

namespace {

// Every buffer of the node's mesh in world space, scaled about the node by the factor first.
void appendMeshNode(NavBuildGeometry& geometry, scene::IMeshSceneNode* node, float scale = 1.0f)
{
    node->updateAbsolutePosition();
    core::matrix4 m = node->getAbsoluteTransformation();
    if (scale != 1.0f) {
        // Multiplied from the right, the scale acts on the vertices before the node's own
        // transformation, so the shape shrinks about its origin and stays in place.
        core::matrix4 shrink;
        shrink.setScale(core::vector3df(scale, scale, scale));
        m *= shrink;
    }
    scene::IMesh* mesh = node->getMesh();
    for (u32 b = 0; b < mesh->getMeshBufferCount(); ++b) {
        scene::IMeshBuffer* buffer = mesh->getMeshBuffer(b);
        std::vector<float> verts;
        for (u32 v = 0; v < buffer->getVertexCount(); ++v) {
            core::vector3df p = buffer->getPosition(v);
            m.transformVect(p);
            verts.insert(verts.end(), {p.X, p.Y, p.Z});
        }
        // Both index widths: a 32-bit buffer read as 16-bit gives garbage triangles.
        std::vector<int> indices(buffer->getIndexCount());
        if (buffer->getIndexType() == video::EIT_32BIT) {
            // getIndices is declared as 16-bit whatever the buffer holds, hence the cast. Masking
            // off the top bit keeps an index from turning negative as an int.
            const u32* src = reinterpret_cast<const u32*>(buffer->getIndices());
            for (u32 i = 0; i < buffer->getIndexCount(); ++i)
                indices[i] = static_cast<int>(src[i] & 0x7fffffff);
        } else {
            const u16* src = buffer->getIndices();
            for (u32 i = 0; i < buffer->getIndexCount(); ++i)
                indices[i] = src[i];
        }
        geometry.append(verts.data(), static_cast<int>(buffer->getVertexCount()), indices.data(),
                        static_cast<int>(indices.size()));
    }
}

} // namespace

// hasInput is set for an object that has a shape even if ExcludeTags then rejects it. Excluding
// everything is thus not reported as a missing input mesh.
void NavMeshObject::gatherGeometry(NavBuildGeometry& geometry, bool& hasInput)
{
    std::vector<SceneObject*> objects;
    collectExpressionMatches(nullptr, m_objectIds.getText(), objects);
    m_excludeTags.compileFor(this, "ExcludeTags");
    for (SceneObject* object : objects) {
        // A trigger gives the mesh of its bound shape, which it has while editor geometry is on.
        if (auto* trigger = dynamic_cast<TriggerObject*>(object)) {
            scene::IMeshSceneNode* node = trigger->updateBoundShapeNode();
            if (!node || !node->getMesh())
                continue;
            hasInput = true;
            if (m_excludeTags.hasText() && m_excludeTags.acceptObject(trigger))
                continue;
            appendMeshNode(geometry, node);
            continue;
        }
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        if (!physics)
            continue;
        // The object's mesh children, else the box its bound describes.
        std::vector<scene::IMeshSceneNode*> meshNodes;
        // Debug children (the editor's placeholder of the bound) are no part of the level.
        for (scene::ISceneNode* child : physics->getChildren())
            if (!child->isDebugObject()
                && (child->getType() == scene::ESNT_MESH || child->getType() == scene::ESNT_CUBE
                    || child->getType() == scene::ESNT_OCTREE))
                if (auto* node = static_cast<scene::IMeshSceneNode*>(child); node->getMesh())
                    meshNodes.push_back(node);
        // Without a mesh, the placeholder that shows the bound in the editor.
        scene::IMeshSceneNode* placeholder = nullptr;
        // The shapes are tried in order: the object's mesh children, then the editor's
        // placeholder, then a box computed from the bound's extents.
        if (meshNodes.empty()) {
            physics->updatePlaceholderNode();
            scene::ISceneNode* shown = physics->getPlaceholderNode();
            if (shown && shown->getType() == scene::ESNT_MESH)
                if (auto* node = static_cast<scene::IMeshSceneNode*>(shown); node->getMesh())
                    placeholder = node;
        }
        // A box bound can be built from its numbers alone; any other bound without a mesh or a
        // placeholder adds nothing.
        const bool boxBound = physics->getBoundType() == BT_BOX;
        if (meshNodes.empty() && !placeholder && !boxBound)
            continue;
        hasInput = true;
        if (m_excludeTags.hasText() && m_excludeTags.acceptObject(physics))
            continue;

        physics->updateAbsolutePosition();
        for (scene::IMeshSceneNode* node : meshNodes)
            appendMeshNode(geometry, node);
        if (meshNodes.empty() && placeholder) {
            // The placeholder is drawn a hundredth larger than the bound it shows; the walls it
            // gives stand on the bound itself.
            appendMeshNode(geometry, placeholder, 0.990099f);
        } else if (meshNodes.empty()) {
            // Extents of zero on all axes stand for a box sized by the object's scale: a scale of
            // 4, 2, 1 gives half sizes of 2, 1 and 0.5.
            core::vector3df size = physics->getBoxExtents();
            if (size.X == 0 && size.Y == 0 && size.Z == 0)
                size = physics->getAbsoluteTransformation().getScale();
            // The absolute value matters for mirrored objects: a negative half size would swap
            // corners and turn the faces inwards.
            const core::vector3df h(std::fabs(size.X) * 0.5f, std::fabs(size.Y) * 0.5f, std::fabs(size.Z) * 0.5f);
            const core::vector3df c = physics->getLocalOffset();
            // Rotation and position only: the scale is left out because the extents are taken as
            // the final size.
            core::matrix4 m;
            m.setRotationDegrees(physics->getAbsoluteRotation());
            m.setTranslation(physics->getAbsolutePosition());
            float verts[24];
            for (int k = 0; k < 8; ++k) {
                // Corner 5 is binary 101, so it lies at +x, -y, +z. The bound's offset is added
                // before the transformation and therefore turns with the object.
                core::vector3df p(c.X + ((k & 1) ? h.X : -h.X), c.Y + ((k & 2) ? h.Y : -h.Y),
                                  c.Z + ((k & 4) ? h.Z : -h.Z));
                m.transformVect(p);
                verts[k * 3] = p.X;
                verts[k * 3 + 1] = p.Y;
                verts[k * 3 + 2] = p.Z;
            }
            // Corners by bit: 1 = +x, 2 = +y, 4 = +z; faces wound to face outwards.
            const int tris[] = {0, 1, 5, 0, 5, 4, 2, 6, 7, 2, 7, 3, 0, 4, 6, 0, 6, 2,
                                1, 3, 7, 1, 7, 5, 0, 2, 3, 0, 3, 1, 4, 5, 7, 4, 7, 6};
            geometry.append(verts, 8, tris, 36);
        }
    }
}

// Produces the text, not the mesh: updateNavMesh loads that text afterwards, so a fresh bake takes
// the same path as a file.
bool NavMeshObject::buildNavigation()
{
    m_sharedQuery.init(nullptr);
    for (auto* records : {&m_characterQueries, &m_newCharacterQueries})
        for (QueryRecord& record : *records)
            record.second->init(nullptr);
    releaseNavigation();
    m_bounds = core::aabbox3df(-1, -1, -1, 1, 1, 1);
    NavBuildGeometry geometry;
    bool hasInput = false;
    gatherGeometry(geometry, hasInput);
    if (!hasInput) {
        logMessage("NavMeshObject: Input mesh is not specified.");
        return false;
    }
    // Set again from the properties, which may have been edited since deserializeAttributes last
    // derived the cell sizes.
    m_config.maxSlope = m_maxSlope;
    m_config.agentRadius = m_agentRadius;
    m_config.agentHeight = m_agentHeight;
    m_config.stepHeight = m_stepHeight;
    m_config.tileSize = m_tileSize;
    m_config.deriveCellSizes();
    const float caps[6] = {m_boundaryMax.X, m_boundaryMax.Y, m_boundaryMax.Z,
                           m_boundaryMin.X, m_boundaryMin.Y, m_boundaryMin.Z};
    std::memcpy(m_config.boundaryMax, caps, sizeof(m_config.boundaryMax));
    std::memcpy(m_config.boundaryMin, caps + 3, sizeof(m_config.boundaryMin));
    NavBuildResult result;
    if (!buildNavigationData(geometry, m_config, &m_connections, result))
        return false;
    m_bounds =
        core::aabbox3df(result.bmin[0], result.bmin[1], result.bmin[2], result.bmax[0], result.bmax[1], result.bmax[2]);
    m_tileCount = result.tileCount;
    // Tells the publish that follows to take the tile count and the island size from this data.
    m_statisticsPending = true;
    int length = 0;
    char* text = base64Encode(reinterpret_cast<const unsigned char*>(result.bytes.data()),
                              static_cast<int>(result.bytes.size()), &length);
    if (!text) {
        logWithObject("ERROR: NavMeshObject: the navigation data could not be encoded.", this);
        return false;
    }
    // After this point a failure to write the file no longer loses the bake, because the text is
    // already in place.
    m_compressedData.assign(text, static_cast<std::size_t>(length));
    std::free(text);
    // The bake is for the file: one that could not be written fails the build, though the
    // built data stays for this run.
    if (!m_navMeshPath.empty() && !save())
        return false;
    return true;
}

// ---------------------------------------------------------------------------- queries

core::vector3df NavMeshObject::defaultExtents(float vertical) const
{
    // Reach to each side of the point, not full width: an agent radius of 1.5 searches 2.25
    // sideways.
    return core::vector3df(m_agentRadius * 1.5f, vertical, m_agentRadius * 1.5f);
}

// Gives one point, the next to walk to, and not the whole path. The shared query does the work,
// without a record for a character.
core::vector3df NavMeshObject::findPath(const core::vector3df& start, const core::vector3df& end, bool rejectPartial,
                                        const core::vector3df& extents, int* offMeshNote)
{
    const float s[3] = {start.X, start.Y, start.Z};
    const float e[3] = {end.X, end.Y, end.Z};
    const float x[3] = {extents.X, extents.Y, extents.Z};
    float out[3];
    m_sharedQuery.getNextPoint(s, e, x, rejectPartial, out, offMeshNote);
    return core::vector3df(out[0], out[1], out[2]);
}

core::vector3df NavMeshObject::findPath(const core::vector3df& start, const core::vector3df& end, bool rejectPartial)
{
    return findPath(start, end, rejectPartial, defaultExtents(12.0f));
}

float NavMeshObject::getPathDistance(const core::vector3df& start, const core::vector3df& end,
                                     const core::vector3df& extents)
{
    // Extents of about zero mean that the caller gave none.
    const core::vector3df ext = extents.equals(core::vector3df(0, 0, 0), 0.000001f) ? defaultExtents(12.0f) : extents;
    const float s[3] = {start.X, start.Y, start.Z};
    const float e[3] = {end.X, end.Y, end.Z};
    const float x[3] = {ext.X, ext.Y, ext.Z};
    return m_sharedQuery.getPathLength(s, e, x);
}

bool NavMeshObject::isReachable(const core::vector3df& start, const core::vector3df& end,
                                const core::vector3df& extents)
{
    // The default vertical reach is 4 here against 12 for paths, so a point far above or below the
    // mesh is less readily matched to it.
    const core::vector3df ext = extents.equals(core::vector3df(0, 0, 0), 0.000001f) ? defaultExtents(4.0f) : extents;
    const float s[3] = {start.X, start.Y, start.Z};
    const float e[3] = {end.X, end.Y, end.Z};
    const float x[3] = {ext.X, ext.Y, ext.Z};
    return m_sharedQuery.canReach(s, e, x);
}

bool NavMeshObject::isPointOnNavMesh(const core::vector3df& point, float horizontal, float vertical,
                                     float referenceHeight)
{
    if (!m_sharedQuery.hasMesh())
        return false;
    const float p[3] = {point.X, point.Y, point.Z};
    const float ext[3] = {horizontal, vertical, horizontal};
    if (!m_sharedQuery.fitsTiles(p, ext))
        return false;
    dtPolyRef ref = 0;
    float nearest[3];
    m_sharedQuery.query()->findNearestPoly(p, ext, &m_sharedQuery.filter(), &ref, nearest);
    // A zero reference means that no polygon lies within the search box.
    if (!ref)
        return false;
    // The mesh point may lie less than 1 above the reference height and less than the vertical
    // reach below the point. With a reference of 10, a point at 9 and a reach of 4, heights
    // between 5 and 11 pass, both ends excluded.
    return referenceHeight - nearest[1] > -1.0f && nearest[1] > point.Y - vertical;
}

bool NavMeshObject::isOnNavMesh(SceneObject* object)
{
    if (!object)
        return false;
    core::vector3df p = object->getAbsolutePosition();
    const float top = object->getTransformedBoundingBox().MaxEdge.Y;
    float h = m_agentRadius * 1.5f;
    float v = 12.0f;
    // A waypoint brings its own reach, its radius sideways and half its height up and down, and
    // one set to ignore the mesh is never on it.
    if (auto* waypoint = dynamic_cast<WaypointObject*>(object)) {
        if (waypoint->getIgnoreNavMesh())
            return false;
        h = waypoint->getRadius();
        v = waypoint->getHeight() * 0.5f;
    } else if (top - p.Y > 0.5f) {
        // Objects rising more than half a unit above their position are tested half a unit lower:
        // at height 5 with a top of 7 the point is 4.5, while the top is still passed as 7.
        p.Y -= 0.5f;
    }
    return isPointOnNavMesh(p, h, v, top);
}

// best is a squared distance and works both ways: the caller starts it at the largest one allowed,
// and both outputs change only when a nearer waypoint is found. It looks below this object first,
// then at the listed waypoints and what hangs below them.
void NavMeshObject::findClosestClimbingWaypoint(SceneObject*& waypoint, float& best, SceneObject* object)
{
    if (!object)
        return;
    const core::vector3df from = object->getAbsolutePosition();
    // The lambda is handed itself as an argument because it has no name of its own to recurse by.
    auto visit = [&](auto& self, scene::ISceneNode* node) -> void {
        for (scene::ISceneNode* child : node->getChildren()) {
            if (SceneObject* w = sceneObjectCast(child, SOT_WAYPOINT)) {
                const float d = w->getAbsolutePosition().getDistanceFromSQ(from);
                if (d < best) {
                    best = d;
                    waypoint = w;
                }
            }
            self(self, child);
        }
    };
    visit(visit, this);
    std::vector<SceneObject*> listed;
    collectExpressionMatches(nullptr, m_climbingWaypointIds.getText(), listed);
    for (SceneObject* candidate : listed)
        if (SceneObject* w = sceneObjectCast(candidate, SOT_WAYPOINT)) {
            const float d = w->getAbsolutePosition().getDistanceFromSQ(from);
            if (d < best) {
                best = d;
                waypoint = w;
            }
            visit(visit, w);
        }
}

// ---------------------------------------------------------------------------- obstacles

bool NavMeshObject::hasObstacle(SceneObject* object) const
{
    if (!m_cache || !object)
        return false;
    // The handle of an object that is gone gives null and so never matches, as object is not null
    // here.
    for (const auto& entry : m_obstacles)
        if (entry.first.get() == object)
            return true;
    return false;
}

// Runs the cache until it reports that it is done, but for maxSteps at most, which bounds the time
// spent in one call. The cache and the mesh must both exist; updateObstacle has checked them.
void NavMeshObject::settleObstacles(int maxSteps)
{
    bool done = false;
    for (int i = 0; i < maxSteps && !done; ++i)
        m_cache->update(runState().getDeltaTime(), m_mesh.get(), &done);
}

// Adding an object already listed and removing one that is not both do nothing. Calls made while
// obstacles are suspended are dropped, not kept for later.
void NavMeshObject::updateObstacle(SceneObject* object, bool add)
{
    if (m_obstaclesSuspended || !object || !m_cache || !m_mesh)
        return;
    for (std::size_t i = 0; i < m_obstacles.size(); ++i) {
        if (m_obstacles[i].first.get() != object)
            continue;
        // The entry goes only if the cache accepted the removal; otherwise the list would forget
        // an obstacle that is still cut out.
        if (!add && dtStatusSucceed(m_cache->removeObstacle(m_obstacles[i].second))) {
            m_obstacles.erase(m_obstacles.begin() + static_cast<std::ptrdiff_t>(i));
            settleObstacles(kObstacleSettleSteps);
        }
        return;
    }
    if (add)
        tryAddObstacle(object);
}

bool NavMeshObject::tryAddObstacle(SceneObject* object)
{
    object->updateAbsolutePosition();
    core::aabbox3df box = object->getTransformedBoundingBox();
    auto* agent = dynamic_cast<NavAgent*>(object);
    core::vector3df foot;
    float r = 0.0f;
    // An agent is cut as an upright cylinder at its feet. Its box is rebuilt from foot and radius
    // for the tile test further down.
    if (agent) {
        foot = agent->getFootPosition();
        r = agent->getRadius();
        box.MinEdge = foot;
        box.MaxEdge = object->getAbsolutePosition();
        box.MaxEdge.Y += agent->getControllerHeight() * 0.5f + r;
        box.MaxEdge.X += r;
        box.MaxEdge.Z += r;
        box.MinEdge.X -= r;
        box.MinEdge.Z -= r;
        core::vector3df residentFoot;
        float residentRadius = 0.0f;
        if (agent->findTalkingResident(residentFoot, residentRadius)) {
            // The gap from the agent's foot to the near edge of the resident. With feet 10 apart,
            // a resident radius of 1 and r = 1, m is 9: the foot moves 3.5 towards the resident
            // and r becomes 3.5, so one cylinder closes the space between them.
            const float m = (residentFoot - foot).getLength() - residentRadius;
            if (r < m && m < 20.0f) {
                foot += (residentFoot - foot).normalize() * (m * 0.5f - r);
                r = m * 0.5f - r;
            }
        }
    }
    const float ar = m_agentRadius;
    // Detour's mesh is already drawn in from walls by the agent's radius, so a walker's centre may
    // stand on its edge. The cut must be wider by the same amount to keep bodies clear of the
    // object.
    box.MaxEdge.X += ar;
    box.MaxEdge.Z += ar;
    box.MinEdge.X -= ar;
    box.MinEdge.Z -= ar;
    box.MinEdge.Y -= 2.0f * ar;
    const float bmin[3] = {box.MinEdge.X, box.MinEdge.Y, box.MinEdge.Z};
    const float bmax[3] = {box.MaxEdge.X, box.MaxEdge.Y, box.MaxEdge.Z};
    // Refused before the box reaches the cache, where positions are turned into tile numbers.
    for (float v : bmin)
        if (!std::isfinite(v))
            return false;
    for (float v : bmax)
        if (!std::isfinite(v))
            return false;

    NavCompressedTileRef touched[1];
    int touchedCount = 0;
    // Room for one result is enough, since the question is only whether any tile is touched. An
    // object off the mesh is not recorded.
    m_cache->queryTiles(bmin, bmax, touched, &touchedCount, 1);
    if (touchedCount == 0)
        return false;

    NavObstacleRef ref = 0;
    dtStatus status;
    if (agent) {
        // The base is lowered by two agent radii, as the box was, so that the cut reaches the
        // floor under the feet.
        const float pos[3] = {foot.X, foot.Y - 2.0f * ar, foot.Z};
        status = m_cache->addObstacle(pos, r + ar, agent->getControllerHeight() + 2.0f * agent->getRadius(), &ref);
    } else {
        const core::vector3df rotation = object->getAbsoluteRotation();
        auto* physics = dynamic_cast<PhysicsObject*>(object);
        // The turned box obstacle knows rotation about Y only. A tipped object whose bound is not
        // a box is therefore cut by its upright world box; box bounds take the other branch even
        // when tipped.
        const bool tipped = rotation.X != 0.0f || rotation.Z != 0.0f;
        if (physics && physics->getBoundType() != BT_BOX && tipped) {
            status = m_cache->addBoxObstacle(bmin, bmax, &ref);
        } else {
            // Local bounds, because the turn is passed separately; the world box would count it
            // twice.
            const core::aabbox3df local = object->getBoundingBox();
            const core::vector3df scale = object->getAbsoluteTransformation().getScale();
            const core::vector3df centre = object->getAbsolutePosition();
            // The full scaled size, not half of it: the cut keeps a margin round the object.
            const float half[3] = {(local.MaxEdge.X - local.MinEdge.X) * scale.X,
                                   (local.MaxEdge.Y - local.MinEdge.Y) * scale.Y + 2.0f * ar,
                                   (local.MaxEdge.Z - local.MinEdge.Z) * scale.Z};
            const float c[3] = {centre.X, centre.Y, centre.Z};
            // The factor turns degrees into radians: 90 becomes about 1.5708.
            status = m_cache->addBoxObstacle(c, half, rotation.Y * 0.017453292f, &ref);
        }
    }
    if (dtStatusFailed(status) || ref == 0)
        return false;
    // Listed only once the cache has given a reference, so each entry can later be removed by it.
    m_obstacles.emplace_back(SceneObjectHandle(object), ref);
    settleObstacles(kObstacleSettleSteps);
    return true;
}

void NavMeshObject::suspendObstacles()
{
    if (!m_cache || m_obstaclesSuspended)
        return;
    // The same swap serves both ways, so it has to alternate. The flag sees to that: a second
    // suspend in a row would otherwise bring the cut tiles back.
    m_cache->swapKeptTiles(m_mesh.get());
    m_obstaclesSuspended = true;
}

void NavMeshObject::resumeObstacles()
{
    if (!m_cache || !m_obstaclesSuspended)
        return;
    // Swaps the tiles set aside by suspendObstacles back in; from here on updateObstacle takes
    // changes again.
    m_cache->swapKeptTiles(m_mesh.get());
    m_obstaclesSuspended = false;
}
