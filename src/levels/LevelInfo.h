#pragma once

// A level's global settings and its world clock: ambient light, shadow light, fog, gravity,
// post effects, music, the camera far value, the respawn floor, the mouse cursor and the
// running game time with its day phase, moon, rain and decay. One LevelInfo per level is the
// current one (the last made directly under the scene root); the level manager applies it
// after a load and the rest of the game reads it.

#include "core/Event.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <SColor.h>
#include <SMaterial.h>
#include <vector3d.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace irr::scene {
class IMesh;
class IMeshSceneNode;
} // namespace irr::scene
namespace irr::video {
class IVideoDriver;
} // namespace irr::video

class LevelManager;
class VariableObject;
namespace irr::video {
class ITexture;
}

// What a LevelInfo asks of the cameras, the render pipeline, the physics, the sound and the
// screens, which all sit beside or above the levels library. The Game fills them; an empty
// one means the service does not exist (tests, tools) and the setting is kept but not applied.
// The level's look as plain values, for the render pipeline that sits above the levels.
struct LevelRenderLook
{
    // The sun (the level's ShadowColor) and the ambient light of the top and bottom of the
    // sky (AmbientColorTop, AmbientColorBottom); each second value is the look that screens
    // with their own lighting set for what they show.
    irr::video::SColorf sunColor{0.75f, 0.75f, 0.75f, 1.f};
    irr::video::SColorf sunColor2{0.75f, 0.75f, 0.75f, 1.f};
    irr::video::SColorf ambient{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf ambient2{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf furtherAmbient{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf furtherAmbient2{0.f, 0.f, 0.f, 0.f};
    // The FogTexturePath texture, or null; the LevelInfo holds it while it lives.
    irr::video::ITexture* fogTexture = nullptr;
    irr::video::SColorf fogColor;
    irr::f32 fogStart = 0.f;
    irr::f32 fogEnd = 0.f;
    irr::f32 fogDensity = 0.f;
    irr::f32 fogMax = 1.f;
    irr::video::SColorf shadowColor;
    irr::video::SColorf waterColor;
    irr::f32 bloomAmount = 1.f;
    irr::f32 bloomThreshold = 1.f;
    irr::f32 dofStrength = 0.f;
    irr::f32 dofDistance = 0.f;
    irr::f32 dofFocalSize = 0.f;
    std::string colorGradePath1;
    std::string colorGradePath2;
    irr::f32 colorGradeBlend = 0.f;
    irr::f32 windTime = 0.f;
    irr::f32 timeOfDayMinutes = 0.f;
    irr::s32 weather = 0;
};

struct LevelInfoServices
{
    // Cameras: camera 0's default far value; switches camera 0 to a camera object (false
    // when it is no camera); camera 0's current camera object, or null.
    std::function<void(float farValue)> setDefaultFarValue;
    std::function<bool(SceneObject* camera)> switchToCamera;
    std::function<SceneObject*()> getCurrentCamera;
    // Checkpoints: the start camera of the level's current checkpoint when that checkpoint is
    // the spawn (its reference, which may be empty: then no start camera at all), else null.
    std::function<ObjectReference*(SceneObject* checkpoint)> getCheckpointSpawnCamera;
    // Render pipeline: the shadow, weather and ripple cameras for a light direction; the light
    // direction alone; the shadows switch; the colour-grading post effect.
    std::function<void(const irr::core::vector3df& direction)> rebuildEffectCameras;
    std::function<void(const irr::core::vector3df& direction)> setLightDirection;
    std::function<void(bool enabled)> setShadowsEnabled;
    std::function<void(bool active)> setColorGradingActive;
    // The level's fog, shadow and water colours, bloom, depth of field and grading.
    std::function<void(const LevelRenderLook& look)> applyRenderLook;
    // Each frame of the current level: the wind's phase and the minute of the day it shows.
    std::function<void(irr::f32 windTime, irr::f32 dayMinutes)> advanceRenderClock;
    // Physics: the world's gravity and the respawn floor the physics objects fall to.
    std::function<void(const irr::core::vector3df& gravity)> setGravity;
    std::function<void(float height)> setRespawnFloorHeight;
    // Sound: changes the music (an empty name fades it out); whether music plays; its name.
    std::function<void(const irr::c8* name, float fadeSeconds)> changeMusic;
    std::function<bool()> isMusicPlaying;
    std::function<std::string()> getPlayingMusic;
    // Screens: subtitles, input held by a menu, the game blocked by a screen, player 0.
    std::function<void()> loadSubtitles;
    std::function<bool()> isInputForScreens;
    std::function<bool()> isGameBlocked;
    std::function<bool()> hasPlayer;
    // Makes the rain, snow and sand node that moves with camera 0 (null without a camera);
    // the LevelInfo holds one reference and removes the node when it goes.
    std::function<irr::scene::ISceneNode*()> createPrecipitation;
    // The sky dome's moon (0-7); quests finished whose name contains a text; creatures caught.
    std::function<void(irr::s32 phase)> setMoonPhase;
    std::function<irr::s32(const irr::c8* namePart)> countCompletedQuests;
    std::function<irr::s32()> countCapturedCreatures;
    // Render pipeline: the object shader's material type for a shader flag word (the marker
    // sphere takes word 0, the debug shapes word 1); -1 while the shaders are not made.
    std::function<irr::s32(irr::u32 flags)> objectMaterialType;
};
LevelInfoServices& levelInfoServices();

// The level manager whose current LevelInfo this is; the level manager sets itself.
void setLevelInfoManager(LevelManager* manager);
LevelManager* levelInfoManager();

enum LevelWeather : irr::s32
{
    WEATHER_CLEAR = 0,
    WEATHER_RAIN,
    WEATHER_SNOW,
    WEATHER_SANDSTORM,
};
extern const irr::c8* const levelWeatherLiterals[];

enum DayPhase : irr::s32
{
    DAY_PHASE_DAY = 0,
    DAY_PHASE_NIGHT = 1,
    DAY_PHASE_TWILIGHT = 2,
};

// A second look beside the level's settings: screens that light what they show themselves
// (their own ambient, sun, fog and water) write it; objects with their own lighting are drawn
// with it.
struct EffectiveEnvironment
{
    irr::video::SColorf ambientTop{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf ambientBottom{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf shadowColour{0.75f, 0.75f, 0.75f, 1.f};
    irr::video::SColorf oceanColour{0.8f, 0.8f, 0.8f, 1.f};
    irr::video::SColorf fogColour{0.f, 0.f, 0.f, 1.f};
    irr::f32 fogStart = 0.f;
    irr::f32 fogEnd = 0.f;
    irr::f32 fogDensity = 0.01f;
    irr::f32 fogMax = 1.f;
};

// A shape that some part of the game wants drawn for one frame: an arrow from the position
// along the direction, a plane across the direction (size by second size tiles, second size
// ahead of the position), else, for kind 1, a sphere of radius size. The colour's alpha makes
// it see-through.
struct DebugShape
{
    irr::s32 kind = 1;
    irr::core::vector3df position;
    irr::core::vector3df direction;
    irr::f32 size = 1.f;
    irr::f32 secondSize = 0.f;
    irr::u32 colour = 0xffffffff;
    bool arrow = false;
    bool plane = false;
};

class LevelInfo : public SceneObject
{
public:
    static constexpr irr::s32 kLevelInfoId = 998;
    static constexpr const irr::c8* kTimeManagerPath = "Content/Levels/TimeManager.irr";
    static constexpr irr::s32 kRainVariableId = 9015;
    static constexpr irr::s32 kWeatherVariableId = 9045;
    static constexpr irr::s32 kRainPeriodMinutes = 46080; // 32 days
    static inline const irr::core::vector3df kDefaultGravity{0.f, -55.f, 0.f};
    static constexpr const irr::c8* kNeutralColorGrade = "Content/FX/ColorGradeLUT.png";

    LevelInfo(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~LevelInfo() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void render() override;
    // The marker sphere's box, else a fixed one.
    const irr::core::aabbox3d<irr::f32>& getBoundingBox() const override;
    SCENE_OBJECT_CLASS(SOT_LEVEL_INFO);
    void chooseAttributesToRead(AttributeFilter& filter) const override;

    // ---- the level's settings
    // The level manager's current LevelInfo, or null.
    static LevelInfo* getCurrent();
    // Applies the look and the options: far value, effect cameras, ambient light, and in run
    // mode the level name, respawn floor, music, shadows and initial camera; then subtitles
    // and gravity.
    void applyEnvironment();
    bool isLevelsInfo() const { return m_isLevelsInfo; }
    void setLevelsInfo(bool levels) { m_isLevelsInfo = levels; }
    irr::s32 getTotalObjects() const { return m_totalObjects; }
    // The level a queued level change goes to, written by the loading screen when it queues
    // one; empty until then.
    void setTargetLevelPath(const char* path) { m_targetLevelPath = path ? path : ""; }
    const std::string& getTargetLevelPath() const { return m_targetLevelPath; }
    // TotalObjects = the nodes below the scene root (root included) that are no debug objects.
    void countLevelObjects();
    static void markChildrenDebug(irr::scene::ISceneNode* node);
    SceneObject* getLevelInfoTrigger() const { return m_trigger.get(); }
    SceneObject* getGeneratedNodesParent() const { return m_generatedNodesParent.get(); }
    irr::scene::ISceneNode* getPrecipitation() const { return m_precipitation; }
    // The objects tagged "Elements"; the level's registry keeps the list current, so a change
    // of the tag only needs noting (setElementsDirty) for those who cache it.
    const std::vector<SceneObject*>& getElementsObjects();
    void setElementsDirty() { m_elementsDirty = true; }
    bool isElementsDirty() const { return m_elementsDirty; }
    // Shapes drawn once at the next render, which empties the queue. A queue that no render
    // empties (a game without a window) stops growing at kMaxDebugShapes.
    static constexpr size_t kMaxDebugShapes = 512;
    void queueDebugShape(const DebugShape& shape)
    {
        if (m_debugShapes.size() < kMaxDebugShapes)
            m_debugShapes.push_back(shape);
    }
    size_t getQueuedDebugShapeCount() const { return m_debugShapes.size(); }
    const std::vector<DebugShape>& getQueuedDebugShapes() const { return m_debugShapes; }
    // How many renders have emptied the queue: who queues each tick queues again once this
    // moved, so that no shape is drawn twice in one frame.
    irr::u32 getDebugDrawCount() const { return m_debugDrawCount; }
    // The marker sphere shown outside run mode ("DebugMeshNode"), null when its mesh is missing.
    irr::scene::IMeshSceneNode* getDebugMeshNode() const { return m_debugMeshNode; }
    irr::f32 getWindPhase() const { return m_windPhase; }
    bool getHideMouseCursor() const { return m_hideMouseCursor; }
    irr::f32 getDefaultFarValue() const { return m_defaultFarValue; }
    irr::f32 getRespawnFloorHeight() const { return m_useRespawnFloor ? m_respawnFloorHeight : -100000.f; }
    const irr::core::stringc& getMusicEventName() const { return m_musicEventName; }
    // The level's own subtitle collection ("SubtitlePath"), "" when none.
    const irr::core::stringc& getSubtitlePath() const { return m_subtitlePath; }
    const irr::core::vector3df& getGravity() const { return m_gravity; }
    void setGravity(const irr::core::vector3df& gravity);
    bool getUseDefaultGravity() const { return m_useDefaultGravity; }
    void setUseDefaultGravity(bool use) { m_useDefaultGravity = use; }
    const irr::core::vector3df& getShadowDirection() const { return m_shadowDirection; }
    void setShadowDirection(const irr::core::vector3df& direction);
    const irr::core::vector3df& getShadowRotation() const { return m_shadowRotation; }
    void setShadowRotation(const irr::core::vector3df& rotation);
    const irr::video::SColorf& getAmbientColorTop() const { return m_ambientTop; }
    void setAmbientColorTop(const irr::video::SColorf& colour);
    irr::s32 getWeather() const { return m_weather; }
    // Also hands the new weather to the render pipeline when this is the current level's.
    void setWeather(irr::s32 weather);
    bool isColorGradingActive() const;
    LevelRenderLook getRenderLook() const;
    const irr::video::SColorf& getShadowColor() const { return m_shadowColour; }
    const irr::video::SColorf& getAmbientColorBottom() const { return m_ambientBottom; }
    // The look of objects with their own lighting; the level's own LevelInfo hands a new one
    // to the render pipeline at once.
    const EffectiveEnvironment& getEffectiveEnvironment() const { return m_effective; }
    void setEffectiveEnvironment(const EffectiveEnvironment& look);
    // A path outside the content policy keeps the old one; a path that gives no texture
    // leaves the level without a fog texture (one warning).
    bool setFogTexturePath(const irr::c8* path);
    const irr::core::stringc& getFogTexturePath() const { return m_fogTexturePath; }
    irr::video::ITexture* getFogTexture() const { return m_fogTexture; }

    // ---- the world clock
    static DayPhase getDayPhaseAt(irr::s32 minute);
    // The current LevelInfo's phase; day when there is none.
    static DayPhase getDayPhase();
    bool isNightTime() const { return m_dayMinutes < 300 || m_dayMinutes > 1080; }
    // "1:05pm", or "1pm" without the minutes.
    static irr::core::stringw formatClockTime(irr::s32 hour, irr::s32 minute, bool withMinutes);
    // The same into a buffer of kClockTextSize characters.
    static constexpr std::size_t kClockTextSize = 16;
    static void formatClockTime(irr::s32 hour, irr::s32 minute, bool withMinutes, wchar_t* text);
    // The clock's time with minutes; the string keeps its room, so a new minute allocates nothing.
    const irr::core::stringw& getClockText();
    irr::s32 getRunningTimeInMinutes() const { return m_runningTime; }
    // The clock only moves forward; nothing before the save was read.
    void setRunningTimeInMinutes(irr::s32 minutes);
    // To the next time the day reaches that minute (the next day if need be).
    void setGameTimeMinutes(irr::s32 minuteOfDay);
    irr::s32 getGameTimeMinutes() const { return m_dayMinutes; }
    void setGameTimeSpeed(irr::f32 speed);
    irr::f32 getGameTimeSpeed() const { return m_timeSpeed; }
    // Advances by the scaled frame delta and runs the decay, moon, rain and resident steps.
    void advanceClock(irr::f32 scaledDelta);
    bool isRaining(irr::s32 minute) const;
    irr::core::stringw getWeatherText();
    irr::s32 getDayCount() const { return m_dayCount; }
    irr::s32 getHourOfDay() const { return m_hourOfDay; }
    irr::s32 getMinuteOfHour() const { return m_minuteOfHour; }
    irr::f32 getDayMinutesFloat() const { return m_dayMinutesFloat; }
    irr::f32 getPreviousDayMinutesFloat() const { return m_previousDayMinutesFloat; }
    irr::f32 getMinutesAdvanced() const { return m_minutesAdvanced; }
    irr::s32 getMoonPhase() const { return m_moonPhase; }
    irr::s32 getLatchedWeather() const { return m_latchedWeather; }
    irr::f32 getWeatherTime() const { return m_weatherTime; }
    irr::f32 getTotalPlayTime() const { return m_totalPlayTime; }
    bool isClockJustSet() const { return m_clockJustSet; }
    const std::vector<irr::s32>& getRainStarts() const { return m_rainStarts; }
    const std::vector<irr::s32>& getRainEnds() const { return m_rainEnds; }
    // Game minutes waiting for the decay step; force sets it to 0 and applies at once.
    void updateDecay(bool force);
    // Whether a save value of that name grows through a variable the decay handed its rate.
    bool isDrivenByVariable(const irr::core::stringc& saveName) const;
    // The residents' digestion between two minutes of the day.
    void updateResidentTimers(irr::s32 fromMinute, irr::s32 toMinute);
    // The level's last resident of the name (the registry's resident list), or null.
    SceneObject* findResident(const irr::c8* name) const;
    // Stores the running and play time and the counts in the save.
    void storeStatistics();
    // The TimeManager class instance, looked up again.
    SceneObject* findTimeManager();

private:
    void createChildren();
    void restoreClock();
    void onProgressCleared();
    void updateMoonAndRain(irr::f32 scaledDelta);
    void makeRainWindows(irr::s32 period);
    void applyGravity();
    void applyColorGrading();
    void readDirectAttributes(irr::io::IAttributes* in);
    bool takePath(const irr::c8* attribute, irr::core::stringc& field, const irr::c8* value);
    bool isUserLevel() const;
    void makeDebugMeshNode();
    // The meshes, texture and material of the debug shapes, made on first use; false when
    // one of them is missing.
    bool prepareDebugDrawing(irr::video::IVideoDriver* driver);
    irr::scene::IMesh* debugPlaneMesh(irr::f32 width, irr::f32 depth);
    void drawDebugShapes();
    void releaseDebugDrawing();

    // One entry of the resident list with the save keys of its resident, made when the entry's
    // text or the resident's name changes, so that a tick reads and writes the
    // save without making strings.
    struct ResidentTimer
    {
        bool made = false;
        std::string path;     // the entry's text
        bool allowed = false; // the path passed the content-path rules
        bool keysMade = false;
        bool named = false;   // the keys come from the resident's "Name"
        std::string nameText; // which was this
        irr::core::stringc name, enabledKey, queueKey, skipDaysKey, losePartKey;
    };
    // The entry's timer, made again when its text changed; its path is checked when made.
    ResidentTimer& residentTimer(irr::io::IAttributes* list, irr::u32 entry);
    // Makes the timer's name and keys again when the resident's name changed.
    static void updateResidentKeys(ResidentTimer& timer, irr::io::IAttributes* resident);

    // Setters the attribute table binds: values that are not finite keep the old one.
    void warnKept(const irr::c8* attribute, const irr::c8* reason) const;
    void setFloatChecked(const irr::c8* attribute, irr::f32& field, irr::f32 value);
    void setFogStart(irr::f32 v) { setFloatChecked("FogStart", m_fogStart, v); }
    void setFogEnd(irr::f32 v) { setFloatChecked("FogEnd", m_fogEnd, v); }
    void setFogDensity(irr::f32 v) { setFloatChecked("FogDensity", m_fogDensity, v); }
    void setFogMax(irr::f32 v) { setFloatChecked("FogMax", m_fogMax, v); }
    void setBloomAmount(irr::f32 v) { setFloatChecked("BloomAmount", m_bloomAmount, v); }
    void setBloomThreshold(irr::f32 v) { setFloatChecked("BloomThreshold", m_bloomThreshold, v); }
    void setDofStrength(irr::f32 v) { setFloatChecked("DepthOfFieldStrength", m_dofStrength, v); }
    void setDofDistance(irr::f32 v) { setFloatChecked("DepthOfFieldDistance", m_dofDistance, v); }
    void setDofFocalSize(irr::f32 v) { setFloatChecked("DepthOfFieldFocalSize", m_dofFocalSize, v); }
    void setColorGradeBlend(irr::f32 v) { setFloatChecked("ColorGradeBlend", m_colorGradeBlend, v); }
    void setWindSpeed(irr::f32 v) { setFloatChecked("WindSpeed", m_windSpeed, v); }
    void setDayMinutesFloat(irr::f32 v) { setFloatChecked("GameTimeDayMinutesFloat", m_dayMinutesFloat, v); }
    const irr::c8* getColorGradePath1() const { return m_colorGradePath1.c_str(); }
    void setColorGradePath1(const irr::c8* path) { takePath("ColorGradePath1", m_colorGradePath1, path); }
    const irr::c8* getColorGradePath2() const { return m_colorGradePath2.c_str(); }
    void setColorGradePath2(const irr::c8* path) { takePath("ColorGradePath2", m_colorGradePath2, path); }
    irr::s32 getWeatherValue() const { return m_weather; }
    void setWeatherValue(irr::s32 weather) { setWeather(weather); }
    irr::s32 getLevelInfoId() const { return ID; }

    // ---- settings
    irr::video::SColorf m_ambientTop{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf m_ambientBottom{0.f, 0.f, 0.f, 0.f};
    irr::video::SColorf m_shadowColour{0.75f, 0.75f, 0.75f, 1.f};
    irr::video::SColorf m_oceanColour{0.8f, 0.8f, 0.8f, 1.f};
    irr::video::SColorf m_fogColour{0.f, 0.f, 0.f, 1.f};
    irr::f32 m_fogStart = 0.f;
    irr::f32 m_fogEnd = 0.f;
    irr::f32 m_fogDensity = 0.01f;
    irr::f32 m_fogMax = 1.f;
    bool m_useDefaultGravity = true;
    irr::core::vector3df m_gravity = kDefaultGravity;
    irr::core::vector3df m_shadowDirection{100.f, 400.f, 0.f};
    irr::core::vector3df m_shadowRotation{90.f, 0.f, 0.f};
    irr::f32 m_bloomAmount = 1.f;
    irr::f32 m_bloomThreshold = 1.f;
    irr::f32 m_dofStrength = 0.f;
    irr::f32 m_dofDistance = 50.f;
    irr::f32 m_dofFocalSize = 10.f;
    irr::s32 m_weather = WEATHER_CLEAR;
    irr::core::stringc m_colorGradePath1 = kNeutralColorGrade;
    irr::core::stringc m_colorGradePath2 = kNeutralColorGrade;
    irr::f32 m_colorGradeBlend = 0.f;
    irr::f32 m_windSpeed = 0.5f;
    irr::f32 m_defaultFarValue = 100.f;
    irr::f32 m_respawnFloorHeight = -500.f;
    bool m_fixedMovementXAxis = false;
    bool m_disableShadows = false;
    bool m_useRespawnFloor = true;
    bool m_hideMouseCursor = false;
    irr::s32 m_totalObjects = 0;
    std::string m_targetLevelPath;
    irr::s32 m_maxPlayerCount = 0;
    irr::core::stringc m_levelName;
    irr::core::stringc m_subtitlePath;
    irr::core::stringc m_objectivePath;
    irr::core::stringc m_taskIconPath;
    irr::core::stringc m_musicEventName;
    irr::core::stringc m_soundBankPath;
    irr::core::stringc m_levelNotes = "Level notes go here.";
    irr::core::stringc m_levelToDo;
    irr::core::stringc m_fogTexturePath;
    ObjectReference m_initialCamera;
    EffectiveEnvironment m_effective;
    irr::video::ITexture* m_fogTexture = nullptr; // grabbed

    // ---- working state
    std::vector<DebugShape> m_debugShapes;
    irr::u32 m_debugDrawCount = 0;
    irr::scene::IMeshSceneNode* m_debugMeshNode = nullptr; // a child
    // The debug shapes' drawing: the sphere and arrow meshes, planes by their tile sizes
    // (a few kept), their texture and one material. All grabbed.
    struct DebugPlane
    {
        irr::f32 width = 0.f;
        irr::f32 depth = 0.f;
        irr::scene::IMesh* mesh = nullptr;
    };
    static constexpr size_t kKeptDebugPlanes = 4;
    irr::scene::IMesh* m_debugSphereMesh = nullptr;
    irr::scene::IMesh* m_debugArrowMesh = nullptr;
    DebugPlane m_debugPlanes[kKeptDebugPlanes];
    size_t m_nextDebugPlane = 0;
    irr::video::ITexture* m_debugTexture = nullptr;
    irr::video::SMaterial m_debugMaterial;
    bool m_debugDrawingMissing = false; // logged once
    irr::core::stringw m_clockText;
    SceneObjectHandle m_generatedNodesParent;
    SceneObjectHandle m_trigger;
    irr::scene::ISceneNode* m_precipitation = nullptr; // grabbed; removed with this LevelInfo
    bool m_needsStart = true;
    bool m_elementsDirty = false;
    bool m_readingDirection = false;
    bool m_isLevelsInfo = false;
    irr::f32 m_windPhase = 0.f;
    irr::core::aabbox3d<irr::f32> m_box{-1.f, -1.f, -1.f, 1.f, 1.f, 1.f};

    // ---- the clock
    irr::s32 m_savedRunningTime = -1;
    irr::f32 m_daySeconds = 0.f;
    irr::s32 m_minuteOfHour = 0;
    irr::s32 m_hourOfDay = 0;
    irr::s32 m_dayMinutes = 0;
    irr::s32 m_previousDayMinutes = 0;
    irr::f32 m_dayMinutesFloat = 0.f;
    irr::f32 m_previousDayMinutesFloat = 0.f;
    irr::f32 m_minutesAdvanced = 0.f;
    irr::s32 m_runningTime = 0;
    irr::f32 m_totalPlayTime = 0.f;
    bool m_clockJustSet = true;
    irr::s32 m_dayCount = 0;
    irr::f32 m_timeSpeed = 1.f;
    irr::s32 m_defaultStartTime = 480;
    SceneObjectHandle m_timeManager;
    std::vector<irr::s32> m_rainStarts;
    std::vector<irr::s32> m_rainEnds;
    irr::s32 m_rainPeriodIndex = -1;
    irr::s32 m_rainPeriodLength = 0;
    ObjectReference m_rainVariable;
    ObjectReference m_weatherVariable;
    irr::s32 m_moonPhase = -1;
    irr::f32 m_decayMinutes = 0.f;
    std::vector<VariableObject*> m_decayHandled; // scratch of one decay step
    std::vector<ResidentTimer> m_residentTimers; // by entry of the resident list
    irr::s32 m_latchedWeather = 0;
    irr::f32 m_weatherTime = 0.f;
    // The rain schedule's own generator: seeded by the period, it leaves the game's alone.
    std::minstd_rand m_rainRandom;
    OwnerLinkList m_handlerLinks; // our handlers on the save manager's Events
};

irr::scene::ISceneNode* createLevelInfo(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// Registers LevelInfo with the scene-object factory.
void registerLevelInfoType();
