#pragma once

#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "triggers/Action.h"

#include <irrString.h>
#include <vector2d.h>
#include <vector3d.h>

#include <vector>

// The routines of "CustomLogic", by index.
enum CustomLogicRoutine : irr::s32
{
    CL_SUSPEND_SAVING = 0,
    CL_STORE_LOAD_SAVE,
    CL_APPLY_LURE_FLAVOR,
    CL_STRETCH_TRIGGER,
    CL_FORCE_PICKUP,
    CL_FORCE_SELECT_TOOL,
    CL_CAST_CONAL_RAY,
    CL_FORWARD_TRIGGER_TIMER,
    CL_SPAWN_SAUCE_DECAL,
    CL_FAKE_COLLISION,
    CL_FEED_RESIDENT_FROM_SAVE,
    CL_RESPAWN_CLASS,
    CL_RESET_ACTIVE_QUESTS,
    CL_TRANSFORM_CREATURE_CLASS,
    CL_CYCLE_BARN_CREATURES,
    CL_SET_OVERWORLD_VARIABLES,
    CL_COUNT,
};

extern const irr::c8* const customLogicLiterals[];

// "Custom Logic": one of the game's fixed routines that the generic actions do not cover, chosen
// by "CustomLogic"; each routine reads only its own attributes. It has no reverse.
class CustomLogicAction : public Action
{
public:
    static constexpr irr::s32 kSauceSourceId = 7001;
    static constexpr const irr::c8* kSauceSplatTexture = "Content/Models/Environment/Decals/SauceSplat.dds";
    static constexpr const irr::c8* kSauceSplatNormalTexture = "Content/Models/Environment/Decals/SauceSplat_N.dds";
    // Spawned splats take ids from here up, clear of the level's own.
    static constexpr irr::s32 kSpawnedDecalFirstId = 88000;

    ACTION_TYPE(CustomLogicAction);
    ~CustomLogicAction() override;

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    // Turns every class object tagged "DonateZorbs" into a display of a creature drawn from the
    // save's barn inventory. Needs nothing of an action: the player runs it when a level loads.
    static void cycleBarnCreatures();

    // Whether the point lies within the cone of that half angle (degrees) around the aim (a
    // unit direction) from the start.
    static bool isWithinAimCone(const irr::core::vector3df& start, const irr::core::vector3df& aim,
                                const irr::core::vector3df& point, irr::f32 coneDegrees);

    irr::s32 getRoutine() const { return m_routine; }
    bool getFlag() const { return m_flag; }
    const irr::core::stringc& getLureTagList() const { return m_lureTagList; }
    const irr::core::vector2df& getDecalSizeRange() const { return m_decalSizeRange; }
    irr::f32 getDecalDuration() const { return m_decalDuration; }
    irr::f32 getTimeToAdd() const { return m_timeToAdd; }
    irr::f32 getConeDegrees() const { return m_coneDegrees; }
    // Fake collisions still waiting for their tick, and whether the pre-tick handler is on.
    std::size_t getPendingCollisionCount() const { return m_pendingCollisions.size(); }
    bool isTickHandlerRegistered() const { return m_tickHandlerRegistered; }

private:
    struct PendingCollision
    {
        SceneObjectHandle first;
        SceneObjectHandle second;
        irr::s32 ticksLeft = 0;
    };

    void suspendSaving();
    void storeOrLoadSave();
    void applyLureFlavor(SceneObject* context);
    void stretchTrigger(SceneObject* context);
    void forcePickup(SceneObject* context, const TriggerEventInfo& event);
    void forceSelectTool(SceneObject* context, const TriggerEventInfo& event);
    void castConalRay(SceneObject* context);
    void forwardTriggerTimer(SceneObject* context);
    void spawnSauceDecal();
    void fakeCollision(SceneObject* context);
    void feedResidentFromSave();
    void respawnClass(SceneObject* context);
    void resetActiveQuests();
    void transformClassObject(SceneObject* context);
    void setOverworldVariables();

    void onPreTick();
    void setTickHandler(bool on);
    // A routine that changes the save or the quests refuses to run in a user-made level: one
    // warning per action.
    bool refusesUserLevel(const irr::c8* routine);
    void checkConeSettings();

    irr::s32 m_routine = CL_APPLY_LURE_FLAVOR;
    irr::core::stringc m_firingLog;
    bool m_flag = false;
    ObjectReference m_lureVariable;
    irr::core::stringc m_lureTagList;
    irr::core::stringc m_tagTargets;
    bool m_useStinkyTag = false;
    ObjectReference m_point1;
    ObjectReference m_point2;
    ObjectReference m_triggerRef;
    ObjectReference m_objectRef;
    irr::core::stringc m_toolClassPath;
    ObjectReference m_hitStoreVariable;
    ObjectReference m_moveToHit;
    irr::f32 m_raycastDistance = 100.f;
    irr::f32 m_coneDegrees = 6.f;
    irr::f32 m_coneDistanceCap = 60.f;
    irr::s32 m_sphereIntervals = 3;
    irr::f32 m_timeToAdd = 1.f;
    irr::f32 m_decalDuration = 5.f;
    irr::core::vector2df m_decalSizeRange{8.f, 12.f};
    ObjectReference m_sauceSource;
    ObjectReference m_collision1;
    ObjectReference m_collision2;
    ObjectReference m_classRef;
    bool m_tickHandlerRegistered = false;
    bool m_userLevelWarned = false;
    std::vector<PendingCollision> m_pendingCollisions;
};

void registerCustomLogicAction();
