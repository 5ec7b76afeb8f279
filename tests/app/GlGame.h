#pragma once
// The whole game on a real OpenGL window (Mesa under Xvfb here), started the way the program
// starts, with its settings in a folder of the caller's, and a level entered the way the level
// flow enters it. The window always counts as focused: a bare X server never gives it focus.
// Shared by the drawing tests of the running game and the frame benchmark, so no test library
// is needed here.
#include "TestStep.h"
#include "app/Game.h"
#include "app/ManagerFactory.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "core/Timer.h"
#include "levels/LevelManager.h"
#include "levels/LoadingScreen.h"

#include <IEventReceiver.h>
#include <IImage.h>
#include <IrrlichtDevice.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <thread>

namespace test {

class FocusedWindowFactory : public ManagerFactory
{
public:
    bool isWindowFocused(irr::IrrlichtDevice*) override { return true; }
    bool isWindowActive(irr::IrrlichtDevice*) override { return true; }
    bool isWindowMinimized(irr::IrrlichtDevice*) override { return false; }
};

// Settings entries for a windowed 1280 x 720 run without vsync or antialiasing, to which the
// caller adds its own.
inline std::string glWindowEntries(int width = 1280, int height = 720)
{
    return "<int name=\"Graphics_FullscreenMode\" value=\"0\" />\n"
           "<int name=\"Graphics_ScreenWidth\" value=\""
           + std::to_string(width)
           + "\" />\n"
             "<int name=\"Graphics_ScreenHeight\" value=\""
           + std::to_string(height)
           + "\" />\n"
             "<bool name=\"Graphics_Vsync\" value=\"false\" />\n"
             "<int name=\"Graphics_Antialiasing\" value=\"0\" />\n"
             "<bool name=\"Debug_UpdateGameOnFocusLost\" value=\"true\" />\n";
}

// The frames the game leaves undrawn after a load, drawn (and skipped) as the game's own loop
// would, so that the next render draws.
inline void passSkippedFrames()
{
    for (int i = 0; i < 16 && game.getFrameSkip() > 0; ++i)
        game.render();
}

// The game time of one step of a game drawn on OpenGL. Drawing is what these tests spend their
// time on, so they take a 20th of a second, a third of the frames of kTestStepSeconds (a slow
// machine's frame rate, which the game must play at too); the physics keeps its own fixed step
// whatever the frame's. A test whose checks need finer frames names its own step.
constexpr float kGlStepSeconds = 1.0f / 20.0f;

// The random seed a game drawn on OpenGL starts from.
constexpr std::uint32_t kGlRandomSeed = 20261217;

// Writes a settings file of this build holding the entries into the folder and starts the game
// on it, stepping stepSeconds of game time a frame. Answers the start-up status (0 when it
// started).
inline int startGlGame(const std::string& settingsFolder, const std::string& entries,
                       float stepSeconds = kGlStepSeconds)
{
    setSettingsFolderOverride(settingsFolder);
    std::ofstream(settingsFolder + "/Config.xml") << "<?xml version=\"1.0\"?>\n<Game>\n"
                                                     "<bool name=\"System_Initialized\" value=\"true\" />\n"
                                                     "<string name=\"System_BuildDate\" value=\""
                                                  << Game::getBuildDate().c_str() << "\" />\n"
                                                  << entries << "</Game>\n";
    game.setManagerFactory(std::make_unique<FocusedWindowFactory>());
    noVrFlag = true;
    // The start-up's own fades (the splash) step the same way.
    game.setFixedTimeStep(stepSeconds);
    const int status = game.init();
    if (status == 0) {
        // The same draws each run: a wanderer takes the same ways whatever the machine's load.
        seedRandom(kGlRandomSeed);
        game.getGameTimer()->setInterval(0.0f);
        game.setFixedTimeStep(stepSeconds);
        game.update();
        passSkippedFrames();
    }
    return status;
}

// One drawn frame of the game, one fixed step: an update, then the render.
inline void frame()
{
    game.update();
    game.render();
}

// Drawn frames for the seconds of game time given, however long they take.
inline void drawFor(double seconds)
{
    for (double t = 0.0; t < seconds; t += stepSeconds())
        frame();
}

// Drawn frames until done answers true or the game has run the seconds given (steps taken
// while a level loads or a checkpoint is written do not count).
inline bool updateUntil(const std::function<bool()>& done, double seconds)
{
    return stepGameUntil(frame, done, seconds);
}

// The level is the current one, loaded, with no change pending and its transition gone.
inline bool settledIn(const std::string& level)
{
    LevelManager* levels = game.getLevelManager();
    return levels->getLevelPath() == level.c_str() && !levels->isLoading() && !levels->isLevelChangePending()
           && !levels->getLoadingScreen()->isTransitionActive();
}

// A key going down or up, as the window reports it to the device.
inline void postKeyEvent(irr::EKEY_CODE key, bool down)
{
    irr::SEvent event{};
    event.EventType = irr::EET_KEY_INPUT_EVENT;
    event.KeyInput.Key = key;
    event.KeyInput.PressedDown = down;
    game.getDevice()->postEventFromUser(event);
}

// A key pressed and released through the device, with drawn frames for 0.1 s after each.
inline void tap(irr::EKEY_CODE key)
{
    for (bool down : {true, false}) {
        postKeyEvent(key, down);
        drawFor(0.1);
    }
}

// Queues the level as the loading screen does and updates until it is the current level and
// the loading screen has gone (at most the seconds given, on the wall clock: the load runs on
// the worker threads).
inline bool enterLevel(const char* path, double seconds = 60.0)
{
    LoadingScreen* loading = game.getLevelManager()->getLoadingScreen();
    loading->queueLevelChange(nullptr, path, true, false);
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (std::chrono::steady_clock::now() < end) {
        game.update();
        if (std::string(game.getLevelManager()->getLevelPath().c_str()) == path && !loading->isTransitionActive()) {
            passSkippedFrames();
            return true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return false;
}

// Runs the game for the seconds of game time given, then reads the next drawn view where the
// game has just drawn it, before the window shows it (null when no view came within 20 s more).
// The caller drops the picture.
inline irr::video::IImage* grabViewAfter(double seconds)
{
    struct Grab
    {
        bool wanted = false;
        irr::video::IImage* shot = nullptr;
        void onView()
        {
            if (wanted && !shot)
                shot = game.getVideoDriver()->createScreenShot();
        }
    } grab;
    runState().viewRendered.addHandler(&grab, &Grab::onView);
    drawFor(seconds);
    grab.wanted = true;
    for (double t = 0.0; !grab.shot && t < 20.0; t += stepSeconds())
        frame();
    runState().viewRendered.removeHandler(&grab, &Grab::onView);
    return grab.shot;
}

// Starts the game in a window, enters the level and grabs the view drawn after the seconds
// (null when any of it failed). For a look at the frame, the environment variable given names
// a picture file to write it to. The caller drops the picture.
inline irr::video::IImage* levelViewAfter(const std::string& settingsFolder, const char* level, double seconds,
                                          const char* frameVariable)
{
    if (startGlGame(settingsFolder, glWindowEntries()) != 0 || !enterLevel(level))
        return nullptr;
    irr::video::IImage* shot = grabViewAfter(seconds);
    if (shot)
        if (const char* path = std::getenv(frameVariable))
            game.getVideoDriver()->writeImageToFile(shot, path);
    return shot;
}

// Whether a pixel within three of the point answers the test.
inline bool pixelNear(irr::video::IImage* shot, irr::core::position2di at,
                      const std::function<bool(irr::video::SColor)>& test)
{
    const irr::core::dimension2du size = shot->getDimension();
    for (int dy = -3; dy <= 3; ++dy)
        for (int dx = -3; dx <= 3; ++dx)
            if (test(shot->getPixel(irr::core::clamp<irr::u32>(at.X + dx, 0, size.Width - 1),
                                    irr::core::clamp<irr::u32>(at.Y + dy, 0, size.Height - 1))))
                return true;
    return false;
}

inline void stopGlGame()
{
    game.shutdown();
    game.setManagerFactory(nullptr);
    noVrFlag = false;
    setSettingsFolderOverride("");
}

} // namespace test
