#include "gui/GUIFixture.h"
#include "hud/dialogue/GUIDialogue.h"

namespace test {
namespace {

using DialogueScreenTest = GUITest;

TEST_F(DialogueScreenTest, OneInstanceFromConstructionToDestruction)
{
    auto* dialogue = new GUIDialogue(env(), root());
    EXPECT_EQ(GUIDialogue::instance, dialogue);
    EXPECT_FALSE(dialogue->isBusy());
    dialogue->remove();
    dialogue->drop();
    EXPECT_EQ(GUIDialogue::instance, nullptr);
}

} // namespace
} // namespace test
