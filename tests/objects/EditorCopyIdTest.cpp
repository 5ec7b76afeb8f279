/*
 * Checks which id a cloned light or sound gets, depending on the run state. The test writes a
 * level file holding one of each, loads it, and clones both with runtimeActive on and then off. In
 * the first case the copy has id -1; in the second it has a new id under which the registry finds
 * it. The run state is shared beyond the test, so TearDown sets it back.
 */
#include "core/RunState.h"
#include "levels/LevelTestSupport.h"
#include "objects/ObjectTypes.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "sound/SoundObject.h"

#include <ISceneManager.h>

#include <gtest/gtest.h>

#include <set>
#include <string>

using namespace irr;

namespace {

// A copy made while a level is edited or baked takes a free id of its own, so that level
// logic can name it apart from its source; while the game runs the copy gets none.
class EditorCopyIdTest : public test::LevelFixture
{
protected:
    void SetUp() override
    {
        LevelFixture::SetUp();
        (new SceneObjectFactory(smgr()))->drop();
        // Both types have to be known before the level loads, so that its "light" and
        // "SoundObject" nodes can be created.
        registerLightType();
        registerSoundTypes();
    }
    void TearDown() override
    {
        // Set back first, whatever the test left behind. The levels then go before the scene is
        // cleared, and the base fixture comes last.
        runState().runtimeActive = true;
        m_levels.reset();
        smgr()->clear();
        LevelFixture::TearDown();
    }
    // Null when there is no level registry or no object has the id.
    SceneObject* byId(s32 id)
    {
        ObjectRegistry* registry = sceneServices().getLevelRegistry();
        return registry ? registry->findObjectById(id, 0) : nullptr;
    }
    static std::string node(const char* type, int id)
    {
        return std::string("<node type=\"") + type + "\"><attributes><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /></attributes></node>\n";
    }
};

TEST_F(EditorCopyIdTest, LightsAndSoundsTakeAFreeIdLikeEveryOtherCopy)
{
    std::string text = test::smallLevel("Room", 40);
    // Goes in before the last closing tag, so the new nodes sit inside the scene element. If the
    // tag were not found, insert would throw.
    text.insert(text.rfind("</irr_scene>"), node("light", 60) + node("SoundObject", 61));
    const std::string path = tmp().write("CopyIds.irr", text);
    makeLevels(false).loadLevel(path.c_str(), false, false, true);

    const s32 sources[] = {60, 61};
    for (s32 id : sources) {
        ASSERT_NE(byId(id), nullptr) << id;
        runState().runtimeActive = true;
        scene::ISceneNode* running = byId(id)->clone();
        EXPECT_EQ(running->getID(), -1) << id << ": the running game gives its copies no id";
        // Removed at once, so the copies without an id do not stay in the level for the second
        // part.
        running->remove();
    }
    runState().runtimeActive = false;
    std::set<s32> given;
    for (s32 id : sources) {
        SceneObject* source = byId(id);
        scene::ISceneNode* copy = source->clone();
        // 60 and 61 are both taken, so even the copy of 60 has to land above 61.
        EXPECT_GT(copy->getID(), 61) << id << ": the first free id at or above the source's";
        // The copy can be found right away, which also marks its id as taken when the next source
        // is cloned.
        EXPECT_EQ(byId(copy->getID()), copy) << id;
        EXPECT_EQ(byId(id), source) << id << ": the source keeps its id";
        EXPECT_TRUE(given.insert(copy->getID()).second) << id << ": no two copies share an id";
    }
}

} // namespace
