/*
 * Builds a scene in which one player can be placed, stepped and listened to. SetUp points the
 * service hooks at plain members, so a test steers by writing m_input, m_ticks or m_listener and
 * reads the results from m_decals, the probes' changes and instancesOf(). A case calls player()
 * for a fresh class, player and effects, and clearScene() before the next one; pointers from the
 * earlier case must not be used after that. The hooks capture the fixture, so TearDown replaces
 * them before the fixture goes.
 */
#pragma once
// The player on real Bullet over a null-driver scene, inside a class of its own (so that the
// landing effects are found by id), with a profile whose surface sounds play through the real
// mixer on a bank of test events, camera 0 looking along +X, scripted input, and the footprints
// recorded instead of laid.
#include "../characters/CharacterMoveSupport.h"
#include "common/SoundEventCount.h"
#include "common/TempDir.h"

#include "camera/CameraManager.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterServices.h"
#include "core/DeviceAccess.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "navigation/WaypointObject.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/StudioSystem.h"
#include "scene/ClassObject.h"
#include "sound/SoundManager.h"
#include "sound/SoundServices.h"

#include <ICameraSceneNode.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace playertest {

// Opens the player's insides to the tests.
class TestPlayer : public PlayerObject
{
public:
    // Shape, size and waypoint use are set here because the attributes that player() reads into
    // the object hold nothing but a position.
    TestPlayer(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager)
        : PlayerObject(parent, manager, -1, SOT_PLAYER)
    {
        m_controllerShape = CCS_CAPSULE;
        m_controllerExtents = irr::core::vector3df(1, 2, 1);
        m_useWaypoints = true;
    }
    using PlayerObject::m_burning;
    using PlayerObject::m_cancelLatch;
    using PlayerObject::m_cameraActionBlock;
    using PlayerObject::m_characterVelocity;
    using PlayerObject::m_frozen;
    using PlayerObject::m_grappling;
    using PlayerObject::m_groundMaterial;
    using PlayerObject::m_longFall;
    using PlayerObject::m_lureCounts;
    using PlayerObject::m_lureUnlocked;
    using PlayerObject::m_muteFoley;
    using PlayerObject::m_netTargetInRange;
    using PlayerObject::m_pickupInProgress;
    using PlayerObject::m_placing;
    using PlayerObject::m_playerControlled;
    using PlayerObject::m_profile;
    using PlayerObject::m_rumbleBlocked;
    using PlayerObject::m_shakeNode;
    using PlayerObject::m_slingPullLatch;
    using PlayerObject::m_sustainedSounds;
    using PlayerObject::m_tempObjectHeld;
    using PlayerObject::m_testLevel;
    using PlayerObject::m_trapControlLatch;
    using PlayerObject::m_actionMap;
    using PlayerObject::m_actions;
    using PlayerObject::m_lureFireAction;
};

// A scene object that notes every change of its visibility.
class VisibilityProbe : public SceneObject
{
public:
    using SceneObject::SceneObject;
    // The value is noted even when it equals the current one, so a restart shows up as false
    // followed by true.
    void setVisible(bool visible) override
    {
        changes.push_back(visible);
        SceneObject::setVisible(visible);
    }
    // Oldest change first. Nothing empties the list, so a test that expects one restart needs a
    // new probe, which player() makes.
    std::vector<bool> changes;
};

// One call of the addDecal hook. The texture is a string of its own, so it does not depend on the
// caller's pointer after the call.
struct LaidDecal
{
    std::string texture;
    irr::core::vector3df position, normal, size;
    float rotation = 0.0f;
    float lifetime = 0.0f;
};

