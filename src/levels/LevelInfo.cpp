/*
 * Holds the settings of a level (light, fog, gravity, music, clock, weather) and hands them to the
 * rest of the game through the callbacks of levelInfoServices(), which are tested before use
 * because they may be unset. Loading fills the fields in deserializeAttributes(),
 * applyEnvironment() passes them on, and OnAnimate() then starts the level once and moves clock
 * and wind. Several of these objects can exist: the one the level manager holds is the current
 * one, and OnAnimate() advances the clock for that one alone. The manager pointer should therefore
 * be set before a level is loaded.
 */
#include "levels/LevelInfo.h"
#include "levels/LevelStartEvents.h"

#include "content/scene/LevelSerializer.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/attributes/AttributeSet.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"
#include "scene/AttributeFilter.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/NodeLabels.h"
#include "scene/ObjectRegistry.h"
#include "scene/PropertyBinder.h"
#include "scene/SceneLog.h"
#include "scene/SceneServices.h"
#include "scene/Tags.h"
#include "scene/UserLevelPaths.h"

#include <IAnimatedMesh.h>
#include <IAttributes.h>
#include <IGeometryCreator.h>
#include <IMeshCache.h>
#include <IMeshSceneNode.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>

#include <cmath>
#include <cstdio>
#include <cstring>

using namespace irr;

// The value names of the "Weather" property. The closing nullptr marks the end, as no count is
// passed along with the list.
const c8* const levelWeatherLiterals[] = {"Clear", "Rain", "Snow", "Sandstorm", nullptr};

namespace {

// Not owned, and null is a valid state: objects then register with no manager and getCurrent()
// returns null.
LevelManager* currentManager = nullptr;

constexpr const c8* kDebugSpherePath = "Content/Models/Editor/Sphere.obj";
constexpr const c8* kDebugTexturePath = "Content/Models/Editor/White.dds";
constexpr const c8* kDebugArrowName = "arrow";
constexpr u32 kDebugShapeColour = 0xffc0c0c0; // ambient and emissive of the debug shapes

// The object shader's material type for a flag word, -1 without shaders.
s32 objectMaterialType(u32 flags)
{
    const auto& type = levelInfoServices().objectMaterialType;
    return type ? type(flags) : -1;
}

scene::IMesh* firstFrame(scene::IAnimatedMesh* mesh) { return mesh ? mesh->getMesh(0) : nullptr; }

bool isFiniteVector(const core::vector3df& v) { return std::isfinite(v.X) && std::isfinite(v.Y) && std::isfinite(v.Z); }

// Paths and ids keep their kind in our own sets, so that the file says what they are.
void writePathAttribute(io::IAttributes* out, const c8* name, const c8* text)
{
    // Another implementation of IAttributes, such as Irrlicht's own, has no separate kind for
    // paths, so there the value goes in as a plain string.
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addPath(name, text);
    else
        out->addString(name, text);
}

void writeIdsAttribute(io::IAttributes* out, const c8* name, const c8* text)
{
    if (auto* own = dynamic_cast<AttributeSet*>(out))
        own->addIds(name, text);
    else
        out->addString(name, text);
}

video::SColorf toColorf(video::SColor c)
{
    return video::SColorf(c.getRed() / 255.f, c.getGreen() / 255.f, c.getBlue() / 255.f, c.getAlpha() / 255.f);
}

} // namespace

LevelInfoServices& levelInfoServices()
{
    static LevelInfoServices services;
    return services;
}

void setLevelInfoManager(LevelManager* manager) { currentManager = manager; }

LevelManager* levelInfoManager() { return currentManager; }

scene::ISceneNode* createLevelInfo(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    // The -1 has no effect, as the constructor gives the object kLevelInfoId whatever is passed.
    // The result carries its creator's reference besides the one a parent takes.
    return new LevelInfo(parent, manager, -1);
}

void registerLevelInfoType() { registerSceneObjectClass(SOT_LEVEL_INFO, &createLevelInfo); }

// ---- construction ----------------------------------------------------------------------------

LevelInfo::LevelInfo(scene::ISceneNode* parent, scene::ISceneManager* manager, s32)
    : SceneObject(parent, manager, kLevelInfoId, SOT_LEVEL_INFO)
{
    m_rainVariable.setSingleId(kRainVariableId);
    m_weatherVariable.setSingleId(kWeatherVariableId);
    createChildren();
    makeDebugMeshNode();
    // Standing directly under the scene root is what makes this the level's own object; one nested
    // deeper is not registered. The object count handed over is still the initial one, so
    // readDirectAttributes() registers again once the file's number is known.
    if (parent && manager && parent == manager->getRootSceneNode()) {
        if (LevelManager* levels = levelInfoManager())
            levels->setLevelInfo(this, m_totalObjects);
        m_isLevelsInfo = true;
        // Only the level's own LevelInfo brings weather, so nested ones add no nodes.
        if (levelInfoServices().createPrecipitation)
            if ((m_precipitation = levelInfoServices().createPrecipitation()))
                m_precipitation->grab();
    }
    if (LevelManager* levels = levelInfoManager())
        if (SaveManager* saves = levels->getSaveManager()) {
            saves->beforeSave.addHandler(Callback<>(this, &LevelInfo::storeStatistics), &m_handlerLinks);
            saves->progressCleared.addHandler(Callback<>(this, &LevelInfo::onProgressCleared), &m_handlerLinks);
        }
}

LevelInfo::~LevelInfo()
{
    // Each object dropped here was grabbed when it was stored. The precipitation is also taken out
    // of the scene first, because a parent's reference would keep it alive after our drop.
    releaseDebugDrawing();
    if (m_debugMeshNode)
        m_debugMeshNode->drop();
    if (m_fogTexture)
        m_fogTexture->drop();
    if (m_precipitation) {
        m_precipitation->remove();
        m_precipitation->drop();
    }
}

