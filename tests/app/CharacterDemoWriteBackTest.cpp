// The character playground in the running game: loaded through the real start-up, run for a
// moment, written back, and the written level read again writes the very same bytes.
#include "GameRun.h"
#include "app/Game.h"
#include "characters/CharacterObject.h"
#include "content/scene/SceneFileLoader.h"
#include "content/scene/SceneFileWriter.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "scene/SceneObject.h"

#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

namespace {

constexpr const char* kLevel = "Content/Levels/CharacterDemo.irr";

using test::find;
using test::runUntil;

// The attribute blocks of the written characters, in file order, as 8-bit text (the file is
// UTF-16). The other objects' poses and looks are the physics objects' own business.
std::string charactersOf(const std::string& file)
{
    std::string narrow;
    for (char c : file)
        if (c != 0)
            narrow += c;
    std::string blocks;
    for (std::size_t at = narrow.find("<node type=\"CharacterObject\">"); at != std::string::npos;
         at = narrow.find("<node type=\"CharacterObject\">", at + 1)) {
        const std::size_t begin = narrow.find("<attributes>", at);
        const std::size_t end = narrow.find("</attributes>", begin);
        if (begin == std::string::npos || end == std::string::npos)
            break;
        // A pose read back moves on with the game, and so does a walking figure's heading; the
        // pose is compared on its own.
        std::string block = narrow.substr(begin, end - begin);
        std::string kept;
        for (std::size_t line = 0; line < block.size();) {
            std::size_t next = block.find('\n', line);
            next = next == std::string::npos ? block.size() : next + 1;
            const std::string text = block.substr(line, next - line);
            if (text.find("name=\"Position\"") == std::string::npos
                && text.find("name=\"Rotation\"") == std::string::npos
                && text.find("name=\"Direction\"") == std::string::npos)
                kept += text;
            line = next;
        }
        blocks += kept + "\n";
    }
    return blocks;
}

TEST(CharacterDemoWriteBackTest, ThePlaygroundWritesBackAndReadsAgainTheSame)
{
    test::TempDir tmp;
    ASSERT_EQ(test::startWindowlessGame(tmp, ""), 0);
    game.getGameTimer()->setInterval(0.0f);
    game.update();
    game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, kLevel, true, false);
    const bool loaded =
        runUntil([] { return game.getLevelManager()->getLevelPath() == kLevel && find("Puppet") != nullptr; }, 20.0);
    // Long enough for the figures to land, before the timed tumble begins.
    const auto landed = std::chrono::steady_clock::now() + std::chrono::milliseconds(1500);
    const bool ran = loaded && runUntil([&] { return std::chrono::steady_clock::now() >= landed; }, 20.0);

    irr::scene::ISceneManager* smgr = game.getSceneManager();
    std::string first, second;
    std::vector<irr::core::vector3df> readPositions;
    int characters = 0, controllers = 0;
    if (ran) {
        irr::scene::ISceneNode* level = find("CharacterDemo");
        for (irr::scene::ISceneNode* child : level->getChildren())
            if (auto* character = dynamic_cast<CharacterObject*>(child)) {
                ++characters;
                controllers += character->getController() ? 1 : 0;
            }
        first = writeXmlScene(smgr, level, nullptr);
        std::vector<irr::core::vector3df> written;
        for (irr::scene::ISceneNode* child : level->getChildren())
            if (dynamic_cast<CharacterObject*>(child))
                written.push_back(child->getPosition());
        // Read into a group of the level's kind beside it: each character starts where it was
        // written, and after a few updates (which bring the meshes) writes what it read.
        auto* holder = new SceneObject(smgr->getRootSceneNode(), smgr, -1);
        SceneFileLoader loader(smgr);
        if (loader.loadXmlScene(first, "written.irr", nullptr, holder)) {
            for (irr::scene::ISceneNode* child : holder->getChildren())
                if (dynamic_cast<CharacterObject*>(child))
                    readPositions.push_back(child->getPosition());
            EXPECT_EQ(readPositions.size(), written.size());
            for (std::size_t i = 0; i < written.size() && i < readPositions.size(); ++i)
                EXPECT_TRUE(readPositions[i].equals(written[i], 0.0001f)) << i;
            for (int i = 0; i < 3; ++i)
                game.update();
            second = writeXmlScene(smgr, holder, nullptr);
        }
        first = charactersOf(first);
        second = charactersOf(second);
        holder->remove();
        holder->drop();
    }
    const std::string out = testing::internal::GetCapturedStdout();
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");

    ASSERT_TRUE(loaded) << out;
    ASSERT_TRUE(ran) << out;
    EXPECT_EQ(characters, 9);
    EXPECT_EQ(controllers, 9);
    ASSERT_FALSE(first.empty());
    EXPECT_EQ(first.size(), second.size());
    if (first != second) {
        // The first line that differs, to say what changed.
        std::size_t at = 0;
        while (at < first.size() && at < second.size() && first[at] == second[at])
            ++at;
        auto around = [&](const std::string& text) {
            const std::size_t from = at > 400 ? at - 400 : 0;
            return text.substr(from, 600);
        };
        ADD_FAILURE() << "the level read back writes differently:\n" << around(first) << "\n----\n" << around(second);
    }
}

} // namespace
