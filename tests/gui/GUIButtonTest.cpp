/*
 * Checks the push button from raw input to its effects: state changes, click events, selection,
 * navigation, sprite rectangles, hit masks and input blocking. Tests hand made-up events straight
 * to a button on a shown screen, then read its state and the counters of a shared listener. A
 * release leaves the button in a passing Clicked state, and the post-render pass settles it to
 * Selected or Normal, so tests call that pass themselves when the resting state matters. The last
 * test checks the colour pulse, which is stepped by a fixed frame time.
 */
#include "gui/GUIButton.h"
#include "GUIFixture.h"
#include "common/TempDir.h"
#include "gui/GUIColorPulse.h"

#include <IFileSystem.h>
#include <IImage.h>
#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace {

using irr::core::recti;
using test::GUITest;

// A texture of a given size that draws nothing: enough for the source-rectangle rules.
class SizedTexture : public irr::video::ITexture
{
public:
    explicit SizedTexture(irr::u32 w, irr::u32 h) : ITexture("sized"), m_size(w, h) {}
    void* lock(irr::video::E_TEXTURE_LOCK_MODE, irr::u32) override { return nullptr; }
    void unlock() override {}
    const irr::core::dimension2du& getOriginalSize() const override { return m_size; }
    const irr::core::dimension2du& getSize() const override { return m_size; }
    irr::video::E_DRIVER_TYPE getDriverType() const override { return irr::video::EDT_NULL; }
    irr::video::ECOLOR_FORMAT getColorFormat() const override { return irr::video::ECF_A8R8G8B8; }
    // A8R8G8B8 takes four bytes per pixel, so a row of 256 pixels is 1024 bytes.
    irr::u32 getPitch() const override { return m_size.Width * 4; }
    void regenerateMipMapLevels(void*) override {}

private:
    irr::core::dimension2du m_size;
};

// Records what the buttons tell it.
struct Listener
{
    void clicked(GUIButton*) { ++clicks; }
    void selected(GUIButton*) { ++selections; }
    int clicks = 0;
    int selections = 0;
};

// Counts the button-clicked GUI events its children send up.
struct CountingParent : GUIImage
{
    using GUIImage::GUIImage;
    bool OnEvent(const irr::SEvent& e) override
    {
        if (e.EventType == irr::EET_GUI_EVENT && e.GUIEvent.EventType == irr::gui::EGET_BUTTON_CLICKED)
            ++clickedEvents;
        // False leaves the event unhandled. It is not passed on to the base class either, so
        // counting is the only effect.
        return false;
    }
    int clickedEvents = 0;
};

class GUIButtonTest : public GUITest
{
protected:
    void SetUp() override
    {
        // The base has to run first, since the input map, the mouse and the screens used below
        // come from it.
        GUITest::SetUp();
        map().setCurrentDevice(&mouse());
        m_screen = makeScreen("Owner");
        m_screens->pushScreen(m_screen, nullptr);
        // Shown, so clicks count.
        for (int i = 0; i < 30; ++i)
            screenTick();
    }

    // Makes a button that belongs to m_screen even when it hangs under another parent. The
    // creator's reference is dropped at once, so the parent keeps the button alive and the
    // returned pointer ends with it. Both events go to the one shared listener, so its counts add
    // up over the buttons of a test.
    GUIButton* button(const recti& r = recti(100, 100, 200, 150), irr::gui::IGUIElement* parent = nullptr)
    {
        auto* b = new GUIButton(m_screen, env(), parent ? parent : m_screen, -1, r);
        b->drop();
        b->clickedEvent.addHandler(&m_listener, &Listener::clicked);
        b->selectedEvent.addHandler(&m_listener, &Listener::selected);
        return b;
    }

    static irr::SEvent mouseAt(irr::EMOUSE_INPUT_EVENT kind, int x, int y)
    {
        // Zeroing the whole event first keeps unused fields, such as the wheel and the modifier
        // keys, from holding random values.
        irr::SEvent e{};
        e.EventType = irr::EET_MOUSE_INPUT_EVENT;
        e.MouseInput.Event = kind;
        e.MouseInput.X = x;
        e.MouseInput.Y = y;
        return e;
    }

