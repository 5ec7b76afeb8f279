// The bun's content: every status sound its definition names is an event of the game's bank, its
// definition reads as a creature's, and its mesh keeps its eyelids collapsed all through its
// animation (a blink only ever widens a lid).
#include "GameRun.h"
#include "StepClock.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "sound/SoundManager.h"

#include <ISkinnedMesh.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

constexpr const char* kBunDefinition = "Content/Definitions/Bugs/Bunlet.xml";

// Everything is gathered into locals and the game is shut down before the results are checked: a
// failing ASSERT returns at once and would otherwise leave the game running for the next test.
TEST(CreatureDemoGameTest, TheBunsStatusSoundsAreInTheBankAndItsDefinitionIsACreatures)
{
    test::TempDir tmp;
    const int started = test::startWindowlessGame(tmp, "", std::make_unique<test::SteppedSoundFactory>());
    testing::internal::GetCapturedStdout();
    ASSERT_EQ(started, 0);
    SoundManager* sound = game.getSoundManager();
    ASSERT_NE(sound, nullptr);
    // A timeout is not checked here; the next line asks again, so a bank that never loads still
    // reaches the shutdown below.
    test::runUntil([sound] { return sound->areBanksLoaded(); }, 10.0);
    const bool loaded = sound->isAudioInitialised() && sound->areBanksLoaded();
    std::vector<std::string> named;
    std::vector<std::string> missing;
    std::string category;
    // Stays at -1, as the category stays empty, when the definition or its attributes are not
    // found, so the checks at the end fail rather than crash.
    float respawnTimer = -1.0f;
    if (Definition* found = game.getLevelManager()->getDefinitionCache()->get(kBunDefinition))
        if (AttributeSet* attributes = found->attributes) {
            category = attributes->getAttributeAsString("Category").c_str();
            respawnTimer = attributes->getAttributeAsFloat("RespawnTimerInSeconds");
            for (const char* key :
                 {"OnTagPlaySound_Frozen", "OnTagPlaySound_OnFire", "OnUnTagStopSound_OnFire",
                  "OnUnTagPlaySound_OnFire", "OnTagPlaySound_Stunned", "OnUnTagStopSound_Stunned",
                  "OnTagPlaySound_Stuck", "OnTagPlaySound_Wet"})
                if (attributes->existsAttribute(key))
                    named.emplace_back(attributes->getAttributeAsString(key).c_str());
        }
    if (loaded)
        for (const std::string& event : named) {
            snd::EventInstance instance = sound->createEventInstance(event.c_str());
            if (!instance.isValid())
                missing.push_back(event);
            sound->releaseEvent(instance);
        }
    // The shutdown, then the process-wide settings put back, since later tests in the same run
    // share them.
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    EXPECT_EQ(category, "Munchkits");
    EXPECT_EQ(respawnTimer, 30.0f);
    EXPECT_EQ(named.size(), 8u) << "every status key names an event";
    // Without the bank no event is looked up and the list of missing ones is empty, so the next
    // check would pass for nothing.
    ASSERT_TRUE(loaded) << "the demo bank loads";
    // The message is only evaluated when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(missing.empty()) << missing.front();
}

TEST(CreatureDemoGameTest, TheBunsLidsStayCollapsedThroughItsAnimation)
{
    irr::SIrrlichtCreationParameters p;
    p.DriverType = irr::video::EDT_NULL;
    p.LoggingLevel = irr::ELL_NONE;
    irr::IrrlichtDevice* device = irr::createDeviceEx(p);
    ASSERT_NE(device, nullptr);
    irr::scene::IAnimatedMesh* mesh = device->getSceneManager()->getMesh("Content/Models/Creatures/Bunlet/Bunlet.x");
    auto* skinned = mesh && mesh->getMeshType() == irr::scene::EAMT_SKINNED
                        ? static_cast<irr::scene::ISkinnedMesh*>(mesh)
                        : nullptr;
    int open = 0, closed = 0;
    float widest = 0.0f;
    // Frame 13.5 lies between whole frames, so a blended pose is sampled too; the blend of 1 takes
    // each pose in full.
    if (skinned)
        for (irr::f32 frame : {0.0f, 7.0f, 13.5f, 20.0f}) {
            skinned->animateMesh(frame, 1.0f);
            const irr::core::array<irr::scene::ISkinnedMesh::SJoint*>& joints = skinned->getAllJoints();
            for (irr::u32 i = 0; i < joints.size(); ++i) {
                const irr::scene::ISkinnedMesh::SJoint* joint = joints[i];
                const irr::core::stringc& name = joint->Name;
                const bool isOpen = name.find("LidOpen_") >= 0, isClosed = name.find("LidClosed_") >= 0;
                // Counted on the first sample only: over all four, two open lids would count as
                // eight.
                if (frame == 0.0f) {
                    open += isOpen ? 1 : 0;
                    closed += isClosed ? 1 : 0;
                }
                // Starts from 0, so a mesh without lid joints would pass the width check; the two
                // counts below rule that out.
                if (isOpen || isClosed)
                    widest = std::max(widest, joint->Animatedscale.X);
            }
        }
    // The mesh belongs to the device's cache and goes with it; from here the pointer is only
    // compared with null.
    device->drop();
    ASSERT_NE(skinned, nullptr) << "the bun is a skinned mesh";
    EXPECT_EQ(open, 2);
    EXPECT_EQ(closed, 2);
    EXPECT_LT(widest, 0.01f) << "the animation keeps every lid collapsed";
}

} // namespace
