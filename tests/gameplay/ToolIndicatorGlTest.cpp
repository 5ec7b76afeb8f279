// The sticker a tool shows above itself, drawn by a real OpenGL driver: where the tool's
// point above it lands on the screen, and never while the tool is held or broken.
#include "common/FrameClock.h"
#include "common/XDisplayHolder.h"
#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/PlayerObject.h"
#include "gameplay/PlayerServices.h"
#include "gameplay/ToolSystem.h"
#include "input/InputManager.h"
#include "levels/LevelManager.h"
#include "physics/PhysicsObject.h"
#include "platform/input/RawMice.h"
#include "platform/input/ScriptedControllers.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectFactory.h"
#include "scene/SceneServices.h"
#include "triggers/ClassVariables.h"
#include "triggers/TriggerSystem.h"

#include <ICameraSceneNode.h>
#include <IImage.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>
#include <irrlicht.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include <unistd.h>

using namespace irr;

namespace {

// Loads a level holding one tool into an OpenGL window, runs frames until the tool's indicator
// shows, and reads back the pixels it lights. SetUp builds the shared services from the device
// upwards, and TearDown releases the levels and the input before the device they were built on.
// The test writes its own class, definition and level files under Content/Levels, loads them, adds
// a player and a camera by hand and drives each frame through a local step function. litPixels
// then draws the indicator alone into a texture, so the lit pixels can be compared with the tool's
// computed screen position.
constexpr const hid::RawMouseDriver* kNoRawMice[1] = {nullptr};
// Used as a texture name: SetUp registers an image under this path and the definition names the
// same path as HudIcon1, so the two uses must stay identical.
constexpr const char* kIconPath = "Content/Screens/Stickers/Tools/TsGlIcon.dds";

class ToolIndicatorGlTest : public ::testing::Test
{
protected:
    // A failed device assertion returns from here at once, leaving the managers unbuilt; TearDown
    // still runs after that and has to cope with it.
    void SetUp() override
    {
        SIrrlichtCreationParameters p;
        p.DriverType = video::EDT_OPENGL;
        p.WindowSize = {320, 240};
        p.LoggingLevel = ELL_ERROR;
        m_device = createDeviceEx(p);
        ASSERT_NE(m_device, nullptr) << "needs an X display with OpenGL";
        // Matches the window and the texture litPixels draws into, both 320 by 240, so a screen x
        // can be compared directly with a pixel column.
        runState().screenWidth = 320;
        runState().screenHeight = 240;
        setGameDevice(m_device);
        (new SceneObjectFactory(smgr()))->drop();
        registerTriggerTypes();
        registerPhysicsTypes(nullptr);
        // A process-wide hook, like the run state and the device pointer; TearDown clears it so
        // that the next fixture does not inherit it.
        sceneServices().createClassSystem = createClassSystem;
        runState().runtimeActive = true;
        hid::setRawMouseDrivers(kNoRawMice, 0);
        m_input = std::make_unique<InputManager>();
        m_input->init(m_device, std::make_unique<hid::ScriptedControllers>());
        m_input->reset();
        // The global keeps a plain pointer while m_input keeps ownership, which is why TearDown
        // clears the instance before destroying the manager.
        InputManager::setInstance(m_input.get());
        m_levels = std::make_unique<LevelManager>();
        m_levels->init();
        // White stand-ins for the sticker and the icon, known to the driver by their paths.
        for (const char* path : {ToolSystem::kIndicatorStickerPath, kIconPath}) {
            // createImage hands back a reference that must be dropped here; the driver builds its
            // own texture from the image. Full white puts green at 255, well over the 100 that
            // litPixels asks for.
            video::IImage* image = driver()->createImage(video::ECF_A8R8G8B8, {16, 16});
            image->fill(video::SColor(255, 255, 255, 255));
            driver()->addTexture(path, image);
            image->drop();
        }
    }
    // Googletest calls this even when SetUp failed, so m_device may be null and both managers
    // empty. Resetting an empty unique_ptr does nothing, and everything that goes through the
    // device sits behind the null check.
    void TearDown() override
    {
        // The levels go first, while the scene manager and the input manager they worked with
        // still exist.
        m_levels.reset();
        runState().setPlayer(nullptr, 0);
        playerServices() = PlayerServices();
        InputManager::setInstance(nullptr);
        m_input.reset();
        hid::setRawMouseDrivers(nullptr, 0);
        sceneServices().createClassSystem = nullptr;
        runState().runtimeActive = false;
        if (m_device) {
            // The scene is emptied while the device is alive, because smgr() and driver() both
            // reach through m_device.
            smgr()->clear();
            setGameDevice(nullptr);
            // Irrlicht's closing sequence: closeDevice asks for the end, one run lets the device
            // handle that request, and drop gives up the reference from createDeviceEx.
            m_device->closeDevice();
            m_device->run();
            m_device->drop();
        }
        for (const std::string& file : m_files)
            std::remove(file.c_str());
        // The run state outlives this fixture, so the small test size must not leak into whatever
        // runs next in the process.
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
    }
    scene::ISceneManager* smgr() const { return m_device->getSceneManager(); }
    video::IVideoDriver* driver() const { return m_device->getVideoDriver(); }