    GUIScreen* m_screen = nullptr;
    Listener m_listener;
};

TEST_F(GUIButtonTest, PressAndReleaseInsideClicksOnceThenFallsBack)
{
    GUIButton* b = button();
    int onClicks = 0;
    std::vector<GUIButtonState> changes;
    b->onClick = [&](GUIScreen* owner, GUIButton* self) {
        EXPECT_EQ(owner, m_screen);
        EXPECT_EQ(self, b);
        ++onClicks;
    };
    b->onStateChanged = [&](GUIScreen*, GUIButton* self) { changes.push_back(self->getState()); };
    // The pointer arriving selects the button, which the press then holds.
    b->OnEvent(mouseAt(irr::EMIE_MOUSE_MOVED, 150, 120));
    EXPECT_EQ(m_screen->getFocusedElement(), b);
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 150, 120)));
    EXPECT_EQ(b->getState(), GUIButtonState::Pressed);
    // The click fires on the release, not on the press, and both the event and the direct callback
    // must see it once. The state then waits at Clicked for the next post-render pass.
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_LEFT_UP, 150, 120)));
    EXPECT_EQ(m_listener.clicks, 1);
    EXPECT_EQ(onClicks, 1);
    EXPECT_EQ(b->getState(), GUIButtonState::Clicked);
    b->OnPostRender(0);
    // The focus of the active screen falls back to Selected.
    EXPECT_EQ(b->getState(), GUIButtonState::Selected);
    EXPECT_EQ(changes, (std::vector<GUIButtonState>{GUIButtonState::Selected, GUIButtonState::Pressed,
                                                    GUIButtonState::Clicked, GUIButtonState::Selected}));

    // Any other button falls back to Normal.
    GUIButton* other = button(recti(300, 100, 400, 150));
    // Keeps the pointer from selecting this button, so its resting state depends only on where the
    // focus is set below.
    other->setSelectOnHover(false);
    other->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 350, 120));
    other->OnEvent(mouseAt(irr::EMIE_LMOUSE_LEFT_UP, 350, 120));
    // The listener is shared, so this is the click of the first button plus the click of this one.
    EXPECT_EQ(m_listener.clicks, 2);
    // Puts the focus firmly on the first button. If the other one held it, the post-render pass
    // would settle on Selected instead of Normal.
    m_screen->setFocusedElement(b);
    other->OnPostRender(0);
    EXPECT_EQ(other->getState(), GUIButtonState::Normal);
}

TEST_F(GUIButtonTest, ReleaseOutsideFiresNothing)
{
    GUIButton* b = button();
    b->OnEvent(mouseAt(irr::EMIE_MOUSE_MOVED, 150, 120));
    b->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 150, 120));
    // The release is still taken and still ends the press, because the button was holding it. Only
    // the click is left out, since the point lies outside the rectangle.
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_LEFT_UP, 500, 500)));
    EXPECT_EQ(m_listener.clicks, 0);
    EXPECT_EQ(b->getState(), GUIButtonState::Clicked);
    EXPECT_FALSE(b->isPressed());
    // The pointer's arrival had given the button the focus. Without clearing it, the next pass
    // would settle on Selected.
    m_screen->setFocusedElement(nullptr);
    b->OnPostRender(0);
    EXPECT_EQ(b->getState(), GUIButtonState::Normal);
}

TEST_F(GUIButtonTest, ToggleFlipsOnEachReleaseAndTellsTheParent)
{
    auto* parent = new CountingParent(env(), m_screen, -1, recti(0, 0, 1280, 720));
    parent->drop();
    GUIButton* b = button(recti(100, 100, 200, 150), parent);
    b->setToggle(true);
    for (int i = 1; i <= 3; ++i) {
        b->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 150, 120));
        b->OnEvent(mouseAt(irr::EMIE_LMOUSE_LEFT_UP, 150, 120));
        // The toggle is on after releases 1 and 3 and off after release 2, while the parent hears
        // one event for each release.
        EXPECT_EQ(b->isPressed(), i % 2 == 1);
        EXPECT_EQ(parent->clickedEvents, i);
    }
    // In toggle mode the change is told to the parent only; the button's own clicked event stays
    // silent.
    EXPECT_EQ(m_listener.clicks, 0);
}

