// The level's picker through the level manager: a level without one gets one at load, a level
// with one keeps its own, and an unload forgets it.
#include "levels/LevelTestSupport.h"

#include "objects/NodePickObject.h"
#include "objects/ObjectTypes.h"

#include <gtest/gtest.h>

namespace {

// Loads small level texts through a level manager and checks which picker the manager and the
// program-wide pointer then hold. A test makes the manager and passes it to load, which writes the
// text to a temporary file, queues it and processes the queue at once, so the result can be read
// on return. The picker type is registered in SetUp, before a level that names it is read.
class NodePickLevelTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        registerNodePickType();
    }

    void load(LevelManager& levels, const std::string& text)
    {
        const std::string level = tmp().write("Level.irr", text);
        levels.queueLoadLevel(level.c_str(), false, false);
        levels.processLevelEvents();
    }
};

TEST_F(NodePickLevelTest, ALevelWithoutAPickerGetsOneThatOnlySelects)
{
    LevelManager& levels = makeLevels(false);
    load(levels, test::smallLevel("Plain", 10));
    auto* picker = dynamic_cast<NodePickObject*>(levels.getNodePickObject());
    ASSERT_NE(picker, nullptr);
    EXPECT_EQ(picker, NodePickObject::current());
    EXPECT_EQ(picker->getParent(), smgr()->getRootSceneNode());
    EXPECT_EQ(picker->getID(), -1);
    EXPECT_TRUE(picker->isDebugObject()) << "never written with the level";
    EXPECT_FALSE(picker->getAllowPhysicalGrab());

    // Unloading is queued as well and takes effect in the next call. The picker is gone after
    // that, so the old pointer is not used again.
    levels.queueUnloadLevel(false);
    levels.processLevelEvents();
    EXPECT_EQ(levels.getNodePickObject(), nullptr);
    EXPECT_EQ(NodePickObject::current(), nullptr);
}

TEST_F(NodePickLevelTest, ALevelKeepsItsOwnPicker)
{
    LevelManager& levels = makeLevels(false);
    load(levels, "<?xml version=\"1.0\"?>\n<irr_scene>\n"
                 "<node type=\"NodePickObject\"><attributes><string name=\"Name\" value=\"Picker\" />"
                 "<int name=\"Id\" value=\"5\" /><bool name=\"AllowPhysicalGrab\" value=\"true\" />"
                 "</attributes></node>\n</irr_scene>\n");
    auto* picker = dynamic_cast<NodePickObject*>(levels.getNodePickObject());
    ASSERT_NE(picker, nullptr);
    // Id 5 and the grab flag set to true both differ from the -1 and false of a picker made at
    // load, so they tell the two apart.
    EXPECT_EQ(picker->getID(), 5);
    EXPECT_TRUE(picker->getAllowPhysicalGrab());
    irr::core::array<irr::scene::ISceneNode*> pickers;
    smgr()->getSceneNodesFromType(static_cast<irr::scene::ESCENE_NODE_TYPE>(SOT_NODE_PICK), pickers);
    EXPECT_EQ(pickers.size(), 1u) << "no second one made";
}

TEST_F(NodePickLevelTest, OutsideTheRuntimeNoPickerIsMade)
{
    LevelManager& levels = makeLevels(false);
    // Switched off before the load, since the choice to make a picker falls there.
    runState().runtimeActive = false;
    load(levels, test::smallLevel("Plain", 10));
    EXPECT_EQ(levels.getNodePickObject(), nullptr);
}

} // namespace
