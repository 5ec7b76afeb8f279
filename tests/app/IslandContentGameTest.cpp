// What the island puts before a player, against what the game can build: every scene-object
// type and animator the running game's factories make, and every trigger condition and action
// it registers, is placed by one of the island's levels (or a class file they load, nested
// classes included), unless it is a designer's tool that a player never meets.
#include "GameRun.h"
#include "animators/AnimatorFactory.h"
#include "scene/SceneObjectTypes.h"
#include "triggers/Action.h"
#include "triggers/Condition.h"

#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace {

// The island's levels in the order a new player walks them.
const char* const kIslandLevels[] = {"Content/Levels/Church_DemoControls.irr", "Content/Levels/Forest_Inner.irr",
                                     "Content/Levels/Camp.irr"};

// What only a designer meets: the editor's and the developer tools' objects, and the placeholder
// that stands in for a type whose class is not built.
const std::set<std::string> kDesignerOnly = {
    "SceneObject",        // the plain base: a group or a position, nothing of its own
    "ManualCameraObject", // the developer's free camera
};

// Types, conditions and actions of the game that no island level places yet (the demo levels
// show them): each row goes as soon as a level places it, and the test fails while a row names
// something placed.
const std::set<std::string> kNotOnTheIslandYet = {};

std::string readText(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
}

// Every scene file the island loads: its levels and, through any path attribute naming a
// scene, the class files they place, nested ones included. Each with its text.
std::map<std::string, std::string> islandFiles()
{
    std::map<std::string, std::string> files;
    std::deque<std::string> queue(std::begin(kIslandLevels), std::end(kIslandLevels));
    const std::regex scene(R"re(value="(Content/[^"]+\.irr)")re");
    while (!queue.empty()) {
        const std::string path = queue.front();
        queue.pop_front();
        if (files.count(path))
            continue;
        files[path] = readText(path);
        const std::string& text = files[path];
        for (auto it = std::sregex_iterator(text.begin(), text.end(), scene); it != std::sregex_iterator(); ++it)
            queue.push_back((*it)[1].str());
    }
    return files;
}

// The first island file (in walking order of discovery) whose text names the value in the
// attribute pattern given; empty when none.
std::string placedBy(const std::map<std::string, std::string>& files, const std::string& pattern)
{
    const std::regex found(pattern);
    for (const auto& [path, text] : files)
        if (std::regex_search(text, found))
            return path;
    return "";
}

class IslandContentGameTest : public test::WindowlessGameTest
{};

TEST_F(IslandContentGameTest, EveryTypeConditionAndActionIsMetOnTheIsland)
{
    const std::map<std::string, std::string> files = islandFiles();
    for (const char* level : kIslandLevels)
        ASSERT_FALSE(files.at(level).empty()) << level << " is missing";

    // What the game builds: the factory's types with a class registered, and the registered
    // conditions and actions (by their names in the level files).
    std::map<std::string, std::string> wanted; // name -> the attribute pattern that places it
    for (irr::u32 i = 0; i < kCreatableSceneObjectTypeCount; ++i) {
        const SceneObjectTypeInfo& type = creatableSceneObjectType(i);
        if (type.create || type.id == SOT_SCENE_OBJECT)
            wanted[type.name] = std::string("<node type=\"") + type.name + "\"";
    }
    for (irr::s32 i = 0; conditionTypeLiterals[i]; ++i) {
        Condition* condition = createCondition(i, nullptr);
        if (!condition)
            continue;
        delete condition;
        wanted[std::string("condition ") + conditionTypeLiterals[i]] =
            std::string("TriggerCondition\" value=\"") + conditionTypeLiterals[i] + "\"";
    }
    for (irr::s32 i = 0; actionTypeLiterals[i]; ++i) {
        Action* action = createAction(i, nullptr);
        if (!action)
            continue;
        delete action;
        wanted[std::string("action ") + actionTypeLiterals[i]] =
            std::string("OnTriggerEvent\" value=\"") + actionTypeLiterals[i] + "\"";
    }
    // The animators the game's own factory makes (the engine's are not the game's).
    irr::scene::ISceneManager* smgr = game.getSceneManager();
    for (irr::u32 f = 0; f < smgr->getRegisteredSceneNodeAnimatorFactoryCount(); ++f)
        if (auto* animators = dynamic_cast<AnimatorFactory*>(smgr->getSceneNodeAnimatorFactory(f)))
            for (irr::u32 i = 0; i < animators->getCreatableSceneNodeAnimatorTypeCount(); ++i) {
                const char* name = animators->getCreateableSceneNodeAnimatorTypeName(i);
                wanted[std::string("animator ") + name] = std::string("name=\"Type\" value=\"") + name + "\"";
            }
    ASSERT_GT(wanted.size(), 70u) << "the factories register the game's types";

    std::ostringstream missing, stale, placed;
    for (const auto& [name, pattern] : wanted) {
        const std::string where = placedBy(files, pattern);
        placed << name << ": " << (where.empty() ? "-" : where) << "\n";
        const bool excused = kDesignerOnly.count(name) || kNotOnTheIslandYet.count(name);
        if (where.empty() && !excused)
            missing << name << "\n";
        if (!where.empty() && kNotOnTheIslandYet.count(name))
            stale << name << " (" << where << ")\n";
    }
    EXPECT_EQ(missing.str(), "") << "placed by no island level:\n" << missing.str() << "\nall:\n" << placed.str();
    EXPECT_EQ(stale.str(), "") << "on the island now, off the waiting list:\n" << stale.str();
}

} // namespace
