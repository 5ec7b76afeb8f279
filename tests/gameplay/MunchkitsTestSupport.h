#pragma once
// Reaches into a creature's run-time state for tests: the fields no public accessor shows. And
// a level fixture: a creature class written to real files (definition, class, level), loaded
// through the level manager in run mode on the null driver, without the physics SDK.

#include "ClassLevelSupport.h"
#include "characters/CharacterObject.h"
#include "gameplay/MunchkitsObject.h"
#include "gameplay/PlayerServices.h"
#include "physics/PhysicsObject.h"
#include "physics/PhysicsServices.h"

#include <ITimer.h>
#include <IrrlichtDevice.h>

#include <string>

struct MunchkitsTestAccess
{
    static float& respawnTimer(MunchkitsObject& c) { return c.m_respawnTimer; }
    static float& respawnTimeOfDay(MunchkitsObject& c) { return c.m_respawnTimeOfDay; }
    static CreatureMarker& marker(MunchkitsObject& c) { return c.m_marker; }
    static std::unique_ptr<Expression>& shelterExpression(MunchkitsObject& c) { return c.m_shelterExpression; }
    static SceneObjectHandle& shelterClass(MunchkitsObject& c) { return c.m_shelterClass; }
    static SceneObjectHandle& timeOfCaptureVariable(MunchkitsObject& c) { return c.m_timeOfCaptureVariable; }
    static bool& forceRespawn(MunchkitsObject& c) { return c.m_forceRespawn; }
    static irr::core::stringc& markerPath(MunchkitsObject& c) { return c.m_markerPath; }
    static irr::core::stringc& queuedEmojiPath(MunchkitsObject& c) { return c.m_queuedEmojiPath; }
    static float& emojiTimer(MunchkitsObject& c) { return c.m_emojiTimer; }
    static float& hideBlend(MunchkitsObject& c) { return c.m_hideBlend; }
    static float& timeSinceMarkerShown(MunchkitsObject& c) { return c.m_timeSinceMarkerShown; }
    static bool& markerPopInArmed(MunchkitsObject& c) { return c.m_markerPopInArmed; }
    static irr::s32& spawnTime(MunchkitsObject& c) { return c.m_spawnTime; }
    static auto& statusTags(MunchkitsObject& c) { return c.m_statusTags; }
    static irr::u32& lastFootstepTime(MunchkitsObject& c) { return c.m_lastFootstepTime; }
    static float& playerDistance(MunchkitsObject& c) { return c.m_playerDistance; }
    static float& cameraDistance(MunchkitsObject& c) { return c.m_cameraDistance; }
    static float& targetFlightBoost(MunchkitsObject& c) { return c.m_targetFlightBoost; }
    static float& flightBoost(MunchkitsObject& c) { return c.m_flightBoost; }
    static bool& wasHidden(MunchkitsObject& c) { return c.m_wasHidden; }
    static float& poofClock(MunchkitsObject& c) { return c.m_poofClock; }
    static float& nearTimer(MunchkitsObject& c) { return c.m_nearTimer; }
    static float& pursuit(MunchkitsObject& c) { return c.m_pursuit; }
    static bool& isPathVisible(MunchkitsObject& c) { return c.m_isPathVisible; }
    static bool& isCaptured(MunchkitsObject& c) { return c.m_isCaptured; }
    static bool& poofed(MunchkitsObject& c) { return c.m_poofed; }
    static bool& wasCaught(MunchkitsObject& c) { return c.m_wasCaught; }
    static bool& respawnOnlyAfterPoof(MunchkitsObject& c) { return c.m_respawnOnlyAfterPoof; }
    static bool& fleeing(MunchkitsObject& c) { return c.m_fleeing; }
    static bool& despawned(MunchkitsObject& c) { return c.m_despawned; }
    static bool& falling(MunchkitsObject& c) { return c.m_falling; }
    static bool& landedSound(MunchkitsObject& c) { return c.m_landedSound; }
    static bool& netReachable(MunchkitsObject& c) { return c.m_netReachable; }
    static ObjectReference& spawnGateReference(MunchkitsObject& c) { return c.m_spawnGateReference; }
    static ObjectReference& onCaptureTrigger(MunchkitsObject& c) { return c.m_onCaptureTrigger; }
    static ObjectReference& onSpawnTrigger(MunchkitsObject& c) { return c.m_onSpawnTrigger; }
    static bool& spawnGateOpen(MunchkitsObject& c) { return c.m_spawnGateOpen; }
    static SceneObjectHandle& closestUnoccupiedShelterVariable(MunchkitsObject& c)
    {
        return c.m_closestUnoccupiedShelterVariable;
    }
    static SceneObjectHandle& closestShelterVariable(MunchkitsObject& c) { return c.m_closestShelterVariable; }
    static SceneObjectHandle& fightPartnerVariable(MunchkitsObject& c) { return c.m_fightPartnerVariable; }
    static SceneObjectHandle& fightPartner(MunchkitsObject& c) { return c.m_fightPartner; }
    static SceneObjectHandle& currentBehavior(MunchkitsObject& c) { return c.m_currentBehavior; }
    static SceneObjectHandle& shownPath(MunchkitsObject& c) { return c.m_shownPath; }
    static SceneObjectHandle& pathToShow(MunchkitsObject& c) { return c.m_pathToShow; }
    static bool& invisibleFarAway(MunchkitsObject& c) { return c.m_invisibleFarAway; }
    static bool& captureVolumePending(MunchkitsObject& c) { return c.m_captureVolumePending; }
    static bool& sensed(MunchkitsObject& c) { return c.m_sensed; }
    static TagRef& fleeingTag(MunchkitsObject& c) { return c.m_fleeingTag; }