void LevelInfo::createChildren()
{
    // Without a scene manager neither child is made, and m_trigger and m_generatedNodesParent stay
    // unset.
    if (!SceneManager)
        return;
    // The trigger that level-start trigger events of this LevelInfo run; made through the
    // factory, as the trigger classes live above this library.
    if (scene::ISceneNode* node = SceneManager->addSceneNode("TriggerObject", this)) {
        node->setName("LevelInfoTrigger");
        // The one-argument constructor fills all three axes, so the trigger lies at (-100000,
        // -100000, -100000), far from the origin.
        node->setPosition(core::vector3df(-100000.f));
        node->setVisible(false);
        node->setIsDebugObject(true);
        m_trigger.set(isSceneObjectType(node));
    }
    auto* holder = new SceneObject(this, SceneManager, -1, SOT_SCENE_OBJECT);
    holder->setIsDebugObject(true);
    holder->setRenderEnabled(false);
    holder->setAnimateEnabled(false);
    // The new object has its creator's reference and its parent's. The drop below gives up the
    // first, so the holder lives as long as it stays a child.
    m_generatedNodesParent.set(holder);
    holder->drop();
}

const PropertyTable& LevelInfo::properties()
{
    using L = LevelInfo;
    // Built on the first call, shared by all objects and chained to SceneObject's table. A row
    // with a member and a setter reads the field but writes through the setter, so loaded values
    // pass the same tests as values set in code; a row with a member alone writes the field
    // directly.
    static const PropertyTable table = makePropertyTable<L>(&SceneObject::properties(), [](auto& t) {
        t.add("AmbientColorTop", &L::getAmbientColorTop, &L::setAmbientColorTop);
        t.add("AmbientColorBottom", &L::m_ambientBottom);
        t.add("ShadowColor", &L::m_shadowColour);
        t.add("OceanColor", &L::m_oceanColour);
        t.add("FogColor", &L::m_fogColour);
        t.add("FogStart", &L::m_fogStart, &L::setFogStart);
        t.add("FogEnd", &L::m_fogEnd, &L::setFogEnd);
        t.add("FogDensity", &L::m_fogDensity, &L::setFogDensity);
        t.add("FogMax", &L::m_fogMax, &L::setFogMax);
        t.add("UseDefaultGravity", &L::m_useDefaultGravity);
        t.add("Gravity", &L::getGravity, &L::setGravity);
        t.add("ShadowDirection", &L::getShadowDirection, &L::setShadowDirection);
        t.add("ShadowRotation", &L::getShadowRotation, &L::setShadowRotation);
        t.add("BloomAmount", &L::m_bloomAmount, &L::setBloomAmount);
        t.add("BloomThreshold", &L::m_bloomThreshold, &L::setBloomThreshold);
        t.add("DepthOfFieldStrength", &L::m_dofStrength, &L::setDofStrength);
        t.add("DepthOfFieldDistance", &L::m_dofDistance, &L::setDofDistance);
        t.add("DepthOfFieldFocalSize", &L::m_dofFocalSize, &L::setDofFocalSize);
        t.add("GameTimeDefaultStart", &L::m_defaultStartTime);
        t.add("RunningTimeInMinutes", &L::getRunningTimeInMinutes, &L::setRunningTimeInMinutes);
        t.add("GameTimeInDays", &L::m_dayCount);
        t.add("GameTimeInHours", &L::m_hourOfDay);
        t.add("GameTimeInMinutes", &L::m_minuteOfHour);
        t.add("GameTimeDayMinutes", &L::getGameTimeMinutes, &L::setGameTimeMinutes);
        t.add("GameTimeDayMinutesFloat", &L::m_dayMinutesFloat, &L::setDayMinutesFloat);
        t.add("GameTimeSpeed", &L::getGameTimeSpeed, &L::setGameTimeSpeed);
        t.add("MoonPhase", &L::m_moonPhase);
        t.add("LevelName", &L::m_levelName);
        t.add("Weather", &L::getWeatherValue, &L::setWeatherValue).enumeration(levelWeatherLiterals);
        t.add("ColorGradePath1", &L::getColorGradePath1, &L::setColorGradePath1).as(PVK_PATH);
        t.add("ColorGradePath2", &L::getColorGradePath2, &L::setColorGradePath2).as(PVK_PATH);
        t.add("ColorGradeBlend", &L::m_colorGradeBlend, &L::setColorGradeBlend);
        t.add("WindSpeed", &L::m_windSpeed, &L::setWindSpeed);
    });
    return table;
}

// ---- setters ---------------------------------------------------------------------------------

void LevelInfo::warnKept(const c8* attribute, const c8* reason) const
{
    // The reason has to continue the words "the value": "Gravity" with "is not a number" ends the
    // line as "keeps its Gravity: the value is not a number."
    core::stringc line("Warning: LevelInfo ");
    line += getSceneNodeLabel(const_cast<LevelInfo*>(this), true);
    line += " keeps its ";
    line += attribute;
    line += ": the value ";
    line += reason;
    line += ".";
    logMessage(line.c_str());
}

void LevelInfo::setFloatChecked(const c8* attribute, f32& field, f32 value)
{
    // NaN and infinity would spread through whatever is computed from the field, so the old value
    // stays and the refusal is logged.
    if (!std::isfinite(value)) {
        warnKept(attribute, "is not a number");
        return;
    }
    field = value;
}

bool LevelInfo::takePath(const c8* attribute, core::stringc& field, const c8* value)
{
    // Null counts as an empty path. The field changes only after the path has been allowed, so
    // false means that the old path is still in place.
    const c8* text = value ? value : "";
    const core::stringc label = getSceneNodeLabel(this, false);
    if (!isAllowedLevelPath(text, label.c_str(), attribute))
        return false;
    field = text;
    return true;
}