    // Writes an .irr file and records it for removal in TearDown. The process id keeps parallel
    // runs apart: "TsGl_SnapTrap" in process 4321 becomes Content/Levels/TsGl_SnapTrap_p4321.irr.
    std::string write(const std::string& name, const std::string& text)
    {
        const std::string path =
            "Content/Levels/" + name + "_p" + std::to_string(static_cast<long>(getpid())) + name.substr(0, 0) + ".irr";
        // The stream is a temporary, so it is flushed and closed at the end of this statement,
        // before a caller can load the file.
        std::ofstream(path) << text;
        m_files.push_back(path);
        return path;
    }

    // The lit pixels of one frame that draws only the tool's indicator: their count and the
    // columns they span.
    int litPixels(ToolSystem* tool, int& left, int& right)
    {
        // Created on the first call and reused by the later ones; the clear below removes what the
        // previous call drew.
        if (!m_frame)
            m_frame = driver()->addRenderTargetTexture({320, 240}, "frame", video::ECF_A8R8G8B8);
        m_device->run();
        driver()->beginScene(true, true, video::SColor(255, 0, 0, 0));
        // Clearing to black means a pixel with green above 100 must come from the indicator, the
        // one thing drawn before the target is switched back.
        driver()->setRenderTarget(m_frame, true, true, video::SColor(255, 0, 0, 0));
        tool->drawIndicator();
        // Makes the window the target again before the texture is read; the two false flags leave
        // the window's colour and depth as they are.
        driver()->setRenderTarget(nullptr, false, false);
        driver()->endScene();
        // The lock can fail and return null. The loop condition then skips the scan and the count
        // stays 0, so a zero result alone does not prove that the read worked; the earlier count
        // above 100 shows that it can.
        const auto* pixels = static_cast<const u32*>(m_frame->lock(video::ETLM_READ_ONLY));
        int count = 0;
        // Both start outside the columns 0 to 319, so the first lit pixel sets them both. With
        // nothing lit they stay 320 and -1, an empty span.
        left = 320;
        right = -1;
        // The pitch is in bytes and a pixel takes four, so a row of 1280 bytes steps 320 entries.
        // Using the pitch rather than the width also allows for padded rows.
        for (int y = 0; pixels && y < 240; ++y)
            for (int x = 0; x < 320; ++x)
                if (video::SColor(pixels[y * (m_frame->getPitch() / 4) + x]).getGreen() > 100) {
                    ++count;
                    left = std::min(left, x);
                    right = std::max(right, x);
                }
        m_frame->unlock();
        return count;
    }

