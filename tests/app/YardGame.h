#pragma once
// A demo level (the physics demo's joint yard unless the fixture names another) in the whole
// game on a real OpenGL window, run on the fixed-step clock: one step moves the game and draws
// the view, the mouse is the window's own cursor moved to where a point of the level shows, and
// the buttons and keys go in as the window system's events.
#include "GlGame.h"
#include "StepClock.h"
#include "app/Game.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "camera/CameraTransition.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"
#include "render/EffectHandler.h"

#include <ICursorControl.h>
#include <IEventReceiver.h>
#include <IImage.h>
#include <ISceneCollisionManager.h>
#include <ISceneManager.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <functional>
#include <string>

namespace test {

class YardGameTest : public testing::Test
{
protected:
    static constexpr const char* kLevel = "Content/Levels/PhysicsDemo.irr";

    void SetUp() override
    {
        ASSERT_EQ(startGlGame(m_settings.path().string(), glWindowEntries(m_width, m_height) + m_extraEntries), 0);
        game.getGameTimer()->setInterval(0.0f);
        m_clock.install();
        game.setFixedTimeStep(m_stepSeconds);
        ASSERT_EQ(game.getLevelManager()->getLoadingScreen()->queueLevelChange(nullptr, m_level, true, false), 0);
        ASSERT_TRUE(stepUntil([this] { return settled(); }, 30.0)) << "the level loads";
    }
    void TearDown() override { stopGlGame(); }

    // The level is the current one, nothing loads or waits, and no transition covers it.
    bool settled() const
    {
        LevelManager* levels = game.getLevelManager();
        return levels->getLevelPath() == m_level && !levels->isLoading() && !levels->isLevelChangePending()
               && !levels->getLoadingScreen()->isTransitionActive();
    }

    // One fixed step of the game, drawn: the drawing ends the input frame, after which the
    // window system's events count for the next step.
    void step()
    {
        game.update();
        game.render();
    }
    void steps(int count)
    {
        for (int i = 0; i < count; ++i)
            step();
    }
    void seconds(double s) { steps(static_cast<int>(s / stepSeconds() + 0.5)); }
    // Steps until done answers true or the game's clock has run the seconds given (steps taken
    // while a level loads or a checkpoint is written do not count).
    bool stepUntil(const std::function<bool()>& done, double s)
    {
        return stepGameUntil([this] { step(); }, done, s);
    }

    // One fixed step of the game left undrawn, the way the game passes the frames it skips after
    // a load: the game runs the whole step, and only the drawing is left out. Drawing in software
    // is what these tests spend their time on; a wait on what game time alone decides, which no
    // check looks at until it is over, needs no pictures in between.
    static void undrawnStep()
    {
        game.update();
        // A skip of one draws the frame: two leave this one undrawn and the next one drawn.
        if (game.getFrameSkip() < 2)
            game.setFrameSkip(2);
        game.render();
    }
    // steps(count) with only the last step drawn.
    void idleSteps(int count)
    {
        for (int i = 1; i < count; ++i)
            undrawnStep();
        if (count > 0)
            step();
    }
    // seconds(s) with only the last step drawn.
    void idle(double s) { idleSteps(static_cast<int>(s / stepSeconds() + 0.5)); }
    // stepUntil on undrawn steps; the next step() draws again.
    bool idleUntil(const std::function<bool()>& done, double s) { return stepGameUntil(undrawnStep, done, s); }

    static irr::scene::ISceneManager* smgr() { return game.getSceneManager(); }
    template <class T = irr::scene::ISceneNode>
    static T* named(const char* name)
    {
        return dynamic_cast<T*>(smgr()->getSceneNodeFromName(name));
    }

    // Switches player 0's view to the camera at once.
    static void lookThrough(const char* cameraName)
    {
        CameraTransition cut;
        cut.camera = named<CameraObject>(cameraName);
        ASSERT_NE(cut.camera, nullptr) << cameraName;
        cut.speed = 0.0f;
        CameraManager::forPlayer(0)->setCamera(cut);
    }
    static CameraObject* currentCamera() { return CameraManager::forPlayer(0)->getCurrentCameraObject(); }

    // Where the point shows in the window.
    static irr::core::position2di screenPoint(const irr::core::vector3df& at)
    {
        return smgr()->getSceneCollisionManager()->getScreenCoordinatesFrom3DPosition(at);
    }
    // Moves the window's cursor to the point of the window.
    static void moveCursor(irr::core::position2di to) { game.getDevice()->getCursorControl()->setPosition(to); }

    static void postMouse(irr::EMOUSE_INPUT_EVENT kind, irr::core::position2di at)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_MOUSE_INPUT_EVENT;
        event.MouseInput.Event = kind;
        event.MouseInput.X = at.X;
        event.MouseInput.Y = at.Y;
        game.getDevice()->postEventFromUser(event);
    }
    static void postKey(irr::EKEY_CODE code, bool down)
    {
        irr::SEvent event{};
        event.EventType = irr::EET_KEY_INPUT_EVENT;
        event.KeyInput.Key = code;
        event.KeyInput.PressedDown = down;
        game.getDevice()->postEventFromUser(event);
    }

    // The view drawn by the next step; written to the file the environment variable names,
    // for a look at it. The caller drops it.
    irr::video::IImage* shot(const char* frameVariable)
    {
        struct Grab
        {
            irr::video::IImage* picture = nullptr;
            void onView()
            {
                if (!picture)
                    picture = game.getVideoDriver()->createScreenShot();
            }
        } grab;
        runState().viewRendered.addHandler(&grab, &Grab::onView);
        for (int i = 0; i < 10 && !grab.picture; ++i)
            step();
        runState().viewRendered.removeHandler(&grab, &Grab::onView);
        irr::video::IImage* picture = grab.picture;
        if (picture)
            if (const char* path = std::getenv(frameVariable))
                game.getVideoDriver()->writeImageToFile(picture, path);
        return picture;
    }

    // The whole frame drawn by the next step, the screens over the view included, as the
    // game's own screenshot takes it; written to the file the environment variable names, for a
    // look at it. The caller drops it.
    irr::video::IImage* fullShot(const char* frameVariable)
    {
        const std::string folder = m_settings.path().string() + "/";
        game.getEffectHandler()->requestScreenshot(folder, "FullFrame", ".png");
        for (int i = 0; i < 10 && game.getEffectHandler()->isScreenshotRequested(); ++i)
            step();
        irr::video::IImage* picture = game.getVideoDriver()->createImageFromFile((folder + "FullFrame.png").c_str());
        if (picture)
            if (const char* path = std::getenv(frameVariable))
                game.getVideoDriver()->writeImageToFile(picture, path);
        return picture;
    }

    // The level entered; a fixture for another level sets it in its constructor.
    const char* m_level = kLevel;
    // A small window unless a test needs more: drawing in software is what takes the time.
    int m_width = 640;
    // The game time of one step (see kGlStepSeconds).
    float m_stepSeconds = kGlStepSeconds;
    int m_height = 360;
    // Further settings entries, set before SetUp.
    std::string m_extraEntries;
    TempDir m_settings;
    StepClock m_clock;
};

} // namespace test
