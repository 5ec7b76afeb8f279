/*
 * Runs the whole game through gameMain and drives it from a script called at the end of each
 * frame. Once the opening fade and transition are over, the script puts a rich text on the root
 * element, has a probe copy the drawn frame, then opens and closes the inventory picker with
 * posted keys and closes the device. Results travel out through locals that the callbacks capture
 * by reference. The picture is kept by an extra reference, so its colours can be counted after the
 * game has ended.
 */
#include "ScriptedGame.h"
#include "StartedConfig.h"
#include "app/Game.h"
#include "common/TempDir.h"
#include "core/RunState.h"
#include "core/SettingsFolder.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/InventoryDialogBox.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>
#include <IImage.h>
#include <IVideoDriver.h>
#include <IrrlichtDevice.h>
#include <gtest/gtest.h>

#include <GL/gl.h>
#include <dlfcn.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

namespace {

using irr::core::recti;
using irr::video::SColor;

// Reads the frame as drawn so far, from the back buffer, when asked: the last element on the
// root draws after the level and the screens. (The driver's own screenshot reads the front
// buffer, which a software X server does not keep.)
class FrameProbe : public irr::gui::IGUIElement
{
public:
    FrameProbe(irr::gui::IGUIEnvironment* env)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, env, env->getRootGUIElement(), -1, recti(0, 0, 1, 1))
    {}
    // Drops only the probe's own reference; whoever wants the picture longer must grab it before
    // the probe is removed.
    ~FrameProbe() override
    {
        if (shot)
            shot->drop();
    }
    void draw() override
    {
        // Takes a single picture: nothing happens until it is wanted, and later frames leave the
        // first one alone.
        if (!wanted || shot)
            return;
        using GetProc = void* (*)(const unsigned char*);
        using ReadBuffer = void (*)(GLenum);
        using ReadPixels = void (*)(GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void*);
        // The GL entry points are looked up at run time through the library that is already
        // loaded. If one cannot be found, shot stays null and the test fails with "no frame
        // taken".
        static auto getProc = reinterpret_cast<GetProc>(dlsym(RTLD_DEFAULT, "glXGetProcAddressARB"));
        if (!getProc)
            return;
        auto readBuffer = reinterpret_cast<ReadBuffer>(getProc(reinterpret_cast<const unsigned char*>("glReadBuffer")));
        auto readPixels = reinterpret_cast<ReadPixels>(getProc(reinterpret_cast<const unsigned char*>("glReadPixels")));
        if (!readBuffer || !readPixels)
            return;
        irr::video::IVideoDriver* driver = Environment->getVideoDriver();
        const irr::core::dimension2du size = driver->getScreenSize();
        // Four bytes per pixel make each row a multiple of four, so GL's default row alignment
        // adds no padding and the index below holds.
        std::vector<unsigned char> pixels(size.Width * size.Height * 4);
        readBuffer(GL_BACK);
        readPixels(0, 0, static_cast<GLsizei>(size.Width), static_cast<GLsizei>(size.Height), GL_RGBA, GL_UNSIGNED_BYTE,
                   pixels.data());
        shot = driver->createImage(irr::video::ECF_A8R8G8B8, size);
        for (irr::u32 y = 0; y < size.Height; ++y)
            for (irr::u32 x = 0; x < size.Width; ++x) {
                // GL delivers the bottom row first, so rows are flipped: in a picture 600 high, y
                // = 0 reads row 599. The alpha read back is ignored and set to opaque.
                const unsigned char* p = &pixels[((size.Height - 1 - y) * size.Width + x) * 4];
                shot->setPixel(x, y, SColor(255, p[0], p[1], p[2]));
            }
    }
    bool wanted = false;
    irr::video::IImage* shot = nullptr;
};

struct Counts
{
    int orange = 0;
    int red = 0;
    int pink = 0;
    // Starts beyond any real column so that the first pink pixel replaces it. With no pink at all
    // it stays there and fails the position check too.
    int pinkLeft = 100000;
};

// Sorts pixels into three colour ranges that do not overlap: orange needs blue below 80, pink blue
// above 120, red green below 60. So (255, 165, 0) is orange, while white, black and most blended
// glyph edges count as nothing. The right and bottom edges of the area are excluded.
Counts countInk(irr::video::IImage* shot, const recti& area)
{
    Counts c;
    for (irr::s32 y = area.UpperLeftCorner.Y; y < area.LowerRightCorner.Y; ++y)
        for (irr::s32 x = area.UpperLeftCorner.X; x < area.LowerRightCorner.X; ++x) {
            const SColor p = shot->getPixel(static_cast<irr::u32>(x), static_cast<irr::u32>(y));
            const irr::u32 r = p.getRed(), g = p.getGreen(), b = p.getBlue();
            if (r > 200 && g > 110 && g < 200 && b < 80)
                ++c.orange;
            else if (r > 200 && g < 60 && b < 60)
                ++c.red;
            else if (r > 200 && g > 70 && g < 170 && b > 120) {
                ++c.pink;
                c.pinkLeft = std::min(c.pinkLeft, x);
            }
        }
    return c;
}