void LevelInfo::setAmbientColorTop(const video::SColorf& colour)
{
    m_ambientTop = colour;
    if (!SceneManager)
        return;
    SceneManager->setAmbientLight(colour);
    if (video::IVideoDriver* driver = SceneManager->getVideoDriver())
        driver->setAmbientLight(colour);
}

void LevelInfo::setGravity(const core::vector3df& gravity)
{
    if (!isFiniteVector(gravity)) {
        warnKept("Gravity", "is not a number");
        return;
    }
    m_gravity = gravity;
    // Outside a running game the value is just stored and waits for applyEnvironment(). A nested
    // LevelInfo must not change the gravity of the whole level.
    if (m_isLevelsInfo && runState().runtimeActive)
        applyGravity();
}

void LevelInfo::applyGravity()
{
    // The flag wins over the stored vector: while it is set, setGravity() changes the field but
    // not the gravity that is applied.
    if (levelInfoServices().setGravity)
        levelInfoServices().setGravity(m_useDefaultGravity ? kDefaultGravity : m_gravity);
}

void LevelInfo::setShadowDirection(const core::vector3df& direction)
{
    if (!isFiniteVector(direction)) {
        warnKept("ShadowDirection", "is not a number");
        return;
    }
    // A light straight down, (0, -1, 0), is negated to (0, 1, 0), whose horizontal angle is (270,
    // 0, 0). setShadowRotation() turns the forward axis by that to (0, 1, 0) and negates it, which
    // gives the first direction again apart from rounding.
    m_shadowDirection = direction;
    // The rotation that turns the forward axis against the light, so that the rotation setter
    // gives this direction back.
    m_shadowRotation = (-direction).getHorizontalAngle();
    if (levelInfoServices().rebuildEffectCameras)
        levelInfoServices().rebuildEffectCameras(m_shadowDirection);
}

void LevelInfo::setShadowRotation(const core::vector3df& rotation)
{
    if (!isFiniteVector(rotation)) {
        warnKept("ShadowRotation", "is not a number");
        return;
    }
    m_shadowRotation = rotation;
    m_shadowDirection = -rotation.rotationToDirection(core::vector3df(0.f, 0.f, 1.f));
    if (levelInfoServices().setLightDirection)
        levelInfoServices().setLightDirection(m_shadowDirection);
}

void LevelInfo::setGameTimeSpeed(f32 speed)
{
    // The finite test is needed besides the sign test, as comparing NaN with 0 yields false. Zero
    // is accepted.
    if (!std::isfinite(speed) || speed < 0.f) {
        warnKept("GameTimeSpeed", "is negative or not a number");
        return;
    }
    m_timeSpeed = speed;
}

bool LevelInfo::isColorGradingActive() const
{
    // Grading is off just when the first path is the neutral one and the blend is exactly 0. Any
    // other blend keeps it on even with a neutral first path, since the second grade then has a
    // share.
    return !(m_colorGradePath1 == kNeutralColorGrade && m_colorGradeBlend == 0.f);
}

void LevelInfo::applyColorGrading()
{
    if (levelInfoServices().setColorGradingActive)
        levelInfoServices().setColorGradingActive(isColorGradingActive());
}

bool LevelInfo::isUserLevel() const { return sceneServices().isUserLevel && sceneServices().isUserLevel(); }

// ---- the current one and applying it ---------------------------------------------------------

LevelInfo* LevelInfo::getCurrent()
{
    LevelManager* levels = levelInfoManager();
    return levels ? dynamic_cast<LevelInfo*>(levels->getLevelInfo()) : nullptr;
}

void LevelInfo::applyEnvironment()
{
    // The steps outside the runtimeActive block (far value, effect cameras, ambient light,
    // subtitles, gravity, render look) also serve a level that is loaded but not running. Level
    // name, respawn floor, music, shadows and start camera belong to a running game; the name is
    // replaced by the level's file name there.
    LevelInfoServices& services = levelInfoServices();
    if (services.setDefaultFarValue)
        services.setDefaultFarValue(m_defaultFarValue);
    if (services.rebuildEffectCameras)
        services.rebuildEffectCameras(m_shadowDirection);
    setAmbientColorTop(m_ambientTop);
    if (runState().runtimeActive) {
        LevelManager* levels = levelInfoManager();
        if (levels)
            m_levelName = levels->getLevelFileName();
        if (services.setRespawnFloorHeight)
            services.setRespawnFloorHeight(getRespawnFloorHeight());
        if (services.changeMusic) {
            // A name of fewer than two characters counts as no music, and the change is then to an
            // empty name. A main menu level with nothing playing passes 0 as the second argument,
            // the other cases pass 2.
            if (m_musicEventName.size() >= 2) {
                const bool menu = levels && levels->isMainMenuLevel();
                const bool playing = services.isMusicPlaying && services.isMusicPlaying();
                if (menu && !playing)
                    services.changeMusic(m_musicEventName.c_str(), 0.f);
                else
                    services.changeMusic(m_musicEventName.c_str(), 2.f);
            } else {
                services.changeMusic("", 2.f);
            }
        }
        if (services.setShadowsEnabled)
            services.setShadowsEnabled(!m_disableShadows);
        // An object whose environment is applied in a running game counts as the level's own from
        // here on, even when it was not made under the scene root.
        m_isLevelsInfo = true;
        // A checkpoint that is the spawn chooses the start camera in place of the level.
        SceneObject* cameraContext = this;
        ObjectReference* startCamera = &m_initialCamera;
        LevelSerializer* serializer = levels ? levels->getSerializer() : nullptr;
        SceneObject* checkpoint = serializer ? serializer->getCheckpoint() : nullptr;
        if (checkpoint && services.getCheckpointSpawnCamera)
            if (ObjectReference* spawn = services.getCheckpointSpawnCamera(checkpoint)) {
                // Context and reference have to change together: a reference is resolved from the
                // object that holds it, and the checkpoint's path followed from this object could
                // lead to another node or to none.
                cameraContext = checkpoint;
                startCamera = spawn;
            }
        if (startCamera->isSet() && services.switchToCamera)
            if (SceneObject* camera = cameraContext->resolveReference(*startCamera, SOT_CAMERA))
                services.switchToCamera(camera);
    }
    if (services.loadSubtitles)
        services.loadSubtitles();
    applyGravity();
    if (services.applyRenderLook)
        services.applyRenderLook(getRenderLook());
}

