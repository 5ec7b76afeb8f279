#pragma once

#include "common/NullDeviceTest.h"

#include <IEventReceiver.h>

#include <string>
#include <vector>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneManager;
class ISceneNode;
} // namespace scene
} // namespace irr

namespace test {

// A null-driver device whose scene manager knows the game's scene objects and animators,
// as the Game sets it up. The caller drops it.
irr::IrrlichtDevice* createLevelDevice();
// Registers the game's factories with an existing device's scene manager.
void addGameFactories(irr::scene::ISceneManager* smgr);

// A text form of a scene tree for comparing two trees: per node its type name, every
// attribute as written (kind, name, value), its materials and animators, then its non-debug
// children. The root's own attributes are left out unless withRoot is set.
std::string dumpSceneTree(irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* node = nullptr,
                          bool withRoot = false);
// Number of nodes below the node (itself not counted).
int countDescendants(irr::scene::ISceneNode* node);

// Catches the game's log lines while it lives (the device logs at information level then).
class LogLines : public irr::IEventReceiver
{
public:
    explicit LogLines(irr::IrrlichtDevice* device);
    ~LogLines() override;
    bool OnEvent(const irr::SEvent& event) override;
    const std::vector<std::string>& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    irr::IrrlichtDevice* m_device;
    std::vector<std::string> m_lines;
};

// A null-driver device set up as the Game sets it up for a level: the game's factories,
// no scene services, and the device current for logging and the file helpers.
class LevelSceneTest : public NullDeviceTest
{
protected:
    void SetUp() override;
    void TearDown() override;
    irr::scene::ISceneNode* root() const;
};

} // namespace test