// The whole game started as a developer: a rich text shows its colour run in the colour the
// definitions name and its emoji right after the coloured word, and F3's inventory picker
// lists the demo items and logs the pick made with the menu key.
TEST(RichTextGameGlTest, DefinitionsReachTheScreensOfTheRunningGame)
{
    test::TempDir tmp;
    // The folder override and the config must be in place before gameMain runs, as the game reads
    // its settings while starting.
    setSettingsFolderOverride(tmp.path().string());
    test::writeStartedConfig(tmp, test::kWindowedEntries + "<bool name=\"Debug_DeveloperTools\" value=\"true\" />\n");
    // Null until the factory makes the platform inside gameMain, which is why the joiner below
    // keeps a pointer to this pointer.
    test::ScriptPlatform* platform = nullptr;
    game.setManagerFactory(std::make_unique<test::ScriptFactory>(&platform));

    const recti textArea(100, 100, 700, 200);
    FrameProbe* probe = nullptr;
    GUIFreeTypeText* text = nullptr;
    size_t pickerTiles = 0;
    bool pickerShown = false;
    bool pickerClosed = false;
    int start = -1;
    auto script = [&](int frame) {
        // The script's clock starts at the first frame with no fade or transition. If that is
        // frame 120, case 2 runs at frame 122, however long the loading took.
        if (start < 0 && !game.isFadeVisible() && !game.isTransitioning())
            start = frame;
        if (start < 0)
            return;
        irr::gui::IGUIEnvironment* env = game.getDevice()->getGUIEnvironment();
        switch (frame - start) {
        case 2:
            text = new GUIFreeTypeText(L"", false, env, env->getRootGUIElement(), -1, textArea);
            text->setFont("Content/Fonts/DejaVuSans.ttf", 48);
            text->setColor(SColor(255, 255, 255, 255));
            text->setShadowOffset(0, 0);
            text->setDrawBackground(true);
            text->setBackgroundColor(SColor(255, 0, 0, 0));
            text->setText(L"/c[Warning]HHHH/c /e[Love]/e");
            // The root element holds its own reference, so the creating one is given back at once;
            // remove() later frees the element.
            text->drop();
            probe = new FrameProbe(env);
            probe->drop();
            break;
        // Asked for three frames after the elements were made, and five before they are removed,
        // which leaves time for a draw to take the picture.
        case 5: probe->wanted = true; break;
        case 10:
            text->remove();
            probe->remove(); // frees it: the frame's end must not read it any more
            probe = nullptr;
            test::postKey(irr::KEY_F3, true);
            break;
        // Press and release fall in separate frames, so the game sees the key held for a frame.
        case 11: test::postKey(irr::KEY_F3, false); break;
        case 30:
            // The cast gives null when another screen, or none, is active; pickerShown then stays
            // false and the test reports it at the end.
            if (auto* box = dynamic_cast<InventoryDialogBox*>(game.getScreenManager()->getActiveScreen())) {
                pickerShown = true;
                pickerTiles = box->getTiles().size();
            }
            test::postKey(irr::KEY_RETURN, true);
            break;
        case 31: test::postKey(irr::KEY_RETURN, false); break;
        case 70:
            pickerClosed = dynamic_cast<InventoryDialogBox*>(game.getScreenManager()->getActiveScreen()) == nullptr;
            // Ends the game's main loop, so gameMain returns and the checks below it can run.
            game.getDevice()->closeDevice();
            break;
        }
    };
    // The probe's picture, kept past the end of the game.
    irr::video::IImage* shot = nullptr;
    const std::string png = testing::TempDir() + "RichTextGameGlTest.png";
    struct Joiner
    {
        test::ScriptPlatform** platform;
        std::function<void(int)> script;
        // Runs when the game reports itself initialized; by then the platform exists and can take
        // the frame callback.
        void onInitialized() { (*platform)->onFrameEnd = script; }
    } joiner{&platform, [&](int frame) {
                 script(frame);
                 if (probe && probe->shot && !shot) {
                     shot = probe->shot;
                     // The picture has one reference from the probe and gets a second here. The
                     // probe's destructor takes one away, and the drop after counting frees it.
                     shot->grab();
                     // Kept for a look: the text on its black box over the level.
                     game.getVideoDriver()->writeImageToFile(shot, png.c_str());
                 }
             }};
    runState().initialized.addHandler(&joiner, &Joiner::onInitialized);
    const char* argv[] = {"game"};
    EXPECT_EQ(gameMain(1, argv), 0);
    // The handler points at the local joiner, so it must be gone before this test returns.
    runState().initialized.clear();
    game.setManagerFactory(nullptr);
    setSettingsFolderOverride("");

    ASSERT_NE(shot, nullptr) << "no frame taken";
    // The image lives in ordinary memory and not in the driver, so it can still be read after the
    // device is closed.
    const Counts ink = countInk(shot, textArea);
    shot->drop();
    EXPECT_GT(ink.orange, 200) << png;
    EXPECT_LT(ink.red, 20) << "the fallback red of missing definitions";
    EXPECT_GT(ink.pink, 200) << "the emoji";
    // Right after "HHHH ", well before the end of the element.
    EXPECT_LT(ink.pinkLeft, textArea.UpperLeftCorner.X + 300);

    EXPECT_TRUE(pickerShown);
    EXPECT_EQ(pickerTiles, 4u) << "one compass, three keys";
    EXPECT_TRUE(pickerClosed);
    const std::string log = test::TempDir::read(tmp.file("Log.txt"));
    EXPECT_NE(log.find("Inventory picker: chose Content/Definitions/Items/"), std::string::npos) << log;
}

} // namespace