void LevelInfo::setWeather(s32 weather)
{
    // Setting the same weather again must not reach the reset below, or a trigger that repeats it
    // would keep the weather's time at 0.
    if (weather == m_weather)
        return;
    m_weather = weather;
    // A weather that begins now has lasted no time, from this moment on: what reads the time
    // before the clock's next step (the player's rain screen, in the same frame) must not take
    // the time of the weather before it, and every shower after the first (whose weather stays
    // latched) starts its own.
    if (weather != WEATHER_CLEAR)
        m_weatherTime = 0.f;
    // The rain, snow and sand passes and the post effects read the pipeline's weather: a change
    // while the level runs (a trigger setting "Weather") reaches them in the same frame.
    if (m_isLevelsInfo && this == getCurrent() && levelInfoServices().applyRenderLook)
        levelInfoServices().applyRenderLook(getRenderLook());
}

void LevelInfo::setEffectiveEnvironment(const EffectiveEnvironment& look)
{
    // Stored in nested objects too, but only the current level's own one sends it on, so that a
    // nested LevelInfo cannot replace the look of the whole scene.
    m_effective = look;
    if (m_isLevelsInfo && this == getCurrent() && levelInfoServices().applyRenderLook)
        levelInfoServices().applyRenderLook(getRenderLook());
}

bool LevelInfo::setFogTexturePath(const c8* path)
{
    const c8* text = path ? path : "";
    // An unchanged path keeps what is loaded, so a file that gave no texture is not tried again
    // until the path changes. True means that the path was taken, not that a texture exists.
    if (m_fogTexturePath == text)
        return true;
    if (!takePath("FogTexturePath", m_fogTexturePath, text))
        return false;
    // This waits until takePath() has accepted the path: after a refusal the old path and the old
    // texture still belong together.
    if (m_fogTexture) {
        m_fogTexture->drop();
        m_fogTexture = nullptr;
    }
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (m_fogTexturePath.empty() || !driver)
        return true;
    m_fogTexture = driver->getTexture(m_fogTexturePath);
    if (m_fogTexture)
        m_fogTexture->grab();
    else
        logFormat("Warning: LevelInfo %s has no fog texture: \"%s\" gives none.", getSceneNodeLabel(this, true).c_str(),
                  m_fogTexturePath.c_str());
    return true;
}

LevelRenderLook LevelInfo::getRenderLook() const
{
    // The fields ending in 2 for sun and ambient come from the effective environment, their
    // partners from the level's own settings. The shadow colour fills both sunColor and
    // shadowColor.
    LevelRenderLook look;
    look.sunColor = m_shadowColour;
    look.sunColor2 = m_effective.shadowColour;
    look.ambient = m_ambientTop;
    look.ambient2 = m_effective.ambientTop;
    look.furtherAmbient = m_ambientBottom;
    look.furtherAmbient2 = m_effective.ambientBottom;
    look.fogTexture = m_fogTexture;
    look.fogColor = m_fogColour;
    look.fogStart = m_fogStart;
    look.fogEnd = m_fogEnd;
    look.fogDensity = m_fogDensity;
    look.fogMax = m_fogMax;
    look.shadowColor = m_shadowColour;
    look.waterColor = m_oceanColour;
    look.bloomAmount = m_bloomAmount;
    look.bloomThreshold = m_bloomThreshold;
    look.dofStrength = m_dofStrength;
    look.dofDistance = m_dofDistance;
    look.dofFocalSize = m_dofFocalSize;
    look.colorGradePath1 = m_colorGradePath1.c_str();
    look.colorGradePath2 = m_colorGradePath2.c_str();
    look.colorGradeBlend = m_colorGradeBlend;
    look.windTime = m_windPhase;
    look.timeOfDayMinutes = m_dayMinutesFloat;
    look.weather = m_weather;
    return look;
}

const std::vector<SceneObject*>& LevelInfo::getElementsObjects()
{
    // The function returns a reference, so the empty list for a missing registry has to outlive
    // the call.
    static const std::vector<SceneObject*> none;
    static TagRef elements;
    m_elementsDirty = false;
    ObjectRegistry* registry = sceneServices().getLevelRegistry ? sceneServices().getLevelRegistry() : nullptr;
    return registry ? registry->getTagList(elements.get("Elements")) : none;
}

void LevelInfo::countLevelObjects()
{
    // Walks the tree with its own stack, so a deep scene costs no call depth. The root counts as
    // one, and a debug node is left out with all below it: a root with one mesh and one LevelInfo
    // gives 3, as the trigger, holder and marker are debug nodes.
    s32 count = 0;
    if (SceneManager) {
        std::vector<scene::ISceneNode*> stack{SceneManager->getRootSceneNode()};
        while (!stack.empty()) {
            scene::ISceneNode* node = stack.back();
            stack.pop_back();
            if (node->isDebugObject())
                continue;
            ++count;
            for (scene::ISceneNode* child : node->getChildren())
                stack.push_back(child);
        }
    }
    m_totalObjects = count;
}

void LevelInfo::markChildrenDebug(scene::ISceneNode* node)
{
    // Marking the direct children is enough for the count, since countLevelObjects() does not go
    // below a debug node.
    if (!node)
        return;
    for (scene::ISceneNode* child : node->getChildren())
        child->setIsDebugObject(true);
}

// ---- frame -----------------------------------------------------------------------------------