TEST_F(GUIButtonTest, DisableLockAndDisabledState)
{
    GUIButton* b = button();
    // While the lock is 1, disabling works but enabling has no effect. The button therefore stays
    // disabled below until the lock is set back to 0 and it is enabled again.
    b->setDisableLock(1);
    b->setEnabled(false);
    b->setEnabled(true);
    EXPECT_FALSE(b->isEnabled());
    EXPECT_EQ(b->getState(), GUIButtonState::Disabled);
    // A disabled button swallows input but lets a focus loss through.
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 150, 120)));
    irr::SEvent lost{};
    lost.EventType = irr::EET_GUI_EVENT;
    lost.GUIEvent.EventType = irr::gui::EGET_ELEMENT_FOCUS_LOST;
    // The engine treats a handled focus-lost event as a refusal to give up the focus. Swallowing
    // it would leave the focus stuck on a disabled button.
    EXPECT_FALSE(b->OnEvent(lost));
    b->setDisableLock(0);
    b->setEnabled(true);
    EXPECT_TRUE(b->isEnabled());
    EXPECT_EQ(b->getState(), GUIButtonState::Normal);
}

TEST_F(GUIButtonTest, UnfocusableSelectOnlyTakesTheState)
{
    GUIButton* b = button();
    b->setFocusable(false);
    int sounds = 0;
    m_screens->getServices().playSound = [&](int) { ++sounds; };
    b->select();
    EXPECT_EQ(b->getState(), GUIButtonState::Selected);
    // Without focus the button only changes its look: no event, no sound, and the screen's focus
    // is left alone.
    EXPECT_EQ(m_listener.selections, 0);
    EXPECT_EQ(sounds, 0);
    EXPECT_EQ(m_screen->getFocusedElement(), nullptr);

    GUIButton* focusable = button(recti(300, 100, 400, 150));
    focusable->select();
    EXPECT_EQ(m_listener.selections, 1);
    EXPECT_EQ(sounds, 1); // select sound
    EXPECT_EQ(m_screen->getFocusedElement(), focusable);
}

TEST_F(GUIButtonTest, NavigationSkipsDisabledNeighboursAndReturnsToEnteredFrom)
{
    GUIButton* a = button(recti(0, 0, 10, 10));
    GUIButton* b = button(recti(0, 20, 10, 30));
    GUIButton* c = button(recti(0, 40, 10, 50));
    a->setNeighbour(MenuDown, b);
    b->setNeighbour(MenuDown, c);
    // a points to b and b points to c. With b disabled the search goes on through b's own link in
    // the same direction, so a reaches c without being linked to it.
    b->setEnabled(false);
    EXPECT_EQ(a->findNeighbour(MenuDown), c);

    a->select();
    // c has no upward neighbour of its own. With mode 1 for that direction it answers with the
    // button it was entered from, so going up leads back to a.
    c->setNeighbourMode(MenuUp, 1);
    // The focus moves although the event is reported as not handled.
    EXPECT_FALSE(a->OnEvent(menuKey(MenuDown)));
    EXPECT_EQ(m_screen->getFocusedElement(), c);
    EXPECT_EQ(c->getEnteredFrom(), a);
    EXPECT_EQ(c->getNeighbour(MenuUp), a);
    c->OnEvent(menuKey(MenuUp));
    EXPECT_EQ(m_screen->getFocusedElement(), a);
    EXPECT_EQ(a->getState(), GUIButtonState::Selected);
    EXPECT_EQ(c->getState(), GUIButtonState::Normal);

    // A ring of disabled buttons ends the search.
    c->setNeighbour(MenuDown, b);
    // b and c now point at each other and both are disabled. The search from a goes to b, to c and
    // back to b, and must end there with null instead of circling forever.
    c->setEnabled(false);
    EXPECT_EQ(a->findNeighbour(MenuDown), nullptr);
}