class PlayerFixture : public chartest::CharacterMoveFixture
{
protected:
    void SetUp() override
    {
        CharacterMoveFixture::SetUp();
        setGameDevice(device());
        startSound();
        m_camera = std::make_unique<CameraManager>(0);
        // The manager hears of the loading level before lookAlong() asks it for the main camera
        // node; clearScene() keeps the same order.
        m_camera->onLevelLoading();
        lookAlong(irr::core::vector3df(1, 0, 0));
        // Looks the action up on each call, so a test can change m_input between two reads. An
        // action without an entry reads 0, like a stick at rest.
        characterServices().playerActionValue = [this](irr::s32 action) {
            auto found = m_input.find(action);
            return found == m_input.end() ? 0.0f : found->second;
        };
        waypointServices().levelTicks = [this] { return m_ticks; };
        playerServices().addDecal = [this](const char* texture, const irr::core::vector3df& position,
                                           const irr::core::vector3df& normal, const irr::core::vector3df& size,
                                           float rotation, float lifetime) {
            // A null texture is stored as an empty string, because a std::string must not be built
            // from a null pointer.
            m_decals.push_back({texture ? texture : "", position, normal, size, rotation, lifetime});
        };
    }
    void TearDown() override
    {
        // The unload is announced while the scene still has its nodes, and the nodes go while the
        // camera and sound managers still exist.
        m_camera->onLevelUnloading();
        smgr()->getRootSceneNode()->removeAll();
        m_camera.reset();
        m_sound.reset();
        // These hooks hold a pointer to this fixture; default service objects take their place so
        // that no later test calls into a destroyed one.
        playerServices() = PlayerServices();
        characterServices() = CharacterServices();
        soundServices() = SoundServices();
        // This is the one waypoint hook that SetUp fills, so it alone is cleared.
        waypointServices().levelTicks = nullptr;
        CharacterMoveFixture::TearDown();
        // The device stays set until the base fixture has finished its own teardown.
        setGameDevice(nullptr);
    }

    // Empties the level between cases; camera 0 comes back looking along +X.
    void clearScene()
    {
        // Everything under the root goes here, including m_class and the probes in m_effects. Both
        // members keep their old pointers until player() overwrites them.
        m_camera->onLevelUnloading();
        smgr()->getRootSceneNode()->removeAll();
        m_camera->onLevelLoading();
        lookAlong(irr::core::vector3df(1, 0, 0));
    }

    // Camera 0 looks along the flat direction.
    void lookAlong(const irr::core::vector3df& direction)
    {
        irr::scene::ICameraSceneNode* node = m_camera->getMainCameraNode();
        // The eye sits at height 2, and the target is the eye plus the direction, so a direction
        // with Y 0 gives a level view.
        node->setPosition(irr::core::vector3df(0, 2, 0));
        node->updateAbsolutePosition();
        node->setTarget(irr::core::vector3df(0, 2, 0) + direction);
    }

    // The player in its class (with the three landing effects), standing at the point.
    TestPlayer* player(const irr::core::vector3df& at)
    {
        // The class comes first because the player and the effects are created as its children.
        m_class = new ClassObject(smgr()->getRootSceneNode(), smgr(), 500);
        m_class->drop();
        auto* p = new TestPlayer(m_class, smgr());
        p->drop();
        irr::io::IAttributes* a = device()->getFileSystem()->createEmptyAttributes(driver());
        // The set is kept in the fixture's list instead of being dropped here.
        m_attributes.push_back(a);
        a->addVector3d("Position", at);
        p->deserializeAttributes(a);
        p->updateAbsolutePosition();
        // The landing tests expect 1004 for grass and rock, 1005 for water and 1006 for snow.
        for (irr::s32 id : {1004, 1005, 1006}) {
            auto* effect = new VisibilityProbe(m_class, smgr(), id);
            effect->drop();
            m_effects[id] = effect;
        }
        // Runs after the last child has been added, so that the registry covers the player and the
        // three effects.
        m_class->rebuildRegistry();
        auto profile = std::make_shared<CharacterProfile>();
        // Ties the sound names to events of the test bank. Each path here must match an event that
        // startSound() writes, or the sound has nothing to play.
        profile->loadFromBytes("<?xml version=\"1.0\"?>\n<Profile>\n"
                               "<Sound name=\"Footsteps\" path=\"event:/Test/Step\"/>\n"
                               "<Sound name=\"JumpLand\" path=\"event:/Test/Land\"/>\n"
                               "<Sound name=\"FallThud\" path=\"event:/Test/Thud\"/>\n"
                               "<Sound name=\"Falling\" path=\"event:/Test/Falling\"/>\n</Profile>\n",
                               "Player.xml");
        p->m_profile = profile;
        p->m_playerControlled = true;
        // The listener moves to the player before the update reads it through the camera hook. The
        // test events reach 25 units, so sounds at the player are well within range.
        m_listener = at;
        m_sound->updateListener();
        return p;
    }