void LevelInfo::OnRegisterSceneNode()
{
    // Returning here leaves out the children as well. Shapes queued meanwhile stay queued, because
    // render() is what clears them.
    if (!IsVisible)
        return;
    // Only while shapes wait: an empty queue costs no render call.
    if (!m_debugShapes.empty() && SceneManager)
        SceneManager->registerNodeForRendering(this, scene::ESNRP_TRANSPARENT_EFFECT);
    for (scene::ISceneNode* child : Children)
        child->OnRegisterSceneNode();
}

void LevelInfo::render()
{
    // A shape lasts for one render call and has to be queued again to stay visible. The queue is
    // emptied even when drawing was not possible, so it cannot grow without end while a mesh or
    // the shader is missing.
    drawDebugShapes();
    m_debugShapes.clear();
    ++m_debugDrawCount;
}

const core::aabbox3d<f32>& LevelInfo::getBoundingBox() const
{
    // Our own reference keeps the marker alive after it has left the tree, so a non-null pointer
    // is not enough: the parent shows whether it still belongs to this object.
    if (m_debugMeshNode && m_debugMeshNode->getParent() == this)
        return m_debugMeshNode->getBoundingBox();
    return m_box;
}

// ---- the marker sphere and the debug shapes -----------------------------------------------------

void LevelInfo::makeDebugMeshNode()
{
    if (!SceneManager)
        return;
    const bool running = runState().runtimeActive;
    // A marker that is still a child is reused and just shown or hidden. One that was removed from
    // the tree fails the parent test and is replaced below.
    if (m_debugMeshNode && m_debugMeshNode->getParent() == this) {
        m_debugMeshNode->setVisible(!running);
        setScale(core::vector3df(1.f, 1.f, 1.f));
        return;
    }
    scene::IMesh* mesh = firstFrame(SceneManager->getMesh(kDebugSpherePath));
    if (!mesh)
        return;
    scene::IMeshSceneNode* node = SceneManager->addMeshSceneNode(mesh, this);
    if (!node)
        return;
    node->setScale(core::vector3df(1.f, 1.f, 1.f));
    video::IVideoDriver* driver = SceneManager->getVideoDriver();
    video::ITexture* white = driver ? driver->getTexture(kDebugTexturePath) : nullptr;
    const s32 type = objectMaterialType(0);
    for (u32 i = 0; i < node->getMaterialCount(); ++i) {
        video::SMaterial& material = node->getMaterial(i);
        material.setTexture(0, white);
        if (type >= 0)
            material.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    }
    if (node->getMaterialCount() > 0)
        node->getMaterial(0).DiffuseColor = video::SColor(0xffffffff);
    node->setName("DebugMeshNode");
    node->setIsDebugObject(true);
    node->setVisible(!running);
    // The selector makes the marker pickable while the game is not running, the state in which it
    // is visible. This object takes its own reference in setTriangleSelector(), so the creator's
    // is dropped.
    if (!running)
        if (scene::ITriangleSelector* selector = SceneManager->createTriangleSelector(mesh, node)) {
            setTriangleSelector(selector);
            selector->drop();
        }
    node->grab();
    if (m_debugMeshNode)
        m_debugMeshNode->drop();
    m_debugMeshNode = node;
}

bool LevelInfo::prepareDebugDrawing(video::IVideoDriver* driver)
{
    // The resources are fetched when the first shape is drawn, and the three pointers then serve
    // as the sign of success. A failure is remembered in m_debugDrawingMissing, so it is logged
    // once and not tried again each frame.
    if (m_debugSphereMesh && m_debugArrowMesh && m_debugTexture)
        return true;
    if (m_debugDrawingMissing || !SceneManager)
        return false;
    const s32 type = objectMaterialType(1);
    if (!m_debugSphereMesh)
        if ((m_debugSphereMesh = firstFrame(SceneManager->getMesh(kDebugSpherePath))))
            m_debugSphereMesh->grab();
    if (!m_debugArrowMesh) {
        // The arrow is built by code and kept in the mesh cache under its name, where another
        // LevelInfo finds it. It is 2 units tall with a shaft of 1.6, which leaves 0.4 for the
        // head.
        scene::IAnimatedMesh* arrow = SceneManager->getMeshCache()->getMeshByName(kDebugArrowName);
        if (!arrow)
            arrow = SceneManager->addArrowMesh(kDebugArrowName, video::SColor(0xffffffff), video::SColor(0xffffffff), 4,
                                               8, 2.f, 1.6f, 0.06f, 0.3f);
        if ((m_debugArrowMesh = firstFrame(arrow)))
            m_debugArrowMesh->grab();
    }
    if (!m_debugTexture)
        if ((m_debugTexture = driver->getTexture(kDebugTexturePath)))
            m_debugTexture->grab();
    if (!m_debugSphereMesh || !m_debugArrowMesh || !m_debugTexture || type < 0) {
        m_debugDrawingMissing = true;
        logFormat("Warning: the level's debug shapes are not drawn: %s is missing.",
                  !m_debugSphereMesh ? kDebugSpherePath
                  : !m_debugTexture  ? kDebugTexturePath
                  : type < 0         ? "the object shader"
                                     : "the arrow mesh");
        return false;
    }
    m_debugMaterial = video::SMaterial();
    m_debugMaterial.MaterialType = static_cast<video::E_MATERIAL_TYPE>(type);
    m_debugMaterial.setTexture(0, m_debugTexture);
    m_debugMaterial.AmbientColor = video::SColor(kDebugShapeColour);
    m_debugMaterial.EmissiveColor = video::SColor(kDebugShapeColour);
    m_debugMaterial.SpecularColor = video::SColor(0xffffffff);
    // Depth is tested but not written, so overlapping shapes do not cut pieces out of each other.
    m_debugMaterial.ZWriteEnable = false;
    m_debugMaterial.Wireframe = false;
    return true;
}