TEST_F(GUIButtonTest, NeighboursAndTargetsReadNullOnceDestroyed)
{
    GUIButton* a = button(recti(0, 0, 10, 10));
    GUIButton* b = button(recti(0, 20, 10, 30));
    a->setNeighbour(MenuDown, b);
    a->setDragTarget(b);
    a->setContainer(b);
    // Selecting b first and a second makes b the button that a was entered from, a further link to
    // the button about to go.
    b->select();
    a->select(); // entered from b
    ASSERT_EQ(a->getEnteredFrom(), b);
    m_screen->setFocusedElement(nullptr);
    // The helper has already dropped its own reference, so leaving the parent destroys b. The
    // links held by a must now read null and not keep the old address.
    b->remove();
    EXPECT_EQ(a->getNeighbour(MenuDown), nullptr);
    EXPECT_EQ(a->getEnteredFrom(), nullptr);
    EXPECT_EQ(a->getContainer(), nullptr);
    // A press and a frame with the dead drag target do nothing.
    a->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 5, 5));
    a->OnPostRender(0);
}

TEST_F(GUIButtonTest, SpriteSheetQuartersAreInsetByOnePixel)
{
    GUIButton* b = button();
    SizedTexture sheet(256, 256);
    // Half of 256 is 128, so the right column spans 128 to 256 and shrinks to 129 to 255 once a
    // pixel is cut from each side. Hovered, Selected and Clicked share the top right quarter;
    // Normal, Pressed and Disabled have one each. The cut keeps a neighbouring quarter from
    // bleeding in at the edges.
    const struct
    {
        GUIButtonState state;
        recti rect;
    } cases[] = {
        {GUIButtonState::Normal, recti(1, 1, 127, 127)},     {GUIButtonState::Hovered, recti(129, 1, 255, 127)},
        {GUIButtonState::Selected, recti(129, 1, 255, 127)}, {GUIButtonState::Clicked, recti(129, 1, 255, 127)},
        {GUIButtonState::Pressed, recti(1, 129, 127, 255)},  {GUIButtonState::Disabled, recti(129, 129, 255, 255)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(b->stateSourceRect(&sheet, c.state), c.rect) << static_cast<int>(c.state);
    // With the whole texture in use the state no longer picks a part, and nothing is cut from the
    // edges.
    b->setWholeTexture(true);
    EXPECT_EQ(b->stateSourceRect(&sheet, GUIButtonState::Pressed), recti(0, 0, 256, 256));
}

TEST_F(GUIButtonTest, HitMaskMissesTransparentCornerAndEmptyButtons)
{
    irr::video::IVideoDriver* driver = device()->getVideoDriver();
    test::TempDir dir;
    std::filesystem::create_directories(dir.path() / "Content");
    const std::string path = (dir.path() / "Content/Mask.png").string();
    irr::video::IImage* image = driver->createImage(irr::video::ECF_A8R8G8B8, {64, 64});
    // The mask is opaque except for a 16 by 16 corner, where the left half has alpha 0. Mask and
    // button are both 64 pixels square, so the point (102, 102) falls on mask pixel (2, 2), which
    // is transparent, and (150, 150) on the opaque pixel (50, 50).
    image->fill(irr::video::SColor(255, 255, 255, 255));
    for (irr::u32 y = 0; y < 16; ++y)
        for (irr::u32 x = 0; x < 16; ++x)
            image->setPixel(x, y, irr::video::SColor(x < 8 ? 0 : 1, 0, 0, 0));
    ASSERT_TRUE(driver->writeImageToFile(image, path.c_str()));
    image->drop();

    GUIButton* b = button(recti(100, 100, 164, 164));
    // Outside Content/: refused by the content-path rule.
    b->loadHitMask(path);
    EXPECT_FALSE(b->hasHitMask());
    // The folder's files are found by their names under it.
    irr::io::IFileSystem* files = device()->getFileSystem();
    // The second false keeps the paths of the files, so the mask is listed with its Content/
    // prefix, the form the button accepts.
    ASSERT_TRUE(files->addFileArchive(dir.path().string().c_str(), false, false, irr::io::EFAT_FOLDER));
    b->loadHitMask("Content/Mask.png");
    ASSERT_TRUE(b->hasHitMask());
    EXPECT_FALSE(b->isCursorInside({102, 102}));
    EXPECT_TRUE(b->isCursorInside({150, 150}));
    EXPECT_FALSE(b->isCursorInside({300, 300}));

    // This button has no width or height, so not even its own corner counts as inside, mask or no
    // mask.
    GUIButton* empty = button(recti(50, 50, 50, 50));
    empty->loadHitMask("Content/Mask.png");
    EXPECT_FALSE(empty->isCursorInside({50, 50}));
    // The folder was added last, so it has the highest index. It is taken out before the temporary
    // directory goes at the end of the test.
    files->removeFileArchive(files->getFileArchiveCount() - 1);
}

TEST_F(GUIButtonTest, FullFadeSwallowsClicks)
{
    GUIButton* b = button();
    m_screens->getServices().isFullyFaded = [] { return true; };
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_PRESSED_DOWN, 150, 120)));
    EXPECT_TRUE(b->OnEvent(mouseAt(irr::EMIE_LMOUSE_LEFT_UP, 150, 120)));
    EXPECT_EQ(m_listener.clicks, 0);
    // The press never reached the button, so it does not even pass through Pressed.
    EXPECT_EQ(b->getState(), GUIButtonState::Normal);
}

