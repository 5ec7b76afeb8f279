#pragma once

// A catchable creature: a character that lives inside its class (the prefab instance) and leans
// on the class's children by id: the spawn gate (trigger 669), the capture trigger (690), the
// capture volume (physics object 510), the footstep dust (particle objects 1004 and 1005), the
// variables "TimeOfCapture", "FightPartner", "ClosestShelter" and "ClosestUnoccupiedShelter",
// and the class definition's respawn keys and sticker. A missing child switches its feature
// off. On top of the character it keeps whether it is caught and when it comes back, how it
// runs from the player and how the hand net reaches it, and a status marker over its head.
//
// Two clocks: the frame delta for its timers, and the level's RunningTimeInMinutes ("now", a
// 1440-minute day) for capture and respawn times.
//
// Objects it points at across frames (its class's variables, its fight partner, its shelter,
// its behaviour, its marker nodes) are held through handles: one that goes is forgotten.

#include "characters/CharacterObject.h"
#include "gameplay/CreatureMarker.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <irrString.h>

#include <cstdint>
#include <memory>

class ClassObject;
class Expression;
class VariableObject;
class WaypointObject;
class CharacterBehaviorObject;

class MunchkitsObject : public CharacterObject
{
public:
    // The class children a creature looks up.
    static constexpr irr::s32 kSpawnGateTriggerId = 669;
    static constexpr irr::s32 kCaptureTriggerId = 690;
    static constexpr irr::s32 kCaptureVolumeId = 510;
    static constexpr irr::s32 kDustParticleId = 1004;
    static constexpr irr::s32 kWetDustParticleId = 1005;
    static constexpr irr::s32 kFightPartnerFirstId = 482000;
    static constexpr const char* kFootprintTexture = "Content/Particles/StepsBugSmall.dds";
    static constexpr float kFootprintScale = 1.5f;
    static constexpr const char* kHandNetPath = "Content/Definitions/Tools/HandNet.xml";

    // The status tags, in the order of m_statusTags.
    enum StatusTag : irr::s32
    {
        TagHidden = 0,
        TagCaughtBug,
        TagStunned,
        TagVulnerable,
        TagUncatchable,
        TagGiant,
        TagBoss,
        TagFlying,
        StatusTagCount
    };

    MunchkitsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                    irr::s32 typeId = SOT_MUNCHKITS);
    ~MunchkitsObject() override;
    MunchkitsObject(const MunchkitsObject&) = delete;
    MunchkitsObject& operator=(const MunchkitsObject&) = delete;

    // ---- base operations the creature overrides, in slot order ----
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    void setVisible(bool visible) override;
    void setParentVisible(bool visible) override;
    SCENE_OBJECT_TYPE(SOT_MUNCHKITS);
    OWN_PROPERTY_TABLE;
    void removeDebugChildren() override;
    void clearContacts() override;
    void completeSetup() override;
    SCENE_OBJECT_FILE_FORM;

    // ---- the character's operations the creature overrides ----
    void setWalkSpeed(float speed) override;
    float getWalkSpeed() const override;
    void updateEyelidJoints() override;
    void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position,
                           const irr::core::vector3df& groundNormal, bool force) override;
    void setBehavior(SceneObject* behavior) override;

    // ---- object (MunchkitsObject.cpp) ----
    // The creature's post-load set-up: the character's, then the class's variables, the
    // definition's respawn rules and sticker, and the captured state restored from the save.
    void postLoadSetup();
    // The physics object's reset; one begun by the fall-out-of-the-world rule poofs and hides.
    void onObjectReset(bool automatic) override;
    // The run-time flags are never written; InvisibleFarAway false only for the editor.
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    // Dust puffs made since the last footstep sound, over all creatures (it staggers the
    // puffs' start times).
    static irr::s32 getFootstepDustCount();
    // A minute count from a stored number: 0 for no number, the rest clamped to the int range.
    static irr::s32 clampToMinutes(float value);
    void fitCaptureVolume();
    SceneObject* getCaptureVolume() const { return m_captureVolume.get(); }
    bool getForceRespawn() const { return m_forceRespawn; }
    // Only sets, and only while the creature is hidden.
    void setForceRespawn(bool respawn);
    // The TimeOfCapture variable's value (0 without the variable).
    irr::s32 getTimeOfCapture() const;
    bool hasRespawnTime() const;
    SceneObject* getClosestUnoccupiedShelter() const;
    bool isFleeing() const { return m_fleeing; }
    bool isNetReachable() const { return m_netReachable; }
    bool isPursued() const { return m_pursuit > 0.0f; }
    float getRespawnTimer() const { return m_respawnTimer; }
    float getRespawnTimeOfDay() const { return m_respawnTimeOfDay; }
    irr::s32 getSpawnTime() const { return m_spawnTime; }
    bool isDespawned() const { return m_despawned; }
    bool isPoofed() const { return m_poofed; }
    float getFlightBoost() const { return m_flightBoost; }
    float getPlayerDistance() const { return m_playerDistance; }
    float getCameraDistance() const { return m_cameraDistance; }
    bool hasStatusTag(StatusTag tag) const;
    ClassObject* getCreatureClass() const;
    VariableObject* getTimeOfCaptureVariable() const;
    VariableObject* getFightPartnerVariable() const;
    VariableObject* getClosestShelterVariable() const;
    VariableObject* getClosestUnoccupiedShelterVariable() const;
    MunchkitsObject* getFightPartner() const;
    SceneObject* getRememberedBehavior() const { return m_currentBehavior.get(); }
    const irr::c8* getQueuedEmojiPath() const { return m_queuedEmojiPath.c_str(); }
    void setQueuedEmojiPath(const irr::c8* path);

    // ---- behaviour, capture and respawn (MunchkitsBehavior.cpp) ----
    void setCaptured(bool captured);
    bool isCaptured() const { return m_isCaptured; }
    void setPathVisible(bool visible);
    bool isPathVisible() const { return m_isPathVisible; }
    void despawnIfUnseen();
    void updateRespawn();
    void computeSpawnTime();
    void poof();
    void updateLanding();
    void updateFightPartner();
    void updatePathDisplay(bool show);
    // Switches the shown path's display off and forgets it (IsPathVisible stays).
    void hideShownPath();
    void runSpawnTrigger();
    // Flight, pursuit and the net (the frame's player step).
    void updatePlayerResponse(class PlayerObject& player);
    // The level clock (0 without a LevelInfo).
    static irr::s32 now();

    // ---- status marker and shelters (MunchkitsMarker.cpp) ----
    static constexpr const char* kExclamationAnimation = "Content/Screens/HUD/ExclamationPoints.xml";
    static constexpr const char* kThoughtBubbleAnimation = "Content/Screens/HUD/ThoughtBubbleSmall.xml";
    static constexpr float kEmojiSeconds = 3.0f;
    void showEmoji(const irr::c8* path, float duration);
    void setMarkerPath(const irr::c8* path);
    void playMarkerAnimation(const irr::c8* file);
    void showBehaviorEmoji(SceneObject* behavior);
    void resetMarker();
    void updateMarker();
    void scaleMarkerByDistance();
    // The shrink: the visual tweens to nothing and hides, and the next marker pops in.
    void hideMarker();
    const CreatureMarker& getMarker() const { return m_marker; }
    CreatureMarker& getMarker() { return m_marker; }
    ClassObject* getShelterClass() const;