scene::IMesh* LevelInfo::debugPlaneMesh(f32 width, f32 depth)
{
    // Exact comparison suffices, as a shape queued again brings the same numbers. A size that
    // changes each frame builds a new mesh each time.
    for (const DebugPlane& plane : m_debugPlanes)
        if (plane.mesh && plane.width == width && plane.depth == depth)
            return plane.mesh;
    // Written as a negated "above 0" so that NaN is refused too; "width <= 0" would let it
    // through.
    if (!(width > 0.f && depth > 0.f) || !std::isfinite(width) || !std::isfinite(depth) || !SceneManager)
        return nullptr;
    const scene::IGeometryCreator* creator = SceneManager->getGeometryCreator();
    // The first argument is the size of one tile, not of the plane: with 16 by 16 tiles, a width
    // of 2 and a depth of 3 give 32 by 48 units. A hill height of 0 keeps it flat.
    scene::IMesh* mesh =
        creator ? creator->createHillPlaneMesh(core::dimension2df(width, depth), core::dimension2du(16, 16), nullptr,
                                               0.f, core::dimension2df(0.f, 0.f), core::dimension2df(1.f, 1.f))
                : nullptr;
    if (!mesh)
        return nullptr;
    // A few sizes are kept; a new one takes the place of the oldest.
    DebugPlane& slot = m_debugPlanes[m_nextDebugPlane];
    // The slots are used in a ring. The creator's reference passes to the slot, so nothing is
    // grabbed, and the returned mesh is borrowed: it stays valid until its slot is taken again,
    // which is enough for drawing it at once.
    m_nextDebugPlane = (m_nextDebugPlane + 1) % kKeptDebugPlanes;
    if (slot.mesh)
        slot.mesh->drop();
    slot = DebugPlane{width, depth, mesh};
    return mesh;
}

void LevelInfo::drawDebugShapes()
{
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    if (m_debugShapes.empty() || !driver || !prepareDebugDrawing(driver))
        return;
    for (const DebugShape& shape : m_debugShapes) {
        // The holder stands at the shape, turned from the forward axis to its direction; the
        // shape lies in it.
        core::matrix4 holder;
        core::matrix4 local;
        scene::IMesh* mesh = nullptr;
        bool cullBack = false;
        if (shape.arrow || shape.plane) {
            holder.setRotationDegrees(shape.direction.getHorizontalAngle());
            if (shape.arrow) {
                mesh = m_debugArrowMesh;
                // Irrlicht's arrow points along +Y; 90 degrees about X turn it to +Z, the forward
                // axis that the holder then turns to the shape's direction.
                local.setRotationDegrees(core::vector3df(90.f, 0.f, 0.f));
            } else {
                mesh = debugPlaneMesh(shape.size, shape.secondSize);
                // The flat mesh faces +Y; -90 degrees about X stand it upright, facing against the
                // shape's direction. The shift acts after this turn, so a second size of 3 moves
                // the plane 3 units forward along the direction.
                local.setRotationDegrees(core::vector3df(-90.f, 0.f, 0.f));
                local.setTranslation(core::vector3df(0.f, 0.f, shape.secondSize));
            }
        } else if (shape.kind == 1) {
            mesh = m_debugSphereMesh;
            local.setScale(core::vector3df(shape.size));
            // A closed sphere needs just its front faces. The plane is a single sheet that has to
            // show from both sides, so culling stays off there.
            cullBack = true;
        }
        if (!mesh)
            continue;
        holder.setTranslation(shape.position);
        m_debugMaterial.DiffuseColor = video::SColor(shape.colour);
        m_debugMaterial.BackfaceCulling = cullBack;
        // The right-hand matrix acts first: the mesh is laid out in the holder, then the holder is
        // turned and moved to the shape.
        driver->setTransform(video::ETS_WORLD, holder * local);
        for (u32 i = 0; i < mesh->getMeshBufferCount(); ++i) {
            driver->setMaterial(m_debugMaterial);
            driver->drawMeshBuffer(mesh->getMeshBuffer(i));
        }
    }
}

void LevelInfo::releaseDebugDrawing()
{
    // The pointers are cleared as well as dropped, because prepareDebugDrawing() and
    // debugPlaneMesh() take a non-null one as ready for use.
    for (DebugPlane& plane : m_debugPlanes)
        if (plane.mesh) {
            plane.mesh->drop();
            plane.mesh = nullptr;
        }
    for (scene::IMesh** mesh : {&m_debugSphereMesh, &m_debugArrowMesh})
        if (*mesh) {
            (*mesh)->drop();
            *mesh = nullptr;
        }
    if (m_debugTexture) {
        m_debugTexture->drop();
        m_debugTexture = nullptr;
    }
}

void LevelInfo::OnAnimate(u32 timeMs)
{
    // A pass that just draws must not move the clock, the play time or the wind, or one frame
    // would count twice.
    if (runState().renderOnlyPass)
        return;
    const bool running = runState().runtimeActive;
    LevelInfoServices& services = levelInfoServices();
    if (m_needsStart) {
        if (running) {
            // The level starts now: the next tick is measured from here, not from before the
            // load. Only the tick restarts; the game clock keeps counting from the start.
            if (getCurrent() == this && runState().gameTimer)
                runState().gameTimer->restartInterval();
            findTimeManager();
            updateDecay(true);
            if (levelStartEventRunner())
                levelStartEventRunner()(this);
        } else if (services.loadSubtitles) {
            services.loadSubtitles();
        }
        // Cleared in both cases: an object that was first animated outside a running game does not
        // run its start events later unless the flag is set again.
        m_needsStart = false;
    }
    if (running && getCurrent() == this) {
        // The game clock stands while screens take the input. The play time below has its own
        // conditions and uses the unscaled step, so slow motion does not shorten the time played.
        if (!(services.isInputForScreens && services.isInputForScreens()))
            advanceClock(runState().getDeltaTime());
        const bool blocked = services.isGameBlocked && services.isGameBlocked();
        if (!blocked && services.hasPlayer && services.hasPlayer())
            m_totalPlayTime += runState().getUnscaledDeltaTime();
    }
    if (m_debugMeshNode && m_debugMeshNode->getParent() == this)
        m_debugMeshNode->setDebugDataVisible(DebugDataVisible);
    applyColorGrading();
    m_windPhase += runState().getDeltaTime() * m_windSpeed;
    // Wrapping keeps the phase small enough for fine steps: near 262144 neighbouring floats are
    // already 1/32 apart, more than one frame at 60 per second adds. A phase of 3600.5 continues
    // at 0.5.
    if (m_windPhase > 3600.f)
        m_windPhase -= 3600.f;
    if (services.advanceRenderClock && getCurrent() == this)
        services.advanceRenderClock(m_windPhase, m_dayMinutesFloat);
    // Last, so that the base class's pass already finds this frame's clock and wind.
    SceneObject::OnAnimate(timeMs);
}

