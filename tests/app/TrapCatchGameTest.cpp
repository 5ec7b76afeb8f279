// A trap that takes a creature in the windowless game: the player walks into the trap's zone,
// the trap's trigger puts a creature into the trap, and the creature's character profile is
// read then, before anything shows the creature.
#include "PlayedLevelGame.h"
#include "app/Game.h"
#include "characters/CharacterProfileCache.h"
#include "core/RunState.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/ToolSystem.h"
#include "levels/LevelManager.h"
#include "scene/ClassObject.h"

#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

// Writes a creature definition, a trap class and a level into the content folder, enters that
// level and holds the forward key down until the trap's temporary inventory fills. Each file names
// the one before it by path, so they are written innermost first: creature, trap, level. The test
// then asks the shared profile cache for the creature's profile, after making sure that the cache
// did not hold it before the walk.
constexpr const char* kCreatureProfile = "Content/Models/Creatures/Glimmerwing/GlimmerwingProfile.xml";

class TrapCatchGameTest : public test::PlayedLevelGameTest
{
protected:
    void TearDown() override
    {
        // The base fixture winds down before the files it played from are deleted. GoogleTest
        // calls this after a failed assertion too, so an aborted test leaves no files behind.
        test::PlayedLevelGameTest::TearDown();
        for (const std::string& file : m_files)
            std::remove(file.c_str());
    }
    void write(const std::string& path, const std::string& text)
    {
        // The stream is a temporary that closes at the end of the statement, so the text is on
        // disk before the game opens the file.
        std::ofstream(path) << text;
        m_files.push_back(path);
    }
    // A snap trap whose zone, 6 units ahead of the player, puts one creature into the trap when
    // the player's body enters it.
    void enterTrapLevel(const std::string& creatureExtra)
    {
        // The process id keeps test processes that share the content folder off each other's
        // files: process 1234 writes Content/Levels/TrapCatch_p1234.irr.
        const std::string tag = "_p" + std::to_string(static_cast<long>(getpid()));
        const std::string creature = "Content/Definitions/Bugs/TrapCatch" + tag + ".xml";
        // The extra text goes in as raw XML, so a caller passes whole elements; an empty string
        // leaves a definition with only its category.
        write(creature, "<?xml version=\"1.0\"?>\n<Definition>\n"
                        "<Attribute type=\"string\" name=\"Category\" value=\"Munchkits\" />\n"
                            + creatureExtra + "</Definition>\n");
        const std::string trap = "Content/Classes/Tools/TrapCatch" + tag + "_SnapTrap.irr";
        write(trap, "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                    "<node type=\"DataObject\"><attributes><string name=\"Name\" value=\"Data\" />"
                    "<int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" "
                    "value=\"Content/Definitions/Tools/SnapTrap.xml\" /></attributes></node>\n"
                    "<node type=\"TriggerObject\"><attributes><string name=\"Name\" value=\"Take\" />"
                    "<int name=\"Id\" value=\"20\" /><vector3d name=\"Scale\" value=\"6, 4, 2\" />"
                    "<enum name=\"TriggerCondition\" value=\"On Object Inside\" />"
                    "<enum name=\"BoundType\" value=\"Box\" /><expression name=\"PhysicsObjectIDs\" value=\"@50.1\" />"
                    "<bool name=\"OnceCondMetAlwaysMet\" value=\"true\" />"
                    "<enum name=\"OnTriggerEvent\" value=\"Change Inventory\" />"
                    "<enum name=\"InventoryAction\" value=\"Add/Subtract Temp Inventory\" />"
                    "<path name=\"DefinitionPath\" value=\""
                        + creature + "\" /><int name=\"Quantity\" value=\"1\" /></attributes></node>\n</irr_scene>\n");
        m_levelFile = "Content/Levels/TrapCatch" + tag + ".irr";
        // The player start's Id 50 is repeated at the head of InitialCameraID here and of
        // PhysicsObjectIDs in the trap file, so all three must change together. The trigger has no
        // position of its own; the trap's position places the zone.
        write(m_levelFile,
              "<?xml version=\"1.0\"?>\n<irr_scene>\n"
              "<node type=\"LevelInfo\"><attributes><string name=\"Name\" value=\"TrapInfo\" />"
              "<string name=\"InitialCameraID\" value=\"50.1000\" /></attributes></node>\n"
              "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"PlayerStart\" />"
              "<int name=\"Id\" value=\"50\" /><path name=\"SubLevelFileName\" value=\"Content/Classes/Player.irr\" />"
              "</attributes></node>\n"
              "<node type=\"PhysicsObject\"><attributes><string name=\"Name\" value=\"Ground\" />"
              "<int name=\"Id\" value=\"100\" /><vector3d name=\"Position\" value=\"0, -0.5, 0\" />"
              "<enum name=\"BoundType\" value=\"Box\" /><vector3d name=\"BoxExtents\" value=\"60, 1, 60\" />"
              "<enum name=\"PhysicsState\" value=\"Static\" /></attributes></node>\n"
              "<node type=\"ClassObject\"><attributes><string name=\"Name\" value=\"Trap\" />"
              "<int name=\"Id\" value=\"60\" /><vector3d name=\"Position\" value=\"0, 1, 6\" />"
              "<path name=\"SubLevelFileName\" value=\""
                  + trap + "\" /></attributes></node>\n</irr_scene>\n");
        enterLevel(m_levelFile.c_str(), "", 71);
        seconds(0.2);
    }
    // Walks forward until the trap holds something, for at most the seconds given.
    bool walkIntoTrap(double most)
    {
        // A missing trap keeps the condition below false, so the walk uses up its time and returns
        // false instead of reading through a null pointer.
        auto* trap = dynamic_cast<ClassObject*>(test::find("Trap"));
        post(irr::KEY_KEY_W, true);
        const bool taken = playUntil([trap] { return trap && !trap->getTempInventoryText().empty(); }, most);
        // The release is posted whether or not the trap filled, and the short run after it lets
        // the game handle the event before the caller looks at anything.
        post(irr::KEY_KEY_W, false);
        seconds(0.05);
        return taken;
    }
    static void post(irr::EKEY_CODE key, bool down)
    {
        // The braces zero the event, so fields not set below, such as the shift state, hold no
        // stray values.
        irr::SEvent event{};
        event.EventType = irr::EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = key;
        event.KeyInput.PressedDown = down;
        game.getDevice()->postEventFromUser(event);
    }
    std::vector<std::string> m_files;
    std::string m_levelFile;
};

TEST_F(TrapCatchGameTest, ACreatureTakenIntoATrapHasItsProfileReadAtOnce)
{
    enterTrapLevel("<Attribute type=\"path\" name=\"CharacterProfilePath\" value=\"" + std::string(kCreatureProfile)
                   + "\" />\n");
    auto* trap = dynamic_cast<ClassObject*>(test::find("Trap"));
    ASSERT_NE(trap, nullptr);
    ASSERT_NE(findToolSystem(trap), nullptr) << "the trap runs as a tool";
    // Without this check, a profile already read while the level loaded would let the last
    // expectation pass with no catch at all.
    EXPECT_FALSE(characterProfileCache().contains(kCreatureProfile)) << "nothing reads the profile before the catch";
    ASSERT_TRUE(walkIntoTrap(4.0)) << "the player walks into the trap's zone";
    // Only 0.05 seconds of play follow the catch, so the read has to come with the catch itself.
    EXPECT_TRUE(characterProfileCache().contains(kCreatureProfile));
}

} // namespace