    IrrlichtDevice* m_device = nullptr;
    std::unique_ptr<InputManager> m_input;
    std::unique_ptr<LevelManager> m_levels;
    std::vector<std::string> m_files;
    // Belongs to the driver, which frees it with the device, so it is not dropped here.
    video::ITexture* m_frame = nullptr;
    test::FrameClock m_clock;
};

// Shows the indicator first and checks its place, then hides it for two separate reasons. The lit
// frame comes first because it proves that the zero counts afterwards are not just a drawing that
// never works.
TEST_F(ToolIndicatorGlTest, AnOwnedToolsStickerIsDrawnAboveItButNotWhileHeldOrBroken)
{
    const std::string definition =
        "Content/Levels/TsGl_SnapTrap_p" + std::to_string(static_cast<long>(getpid())) + ".xml";
    std::ofstream(definition) << "<?xml version=\"1.0\"?>\n<Definition>\n"
                                 "<Attribute type=\"string\" name=\"Category\" value=\"Tool\" />\n"
                                 "<Attribute type=\"bool\" name=\"Placeable\" value=\"true\" />\n"
                                 "<Attribute type=\"string\" name=\"HudIcon1\" value=\""
                              << kIconPath << "\" />\n</Definition>\n";
    // Recorded by hand, since write() produces .irr files and this one is .xml.
    m_files.push_back(definition);
    // Builds a Float variable starting at 0, so the tool begins neither held nor broken.
    auto variable = [](const char* name, int id) {
        return "<node type=\"VariableObject\"><attributes><string name=\"Name\" value=\"" + std::string(name)
               + "\" /><int name=\"Id\" value=\"" + std::to_string(id)
               + "\" /><enum name=\"VariableType\" value=\"Float\" /><float name=\"VariableValue\" value=\"0\" />"
                 "</attributes></node>\n";
    };
    // Body carries the tag and a mesh, which gives the tool a size to place its point above; the
    // definition path joins the class to the .xml written before it.
    const std::string trap =
        write("TsGl_SnapTrap",
              "<?xml version=\"1.0\"?>\n<irr_scene>\n<node type=\"DataObject\"><attributes><string name=\"Name\" "
              "value=\"Data\" /><int name=\"Id\" value=\"9100\" /><path name=\"DefinitionPath\" value=\""
                  + definition
                  + "\" /></attributes></node>\n<node type=\"PhysicsObject\"><attributes><string name=\"Name\" "
                    "value=\"Body\" /><int name=\"Id\" value=\"10\" /><string name=\"Tags\" value=\"Tool\" />"
                    "<path name=\"MeshFileName\" value=\"Content/Models/Demo/Crate.obj\" /></attributes></node>\n"
                  + variable("TrapHeld", 30) + variable("IsTrapBroken", 33) + "</irr_scene>\n");
    // A test level by its name: every tool counts as owned.
    const std::string level = write(
        "TestToolIndicator",
        "<?xml version=\"1.0\"?>\n<irr_scene>\n<node type=\"ClassObject\"><attributes><string "
        "name=\"Name\" value=\"Trap\" /><int name=\"Id\" value=\"100\" /><path "
        "name=\"SubLevelFileName\" value=\""
            + trap + "\" /><vector3d name=\"Position\" value=\"0, 0, 60\" /></attributes></node>\n</irr_scene>\n");
    // Queuing does not load yet; the level is there once processLevelEvents has run, so the two
    // calls belong together.
    m_levels->queueLoadLevel(level.c_str(), false, false);
    m_levels->processLevelEvents();
    ASSERT_TRUE(m_levels->isTestLevel());
    // The parent keeps its own reference to the node, so dropping the creator's leaves the scene
    // as the owner.
    scene::ISceneNode* node = createPlayerObject(smgr()->getRootSceneNode(), smgr());
    node->drop();
    // Looks along x = 0 at the trap's place, 60 units away, so the sticker should land near the
    // middle column, 160.
    scene::ICameraSceneNode* camera = smgr()->addCameraSceneNode(nullptr, {0.f, 5.f, 0.f}, {0.f, 2.f, 60.f});
    smgr()->setActiveCamera(camera);
    // Gives null both when no node has that name and when the node is of another class.
    auto* instance = dynamic_cast<ClassObject*>(smgr()->getSceneNodeFromName("Trap"));
    ASSERT_NE(instance, nullptr);
    // One 0.1 s frame. The camera's position is refreshed before the running tick fires, so the
    // tool works with this frame's view, and endFrame closes the input last.
    auto step = [&] {
        m_clock.setFrameDelta(0.1f);
        m_input->update(0.1f);
        smgr()->getRootSceneNode()->OnAnimate(1000);
        camera->updateAbsolutePosition();
        runState().runningTick.fire();
        m_input->endFrame();
    };
    // The tool system can be looked up after this first frame, which starts the tools.
    step();
    ToolSystem* tool = findToolSystem(instance);
    ASSERT_NE(tool, nullptr);
    // Five more frames, 0.5 s in all, give the indicator time to fade in to full alpha.
    for (int i = 0; i < 5; ++i)
        step();
    ASSERT_TRUE(tool->isIndicatorShown());
    ASSERT_TRUE(tool->isFar());
    EXPECT_EQ(tool->getIndicatorColor().getAlpha(), 255u);

    int left = 0, right = 0;
    // Fills left and right as well, so it has to come before the comparisons with the tool's x.
    EXPECT_GT(litPixels(tool, left, right), 100);
    const int x = tool->getScreenPosition().X;
    EXPECT_LE(left, x);
    EXPECT_GE(right, x);
    // Dividing by 2.0 keeps the half pixel: columns 152 to 167 have their middle at 159.5, within
    // 2 of 160.
    EXPECT_NEAR((left + right) / 2.0, x, 2.0) << "centred on the point above the tool";

    setVariableFloat(instance, "TrapHeld", 1.f);
    step();
    EXPECT_EQ(litPixels(tool, left, right), 0) << "held";
    setVariableFloat(instance, "TrapHeld", 0.f);
    // TrapHeld went back to 0 just before, so an empty frame now can only be put down to the
    // break.
    tool->markBroken();
    step();
    EXPECT_EQ(litPixels(tool, left, right), 0) << "broken";
}

} // namespace