// ---- attributes ------------------------------------------------------------------------------

void LevelInfo::chooseAttributesToWrite(AttributeFilter& filter, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::chooseAttributesToWrite(filter, options);
    // The editor gets the rotation and not the direction it matches. The clock values and the
    // level name are written only for an editor looking at a running game; a level file does not
    // receive them from here.
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    if (forEditor)
        filter.skip("ShadowDirection");
    if (!(forEditor && runState().runtimeActive)) {
        for (const c8* name : {"RunningTimeInMinutes", "GameTimeInDays", "GameTimeInHours", "GameTimeInMinutes",
                               "GameTimeDayMinutes", "GameTimeDayMinutesFloat", "MoonPhase", "LevelName"})
            filter.skip(name);
    }
}

void LevelInfo::chooseAttributesToRead(AttributeFilter& filter) const
{
    SceneObject::chooseAttributesToRead(filter);
    // Set by deserializeAttributes() when the input holds a direction, which then decides the
    // rotation as well.
    if (m_readingDirection)
        filter.skip("ShadowRotation");
}

void LevelInfo::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    SceneObject::serializeAttributes(out, options);
    if (!out)
        return;
    const bool forEditor = hasWriteFlag(options, io::EARWF_FOR_EDITOR);
    out->addInt("TotalObjects", m_totalObjects);
    out->addString("LevelNotes", m_levelNotes.c_str());
    out->addString("LevelToDo", m_levelToDo.c_str());
    // A running level writes the music that plays now in place of its configured one, so a save
    // made after a music change keeps the new piece.
    core::stringc music = m_musicEventName;
    const bool live = runState().runtimeActive && m_isLevelsInfo;
    if (live && levelInfoServices().getPlayingMusic)
        music = levelInfoServices().getPlayingMusic().c_str();
    out->addString("MusicEventName", music.c_str());
    writePathAttribute(out, "SoundBankPath", m_soundBankPath.c_str());
    out->addFloat("DefaultFarValue", m_defaultFarValue);
    out->addBool("FixedMovementXAxis", m_fixedMovementXAxis);
    out->addBool("DisableShadows", m_disableShadows);
    writePathAttribute(out, "SubtitlePath", m_subtitlePath.c_str());
    writePathAttribute(out, "ObjectivePath", m_objectivePath.c_str());
    if (forEditor || m_taskIconPath.size() >= 2)
        writePathAttribute(out, "TaskIconPath", m_taskIconPath.c_str());
    out->addBool("UseRespawnFloor", m_useRespawnFloor);
    if (m_useRespawnFloor)
        out->addFloat("RespawnFloorHeight", m_respawnFloorHeight);
    out->addBool("HideMouseCursor", m_hideMouseCursor);
    if (live && !forEditor && levelInfoServices().getCurrentCamera)
        if (SceneObject* camera = levelInfoServices().getCurrentCamera()) {
            // The camera in use becomes the start camera of the written level. Its path is built
            // from this object, the same one applyEnvironment() resolves it from.
            ObjectReference reference;
            reference.setObject(camera);
            reference.buildIdPath(const_cast<LevelInfo*>(this));
            writeIdsAttribute(out, "InitialCameraID", reference.getText());
        }
    writePathAttribute(out, "FogTexturePath", m_fogTexturePath.c_str());
}

void LevelInfo::readDirectAttributes(io::IAttributes* in)
{
    // An absent attribute leaves its field as it was, so a partial set can be read into a live
    // object; MaxPlayerCount is read without this test.
    auto has = [in](const c8* name) { return in->existsAttribute(name); };
    auto readFloat = [&](const c8* name, f32& field) {
        if (has(name))
            setFloatChecked(name, field, in->getAttributeAsFloat(name));
    };
    // Read after the property table, so this value wins when the input also holds a
    // "ShadowDirection".
    if (has("ShadowLightPosition"))
        setShadowDirection(in->getAttributeAsVector3d("ShadowLightPosition"));
    if (has("TotalObjects"))
        m_totalObjects = in->getAttributeAsInt("TotalObjects");
    if (has("LevelNotes"))
        m_levelNotes = in->getAttributeAsString("LevelNotes");
    if (has("LevelToDo"))
        m_levelToDo = in->getAttributeAsString("LevelToDo");
    if (has("MusicEventName"))
        m_musicEventName = in->getAttributeAsString("MusicEventName");
    if (has("SoundBankPath"))
        takePath("SoundBankPath", m_soundBankPath, in->getAttributeAsString("SoundBankPath").c_str());
    if (has("DefaultFarValue")) {
        const f32 far = in->getAttributeAsFloat("DefaultFarValue");
        if (std::isfinite(far) && far > 0.f)
            m_defaultFarValue = far;
        else
            warnKept("DefaultFarValue", "is not above 0");
    }
    m_maxPlayerCount = in->getAttributeAsInt("MaxPlayerCount");
    // Registers again, because the constructor ran before the file was read and could not pass on
    // its object count.
    if (m_isLevelsInfo)
        if (LevelManager* levels = levelInfoManager())
            levels->setLevelInfo(this, m_totalObjects);
    if (has("FixedMovementXAxis"))
        m_fixedMovementXAxis = in->getAttributeAsBool("FixedMovementXAxis");
    if (has("DisableShadows"))
        m_disableShadows = in->getAttributeAsBool("DisableShadows");
    if (has("SubtitlePath"))
        takePath("SubtitlePath", m_subtitlePath, in->getAttributeAsString("SubtitlePath").c_str());
    if (has("ObjectivePath"))
        takePath("ObjectivePath", m_objectivePath, in->getAttributeAsString("ObjectivePath").c_str());
    if (has("TaskIconPath"))
        takePath("TaskIconPath", m_taskIconPath, in->getAttributeAsString("TaskIconPath").c_str());
    if (has("UseRespawnFloor"))
        m_useRespawnFloor = in->getAttributeAsBool("UseRespawnFloor");
    readFloat("RespawnFloorHeight", m_respawnFloorHeight);
    if (has("HideMouseCursor"))
        m_hideMouseCursor = in->getAttributeAsBool("HideMouseCursor");
    if (has("InitialCameraID"))
        m_initialCamera.parse(in->getAttributeAsString("InitialCameraID").c_str());
    if (has("FogTexturePath"))
        setFogTexturePath(in->getAttributeAsString("FogTexturePath").c_str());
}