TEST_F(GUIButtonTest, ConfirmCodeAndKeysClick)
{
    GUIButton* b = button();
    // The confirm code is a complete click in one event, unlike the Return key below, which needs
    // a press and a release.
    b->OnEvent(menuKey(MenuConfirm));
    EXPECT_EQ(m_listener.clicks, 1);
    // Settles the Clicked state, so the key press below starts from a resting button.
    b->OnPostRender(0);
    irr::SEvent key{};
    key.EventType = irr::EET_KEY_INPUT_EVENT;
    key.KeyInput.Key = irr::KEY_RETURN;
    key.KeyInput.PressedDown = true;
    EXPECT_TRUE(b->OnEvent(key));
    key.KeyInput.PressedDown = false;
    EXPECT_TRUE(b->OnEvent(key));
    EXPECT_EQ(m_listener.clicks, 2);
}

TEST_F(GUIButtonTest, ColorPulseStaysBetweenItsColours)
{
    GUIImage* image = new GUIImage(env(), root(), -1, recti(0, 0, 10, 10));
    image->drop();
    image->setColor(irr::video::SColor(255, 41, 134, 188));
    // The period of 0 has no length to divide the time by, and must still keep the colour within
    // its bounds.
    for (irr::u32 period : {0u, 2000u}) {
        auto* pulse = new GUIColorPulse(0xFFFFFFFF, 0x96FFFFFF, period, true, true, 0);
        // Both pulse colours are white, so a red value that stays at 41 shows that only the alpha
        // is written to the image.
        pulse->setAlphaOnly(true);
        for (int i = 0; i < 200; ++i) {
            // A fixed step makes the run independent of real time: 200 steps come to about 3.33
            // seconds.
            m_clock.setFrameDelta(1.0f / 60.0f);
            pulse->update(image, true);
            const irr::video::SColor c = image->getColor();
            ASSERT_GE(c.getAlpha(), 0x96u);
            ASSERT_LE(c.getAlpha(), 0xFFu);
            ASSERT_EQ(c.getRed(), 41u);
        }
        // One way takes 2 seconds, so 3.33 seconds are 1.67 ways: one full way to B and 0.67 back,
        // which leaves the phase at 2 - 1.67 = 0.33.
        if (period == 2000u) // 200 frames of 1/60 s: a third of the way from A to B and back
            EXPECT_NEAR(pulse->getPhase(), 2.0f - 200.0f / 60.0f / 2.0f, 0.02f);
        pulse->drop();
    }
}

} // namespace