    // How many instances of the event are alive (started, or kept by a handle).
    int instancesOf(const char* path) { return test::liveInstancesOf(*m_sound, path); }

    std::unique_ptr<CameraManager> m_camera;
    std::unique_ptr<SoundManager> m_sound;
    test::TempDir m_banks;
    ClassObject* m_class = nullptr;
    std::map<irr::s32, VisibilityProbe*> m_effects;
    // Keyed by action index; the movement tests write 12 for forward, 13 for backward and 14 for
    // right.
    std::map<irr::s32, float> m_input;
    std::vector<LaidDecal> m_decals;
    irr::core::vector3df m_listener;
    // Starts well past a level's first ticks, in which landings are silent; a case that wants
    // those sets a small number such as 2.
    irr::u32 m_ticks = 100;

private:
    // A file that cannot be opened gives an empty string, which the caller checks. Binary mode
    // keeps the bank's bytes as they are.
    static std::string readText(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    }

    // The real mixer without a device, on the demo bank and a bank of the player's events.
    void startSound()
    {
        // The path is relative, so the tests must run in the directory that holds Content.
        const std::string demo = readText("Content/Sound/Demo.bank");
        ASSERT_FALSE(demo.empty());
        const size_t from = demo.find("<Sample id=\"step1\"");
        const size_t to = demo.find("</Sample>", from);
        // One check covers both searches: if the sample's start is missing, from is npos, and a
        // search starting there finds nothing either.
        ASSERT_NE(to, std::string::npos);
        // The 9 is the length of the closing tag, which belongs to the copied sample.
        const std::string sample = demo.substr(from, to + 9 - from);
        const std::string parameters = "<Parameter name=\"Material\" min=\"0\" max=\"9\" default=\"0\"/>"
                                       "<Parameter name=\"Occlusion\" min=\"0\" max=\"2\" default=\"0\"/>";
        std::string bank = "<SoundBank version=\"1\" name=\"Test\">\n" + sample + "\n";
        for (const char* name : {"Step", "Land", "Thud"})
            bank += std::string("<Event path=\"event:/Test/") + name + "\" 3d=\"1\" maxDistance=\"25\">"
                    + "<Sound sample=\"step1\"/>" + parameters + "</Event>\n";
        // Falling loops, unlike the three events above, so its instance lives until something
        // stops it. That is what lets a test see the end of a fall stop the sound.
        bank += "<Event path=\"event:/Test/Falling\" 3d=\"1\" maxDistance=\"25\"><Sound sample=\"step1\" "
                "loop=\"1\"/>"
                + parameters + "</Event>\n</SoundBank>\n";
        m_banks.write("Demo.bank", demo);
        m_banks.write("Test.bank", bank);
        m_sound = std::make_unique<SoundManager>(0);
        // Output, loading mode and folder are all set before initAudio(), so the banks can be
        // checked as loaded straight after it.
        m_sound->setOutputType(snd::OutputType::NoSoundManual);
        m_sound->setLoadBanksAtOnce(true);
        m_sound->setBankFolder(std::filesystem::relative(m_banks.path(), std::filesystem::current_path()).string()
                               + "/");
        m_sound->initAudio();
        ASSERT_TRUE(m_sound->areBanksLoaded());
        // The listener follows m_listener and not camera 0, so turning the camera does not change
        // what is heard.
        soundServices().camera = [this](irr::core::vector3df& position, irr::core::vector3df& forward) {
            position = m_listener;
            forward.set(0.0f, 0.0f, 1.0f);
            return true;
        };
    }
};

} // namespace playertest
