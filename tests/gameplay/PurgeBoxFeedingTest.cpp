// The Custom Logic routine that feeds the resident "Virna" the creatures the save's purge box
// list names, on a resident loaded from files.
#include "BlorvinFeedingTestAccess.h"
#include "BlorvinTestSupport.h"

#include "core/Random.h"
#include "gameplay/CustomLogicAction.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerObject.h"
#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <set>

#include <unistd.h>

using namespace irr;
using Access = BlorvinFeedingTestAccess;

namespace {

class PurgeBoxFeedingTest : public test::ResidentLevelTest
{};

TEST_F(PurgeBoxFeedingTest, VirnaTakesEachCreatureOfTheListInOrder)
{
    // The fixed seed makes any random choice taken through the shared generator the same on every
    // run.
    seedRandom(59);
    // The process id goes into both definition names, so test processes running at the same time
    // don't write over each other's files.
    const std::string pid = std::to_string(static_cast<long>(getpid()));
    const std::string moth =
        writeCreatureDefinition("PurgeMoth_p" + pid, stringKey("CharacterFolder", "Content/Models/Bugs/Moth/")
                                                         + stringKey("CharacterPrefix", "Moth"));
    const std::string beetle =
        writeCreatureDefinition("PurgeBeetle_p" + pid, stringKey("CharacterFolder", "Content/Models/Bugs/Beetle/")
                                                           + stringKey("CharacterPrefix", "Beetle"));
    test::ResidentClassSpec spec;
    spec.name = "Virna";
    BlorvinObject* virna = loadResidentLevel(writeResidentClass("PurgeResident", spec), "Virna");
    ASSERT_NE(virna, nullptr);
    Access::limbsLocked(*virna) = "";
    Access::framesSinceLoad(*virna) = 100;

    // The save variable holds the definition paths joined by one comma, the moth first.
    m_saves->setStringAttribute(SC_Variables, "PurgeBoxList", nullptr, (moth + "," + beetle).c_str());
    // The scene's root node takes its own reference as the parent, so dropping the creator's
    // leaves the owner alive for the action below.
    auto* owner = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 41);
    owner->drop();
    registerCustomLogicAction();
    std::unique_ptr<Action> feed =
        test::actionFromText(AT_CUSTOM_LOGIC, owner, {{"CustomLogic", "Feed blorvin from save variable list."}});
    TriggerEventInfo event(nullptr);
    feed->execute(event);

    // A multiset keeps repeats, since several body slots may hold the same definition. The moth
    // must be in exactly one slot, while the beetle may fill more than one.
    std::multiset<std::string> parts;
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        parts.insert(Access::part(*virna, slot).definitionPath.c_str());
    EXPECT_EQ(parts.count(moth), 1u);
    EXPECT_GE(parts.count(beetle), 1u);
    // Feeding uses the list up: the variable reads back empty once both creatures are eaten.
    core::stringc left;
    m_saves->getStringAttribute(SC_Variables, "PurgeBoxList", nullptr, left);
    EXPECT_TRUE(left.empty());
}

} // namespace