    // ---- object ----
    // The character's fields the creature's footsteps and blinking read.
    static irr::s32& groundMaterial(MunchkitsObject& c) { return c.m_groundMaterial; }
    static float& blinkClock(MunchkitsObject& c) { return c.m_blinkClock; }
    static float& nextBlinkTime(MunchkitsObject& c) { return c.m_nextBlinkTime; }

    // (end of object)

    // ---- behaviour ----

    // (end of behaviour)

    // ---- marker ----

    // (end of marker)
};

namespace test {

// What a creature class holds besides the creature (named "Bug", id 700).
struct CreatureClassSpec
{
    // Definition <Attribute> lines (respawn keys, StickerPath); empty: no data object at all.
    std::string definitionKeys;
    // Extra attribute lines of the creature node.
    std::string creatureAttributes;
    // Extra nodes of the class (the creature's siblings).
    std::string children;
    // Nodes under the creature itself.
    std::string creatureChildren;
};

class CreatureLevelTest : public ClassLevelTest
{
protected:
    void SetUp() override
    {
        ClassLevelTest::SetUp();
        registerPhysicsTypes(nullptr);
        registerCharacterTypes();
        registerGameplayTypes();
        runState().engineTimer = device()->getTimer();
    }
    void TearDown() override
    {
        playerServices() = PlayerServices();
        physicsServices().dispatchContact = nullptr;
        runState().engineTimer = nullptr;
        ClassLevelTest::TearDown();
    }

    static std::string floatKey(const char* name, const std::string& value)
    {
        return "<Attribute type=\"float\" name=\"" + std::string(name) + "\" value=\"" + value + "\" />\n";
    }
    static std::string stringKey(const char* name, const std::string& value)
    {
        return "<Attribute type=\"string\" name=\"" + std::string(name) + "\" value=\"" + value + "\" />\n";
    }
    static std::string variable(const char* name, int id, const std::string& value = "0")
    {
        return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"" + value
               + "\" /></attributes></node>\n";
    }
    // A plain object standing in for a class child of another type (the dust's particle objects).
    static std::string marker(const char* name, int id)
    {
        return "<node type=\"SceneObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id) + "\" /></attributes></node>\n";
    }

    // Writes the class (and its definition) under the file name and returns the class path.
    std::string writeCreatureClass(const std::string& file, const CreatureClassSpec& spec)
    {
        std::string nodes;
        if (!spec.definitionKeys.empty()) {
            const std::string definitionPath = writeContentFile(
                file + ".xml", "<?xml version=\"1.0\"?>\n<Definition>\n" + spec.definitionKeys + "</Definition>\n");
            nodes += dataObject(definitionPath);
        }
        nodes += "<node type=\"MunchkitsObject\"><attributes><string name=\"Name\" value=\"Bug\" />"
                 "<int name=\"Id\" value=\"700\" />"
                 + spec.creatureAttributes + "</attributes>" + spec.creatureChildren + "</node>\n";
        nodes += spec.children;
        return writeContentFile(file + ".irr", scene(nodes));
    }
    // A level of a LevelInfo at the minute and one instance of the class; the level's file name
    // is given (a "Tutorial" in it makes a tutorial level). Returns the creature after its set-up.
    MunchkitsObject* loadCreatureLevel(const std::string& classFile, int minutes = 0,
                                       const std::string& levelName = "Level.irr")
    {
        // Each load has its own level file and instance name (a level loaded earlier in the
        // test may still be around).
        const std::string instance = "BugClass" + std::to_string(++m_loads);
        const std::string nodes = "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"Info\" />"
                                  "<int name=\"RunningTimeInMinutes\" value=\""
                                  + std::to_string(minutes) + "\" /></attributes></node>\n"
                                  + classInstance(instance, 100, classFile);
        const std::string level = tmp().write(std::to_string(m_loads) + levelName, scene(nodes));
        m_levels->queueLoadLevel(level.c_str(), false, false);
        m_levels->processLevelEvents();
        tick();
        irr::scene::ISceneNode* owner = smgr()->getSceneNodeFromName(instance.c_str());
        return owner ? asMunchkits(smgr()->getSceneNodeFromName("Bug", owner)) : nullptr;
    }
    void setDeviceTime(irr::u32 ms) { device()->getTimer()->setTime(ms); }

    int m_loads = 0;
};

} // namespace test