void LevelInfo::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    // The rotation is derived from the direction; read back it would only round the direction.
    m_readingDirection = in->existsAttribute("ShadowDirection");
    // The flag is set for the length of this call, in which chooseAttributesToRead() consults it;
    // left on, it would make later reads skip a rotation that stands alone.
    SceneObject::deserializeAttributes(in, options);
    m_readingDirection = false;
    // The attributes just read may carry another id, while a LevelInfo keeps its fixed one.
    ID = kLevelInfoId;
    readDirectAttributes(in);
    // Has to follow the property read, which may have stored a "Gravity" that the flag overrules.
    if (m_useDefaultGravity)
        m_gravity = kDefaultGravity;
    video::IVideoDriver* driver = SceneManager ? SceneManager->getVideoDriver() : nullptr;
    // Levels without these keep the look the engine had.
    if (!in->existsAttribute("AmbientColorTop") && SceneManager)
        setAmbientColorTop(SceneManager->getAmbientLight());
    if (!in->existsAttribute("FogStart") && driver) {
        video::SColor colour;
        video::E_FOG_TYPE type = video::EFT_FOG_LINEAR;
        f32 start = 0.f, end = 0.f, density = 0.f;
        bool pixelFog = false, rangeFog = false;
        driver->getFog(colour, type, start, end, density, pixelFog, rangeFog);
        m_fogColour = toColorf(colour);
        m_fogStart = rangeFog ? start : 0.f;
        m_fogEnd = rangeFog ? end : 0.f;
        m_fogDensity = density;
        driver->setFog(colour, type, start, end, density, pixelFog, rangeFog);
    }
    // Placed after the block above on purpose: input with neither "FogStart" nor "FogDensity"
    // takes colour, start and end from the driver but ends with a density of 0, not the driver's.
    if (!in->existsAttribute("FogDensity"))
        m_fogDensity = 0.f;
    restoreClock();
}

scene::ISceneNode* LevelInfo::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    scene::ISceneNode* parent = newParent ? newParent : Parent;
    scene::ISceneManager* manager = newManager ? newManager : SceneManager;
    // The constructor already does its full work here: with the scene root as parent it registers
    // the copy as the level's own object, before any setting has been copied.
    auto* copy = new LevelInfo(parent, manager, ID);
    copy->cloneMembers(this, manager);
    // The copy made its own marker sphere: the source's, cloned with the children, goes.
    std::vector<scene::ISceneNode*> extra;
    for (scene::ISceneNode* child : copy->getChildren())
        if (child != copy->m_debugMeshNode && child->isDebugObject()
            && std::strcmp(child->getName(), "DebugMeshNode") == 0)
            extra.push_back(child);
    // A second loop is needed because remove() changes the child list that the first one walks.
    for (scene::ISceneNode* child : extra)
        child->remove();
    // The set omits what chooseAttributesToWrite() skips, such as the clock outside an editor
    // write, and knows nothing of fields without a property. Those are copied by hand below, so a
    // new field of that sort needs its own line.
    copyAttributesThroughSet(*this, *copy);
    copy->m_fixedMovementXAxis = m_fixedMovementXAxis;
    copy->m_disableShadows = m_disableShadows;
    copy->m_defaultFarValue = m_defaultFarValue;
    copy->m_musicEventName = m_musicEventName;
    copy->m_levelNotes = m_levelNotes;
    copy->m_levelToDo = m_levelToDo;
    copy->m_subtitlePath = m_subtitlePath;
    copy->m_objectivePath = m_objectivePath;
    copy->m_hideMouseCursor = m_hideMouseCursor;
    copy->m_maxPlayerCount = m_maxPlayerCount;
    copy->m_useRespawnFloor = m_useRespawnFloor;
    copy->m_respawnFloorHeight = m_respawnFloorHeight;
    copy->m_totalObjects = m_totalObjects;
    copy->m_daySeconds = m_daySeconds;
    copy->m_dayMinutes = m_dayMinutes;
    copy->m_dayMinutesFloat = m_dayMinutesFloat;
    copy->m_previousDayMinutesFloat = m_previousDayMinutesFloat;
    copy->m_minutesAdvanced = m_minutesAdvanced;
    copy->m_minuteOfHour = m_minuteOfHour;
    copy->m_hourOfDay = m_hourOfDay;
    copy->m_timeSpeed = m_timeSpeed;
    copy->ID = ID;
    // With a parent, the parent's reference keeps the copy alive. Without one the creator's
    // reference is the sole one and passes to the caller.
    if (parent)
        copy->drop();
    return copy;
}