private:
    friend struct MunchkitsTestAccess;

    bool getIsPursued() const { return isPursued(); }
    // The class definition's respawn rules and the sticker preload.
    void readDefinition();
    void ignoreBoolWrite(bool) {}

    // ---- fields, in the order the constructor sets them ----
    float m_respawnTimer = -1.0f;
    float m_respawnTimeOfDay = -1.0f;
    CreatureMarker m_marker; // the marker node tree and its state
    std::unique_ptr<Expression> m_shelterExpression;
    SceneObjectHandle m_shelterClass;
    SceneObjectHandle m_timeOfCaptureVariable;
    bool m_forceRespawn = false;
    irr::core::stringc m_markerPath;
    irr::core::stringc m_queuedEmojiPath;
    float m_emojiTimer = 0.0f;
    float m_hideBlend = 0.0f;
    float m_timeSinceMarkerShown = 100.0f;
    bool m_markerPopInArmed = true;
    irr::s32 m_spawnTime = -1;
    irr::s32 m_statusTags[StatusTagCount] = {-1, -1, -1, -1, -1, -1, -1, -1};
    irr::u32 m_lastFootstepTime = 0;
    float m_playerDistance = 0.0f;
    float m_cameraDistance = 0.0f;
    float m_targetFlightBoost = 1.0f;
    float m_flightBoost = 0.0f;
    bool m_wasHidden = false;
    float m_poofClock = 0.0f;
    float m_nearTimer = 0.0f;
    float m_pursuit = 0.0f;
    bool m_isPathVisible = false;
    bool m_isCaptured = false;
    bool m_poofed = false;
    bool m_wasCaught = false;
    bool m_respawnOnlyAfterPoof = false;
    bool m_fleeing = false;
    bool m_despawned = false;
    bool m_falling = false;
    bool m_landedSound = false;
    bool m_netReachable = false;
    ObjectReference m_spawnGateReference;
    ObjectReference m_onCaptureTrigger;
    ObjectReference m_onSpawnTrigger;
    bool m_spawnGateOpen = true;
    SceneObjectHandle m_closestUnoccupiedShelterVariable;
    SceneObjectHandle m_closestShelterVariable;
    SceneObjectHandle m_fightPartnerVariable;
    SceneObjectHandle m_fightPartner;
    SceneObjectHandle m_currentBehavior;
    SceneObjectHandle m_shownPath;
    SceneObjectHandle m_pathToShow;
    // The level's "ClosestPath" variable: the path shown when the creature follows none.
    ObjectReference m_closestPathReference{"ClosestPath"};
    bool m_invisibleFarAway = false;
    bool m_captureVolumePending = true;
    // The class's capture volume (found by the fit): the creature's stand-in for the picker.
    SceneObjectHandle m_captureVolume;
    // The definition has been marked as sensed in the save this level.
    bool m_sensed = false;
    // The tag "Fleeing", resolved once.
    TagRef m_fleeingTag{"Fleeing"};
    // ---- object ----
    // A StickerPath the content-path rule refused, so that it is reported once.
    irr::core::stringc m_refusedStickerPath;
};

irr::scene::ISceneNode* createMunchkitsObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
void registerMunchkitsType();
// The creature the node is, or null.
MunchkitsObject* asMunchkits(irr::scene::ISceneNode* node);
