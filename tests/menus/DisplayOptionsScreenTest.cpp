// The display page: the resolution list merged from the device's modes, the rows it builds
// from the store, which changes ask for a restart, and leaving in the front end (restart) and
// in game (notice, Config.xml written); the resolution list page and its choice.
#include "menus/DisplayOptionsScreen.h"

#include "OptionPageRig.h"
#include "camera/CameraManager.h"
#include "camera/CameraObject.h"
#include "common/LogLines.h"
#include "gui/DialogBox.h"
#include "gui/GUIOptionCycle.h"
#include "gui/GUIOptionSlider.h"
#include "levels/LevelManager.h"

#include <ICameraSceneNode.h>
#include <ISceneManager.h>

#include <IVideoModeList.h>

#include <string>
#include <tuple>
#include <vector>

using irr::s32;
using irr::u32;
using Entry = DisplayOptionsScreen::ResolutionEntry;

namespace {

// A device's video modes as the test lists them (width, height, depth).
class FakeModes : public irr::video::IVideoModeList
{
public:
    // The list constructor below would otherwise suppress the implicit default one, which the
    // fixture's member and the empty-list check both need.
    FakeModes() = default;
    // Not explicit, so that the braced rows in the case tables convert straight to a FakeModes.
    FakeModes(std::initializer_list<std::tuple<u32, u32, s32>> list) : modes(list) {}
    s32 getVideoModeCount() const override { return static_cast<s32>(modes.size()); }
    irr::core::dimension2du getVideoModeResolution(s32 i) const override
    {
        return {std::get<0>(modes[i]), std::get<1>(modes[i])};
    }
    // The interface demands this closest-match lookup as well; here it answers 0x0, so the tests
    // below rest on the indexed getters alone.
    irr::core::dimension2du getVideoModeResolution(const irr::core::dimension2du&,
                                                   const irr::core::dimension2du&) const override
    {
        return {};
    }
    s32 getVideoModeDepth(s32 i) const override { return std::get<2>(modes[i]); }
    // Returned by reference, so the size has to be a member and not a temporary.
    const irr::core::dimension2du& getDesktopResolution() const override { return desktop; }
    s32 getDesktopDepth() const override { return 32; }

    // Kept in the order given. The merge takes the last mode as the largest, so tests list them in
    // ascending order.
    std::vector<std::tuple<u32, u32, s32>> modes;
    irr::core::dimension2du desktop{1920, 1080};
};

// Turns entries into "WIDTHxHEIGHT" strings, so a failed comparison prints sizes a reader can
// follow. Entries are read only through entryWidth and entryHeight, which leaves the tests
// independent of how an entry holds its two numbers.
std::vector<std::string> texts(const std::vector<Entry>& list)
{
    std::vector<std::string> out;
    for (Entry e : list)
        out.push_back(std::to_string(DisplayOptionsScreen::entryWidth(e)) + "x"
                      + std::to_string(DisplayOptionsScreen::entryHeight(e)));
    return out;
}

// What the list holds when neither modes nor screen size narrow it. The order is by width and then
// by height, as numbers: 1280x720 comes before 1280x800, and both before 1440x900.
const std::vector<std::string> kFixed = {"1024x768",  "1280x720",  "1280x800", "1440x900",
                                         "1680x1050", "1920x1080", "1920x1200"};

class DisplayOptionsScreenTest : public test::OptionPageTest
{
protected:
    void SetUp() override
    {
        OptionPageTest::SetUp();
        // Merged with the fixed sizes, these start the page's list at 800x600 and end it at
        // 1920x1080: 640x480 is too small to be offered, 800x600 appears once despite its two
        // depths, and 1920x1200 lies beyond the last mode.
        modes = FakeModes{{640, 480, 32}, {800, 600, 16}, {800, 600, 32}, {1280, 720, 32}, {1920, 1080, 32}};
        // Hands out the address of the fixture's member without giving up ownership; the modes are
        // read when the service is called, not when it is set.
        menuServices().videoModeList = [this]() -> irr::video::IVideoModeList* { return &modes; };
        m_settings->setInt("Graphics_ScreenWidth", 1280);
        m_settings->setInt("Graphics_ScreenHeight", 720);
        m_settings->setInt("Graphics_FullscreenMode", 1);
        m_settings->setBool("Graphics_Vsync", true);
        m_settings->setInt("Graphics_Antialiasing", 4);
        // Starts the count after the stored values above are in place, so that tests see only the
        // writes made by the page.
        settingWrites = 0;
    }
    // frontEnd decides what leaving with a pending change does: true requests a restart, false
    // puts up the restart notice.
    DisplayOptionsScreen* openPage(bool frontEnd) { return show(new DisplayOptionsScreen(nullptr, env(), frontEnd)); }
    // Back out of the page and let its outro end.
    void leave(DisplayOptionsScreen* page)
    {
        page->back(nullptr);
        ticks(20);
    }
    // Finds a size by its text, because its index depends on which modes were merged in. Gives -1
    // when the size is not in the list, an index that onResolutionChanged ignores.
    static s32 indexOf(const DisplayOptionsScreen* page, const char* text)
    {
        const std::vector<std::string> all = texts(page->getResolutionList());
        for (std::size_t i = 0; i < all.size(); ++i)
            if (all[i] == text)
                return static_cast<s32>(i);
        return -1;
    }

    FakeModes modes;
};

} // namespace

// Checks the merge with no screen size given. The last mode cuts the fixed sizes by the list's own
// order, width first: after 1280x1024 the size 1440x900 goes although it is less tall, while
// 1280x800 stays.
TEST(ResolutionListTest, MergesTheDeviceModesIntoTheFixedSizes)
{
    struct Case
    {
        const char* name;
        FakeModes modes;
        std::vector<std::string> expected;
    };
    const std::vector<Case> cases = {
        {"small modes are left out, depths give no duplicates, the largest 1920x1080 drops 1920x1200",
         {{640, 480, 32},
          {800, 600, 16},
          {800, 600, 32},
          {1024, 768, 16},
          {1024, 768, 32},
          {1366, 768, 32},
          {1920, 1080, 16},
          {1920, 1080, 32}},
         {"800x600", "1024x768", "1280x720", "1280x800", "1366x768", "1440x900", "1680x1050", "1920x1080"}},
        {"a last mode of 1366x768 cuts everything larger",
         {{800, 600, 32}, {1280, 720, 32}, {1366, 768, 32}},
         {"800x600", "1024x768", "1280x720", "1280x800", "1366x768"}},
        {"a mode larger than every fixed size is appended",
         {{1920, 1080, 32}, {2560, 1440, 32}},
         {"1024x768", "1280x720", "1280x800", "1440x900", "1680x1050", "1920x1080", "1920x1200", "2560x1440"}},
        {"a tall mode of a fixed width sorts by height",
         {{1280, 1024, 32}, {2560, 1600, 32}},
         {"1024x768", "1280x720", "1280x800", "1280x1024", "1440x900", "1680x1050", "1920x1080", "1920x1200",
          "2560x1600"}},
        {"a last mode of 1280x1024 drops the wider sizes",
         {{800, 600, 32}, {1280, 1024, 32}},
         {"800x600", "1024x768", "1280x720", "1280x800", "1280x1024"}},
    };
    // The fake's own desktop of 1920x1080 plays no part here: the case with 2560x1440 as its last
    // mode still expects that size to be offered.
    for (const Case& c : cases)
        EXPECT_EQ(texts(DisplayOptionsScreen::buildResolutionList(&c.modes)), c.expected) << c.name;
    const FakeModes empty;
    // Without a last mode there is nothing to cut by, so the fixed sizes stay whole, 1920x1200
    // included.
    EXPECT_EQ(texts(DisplayOptionsScreen::buildResolutionList(&empty)), kFixed) << "an empty mode list";
    EXPECT_EQ(texts(DisplayOptionsScreen::buildResolutionList(nullptr)), kFixed) << "no mode list";
}

// Unlike the cut by the last mode, a known screen limits width and height separately. For
// 1366x768, 1024x768 and 1280x720 fit, 1280x800 is too tall and 1440x900 too wide; the screen's
// own size is then added at the end.
TEST(ResolutionListTest, AKnownScreenKeepsOnlyTheSizesItHoldsAndOffersItsOwn)
{
    struct Case
    {
        const char* name;
        irr::core::dimension2du desktop;
        std::vector<std::string> expected;
    };
    // The screen's own size is exempt from the lower limit that drops small device modes, so even
    // 640x480 gives a list of one and the list does not end up empty. A 0x0 screen means unknown
    // and applies no limit.
    const Case cases[] = {
        {"a screen of a fixed size ends the list there; 1024x768 is too tall", {1280, 720}, {"1280x720"}},
        {"a screen between the fixed sizes is added as the last", {1366, 768}, {"1024x768", "1280x720", "1366x768"}},
        {"a small screen offers only itself", {800, 600}, {"800x600"}},
        {"a screen below the smallest window still offers itself", {640, 480}, {"640x480"}},
        {"an unknown screen keeps every size", {0, 0}, kFixed},
    };
    for (const Case& c : cases)
        EXPECT_EQ(texts(DisplayOptionsScreen::buildResolutionList(nullptr, c.desktop)), c.expected) << c.name;
}

TEST_F(DisplayOptionsScreenTest, BuildsSixRowsFromTheStoreAndWritesNothing)
{
    m_settings->setInt("System_VideoDriver", 6); // a Direct3D value from an older Config.xml
    // The driver value just stored must not count as a write by the page.
    settingWrites = 0;
    const std::string before = configText();
    DisplayOptionsScreen* page = openPage(true);

    ASSERT_EQ(page->getRowCount(), 6);
    // Row ids run on from kFirstRowId in display order, so a row's id also tells its position.
    for (s32 i = 0; i < 6; ++i)
        EXPECT_EQ(page->getRow(i)->getID(), DisplayOptionsScreen::kFirstRowId + i);
    EXPECT_EQ(page->getDriverRow()->getValue(), 5) << "a stored Direct3D driver shows OpenGL";
    EXPECT_EQ(page->getResolutionRow()->getIndex(), indexOf(page, "1280x720"));
    EXPECT_EQ(page->getRememberedWidth(), 1280);
    EXPECT_EQ(page->getRememberedHeight(), 720);
    EXPECT_EQ(page->getFullscreenRow()->getValue(), 1);
    EXPECT_EQ(page->getVsyncRow()->getValue(), 1);
    EXPECT_EQ(page->getFovRow()->getValue(), 60);
    EXPECT_EQ(page->getAntialiasingRow()->getValue(), 4);
    EXPECT_EQ(settingWrites, 0);
    // The stored 6 and the row's 5 both count as OpenGL. Comparing the bare numbers would ask for
    // a restart on a visit that changed nothing.
    EXPECT_FALSE(page->needsRestart()) << "stored 6 while OpenGL runs";

    // Leaving unchanged writes Config.xml and closes without a restart.
    std::remove(m_settings->getFilePath().c_str());
    leave(page);
    EXPECT_EQ(restartRequests, 0);
    EXPECT_FALSE(onStack(page));
    EXPECT_EQ(configText(), before);
}

// The need for a restart is judged by where the values end up, not by whether a row was touched:
// fullscreen going 1, 0, 1 asks for none. Field of view does not count, since it takes effect
// while the game runs.
TEST_F(DisplayOptionsScreenTest, WhichChangesNeedARestart)
{
    struct Case
    {
        const char* name;
        // A plain function pointer, so the lambdas capture nothing; they can still call indexOf
        // because it is static.
        void (*change)(DisplayOptionsScreen*);
        bool restart;
    };
    const std::vector<Case> cases = {
        {"nothing", [](DisplayOptionsScreen*) {}, false},
        {"fullscreen off", [](DisplayOptionsScreen* p) { p->getFullscreenRow()->step(true); }, true},
        {"fullscreen off and on again",
         [](DisplayOptionsScreen* p) {
             p->getFullscreenRow()->step(true);
             p->getFullscreenRow()->step(true);
         },
         false},
        {"vertical sync off", [](DisplayOptionsScreen* p) { p->getVsyncRow()->step(false); }, true},
        {"anti-aliasing 8x", [](DisplayOptionsScreen* p) { p->getAntialiasingRow()->step(true); }, true},
        {"field of view", [](DisplayOptionsScreen* p) { p->getFovRow()->setValue(90); }, false},
        {"another size", [](DisplayOptionsScreen* p) { p->onResolutionChanged(indexOf(p, "1920x1080")); }, true},
        {"the stored size again", [](DisplayOptionsScreen* p) { p->onResolutionChanged(indexOf(p, "1280x720")); },
         false},
        {"another size, then fullscreen off and on",
         [](DisplayOptionsScreen* p) {
             // Bringing fullscreen back to its old value must not clear the restart that the new
             // size still needs.
             p->onResolutionChanged(indexOf(p, "1920x1080"));
             p->getFullscreenRow()->step(true);
             p->getFullscreenRow()->step(true);
         },
         true},
        {"software driver", [](DisplayOptionsScreen* p) { p->getDriverRow()->step(true); }, true},
        {"software driver and back to OpenGL",
         [](DisplayOptionsScreen* p) {
             // The row starts on 5 while 6 is stored, so this round trip ends on a different
             // number from the one stored and still must ask for no restart.
             p->getDriverRow()->step(true);
             p->getDriverRow()->step(true);
         },
         false},
    };
    for (const Case& c : cases) {
        // Rows write to the store as they change, so each case has to put back what the one before
        // it left.
        m_settings->setInt("Graphics_ScreenWidth", 1280);
        m_settings->setInt("Graphics_ScreenHeight", 720);
        m_settings->setInt("Graphics_FullscreenMode", 1);
        m_settings->setBool("Graphics_Vsync", true);
        m_settings->setInt("Graphics_Antialiasing", 4);
        m_settings->setInt("System_VideoDriver", 6);
        DisplayOptionsScreen* page = openPage(true);
        c.change(page);
        EXPECT_EQ(page->needsRestart(), c.restart) << c.name;
        // The page is cleared away rather than left through back(), which would request a restart
        // in the changed cases. The deferred deletes then run before the next page is built.
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
    }
}

TEST_F(DisplayOptionsScreenTest, RunningOtherwiseThanStoredAsksForNoRestartUntilARowChanges)
{
    // A platform that forces fullscreen runs fullscreen while windowed is stored.
    m_settings->setInt("Graphics_FullscreenMode", 0);
    // What the device really runs with, held apart from the store: fullscreen although 0 is
    // stored, and no vertical sync although it is stored as on.
    fullscreenInUse = 1;
    vsyncInUse = false;
    DisplayOptionsScreen* page = openPage(true);
    // A mismatch that was there before the visit is no reason to restart, or a platform that
    // forces fullscreen would ask for one on every visit.
    EXPECT_FALSE(page->needsRestart());
    // Two steps bring the row back to its stored value. Once a row has changed, its value is
    // compared with what the device runs, so on against off now calls for a restart.
    page->getVsyncRow()->step(true);
    page->getVsyncRow()->step(true);
    EXPECT_TRUE(page->needsRestart()) << "vertical sync stored on while the device runs without it";
}

// 1000x700 is not in the list, so the row has to show some other entry. A remembered size of 0x0
// marks that nothing was chosen, which keeps the stored size from being replaced by the one merely
// shown.
TEST_F(DisplayOptionsScreenTest, AStoredSizeMissingFromTheListIsRememberedAsNone)
{
    m_settings->setInt("Graphics_ScreenWidth", 1000);
    m_settings->setInt("Graphics_ScreenHeight", 700);
    DisplayOptionsScreen* page = openPage(true);
    EXPECT_EQ(page->getRememberedWidth(), 0);
    EXPECT_EQ(page->getRememberedHeight(), 0);
    EXPECT_EQ(page->getResolutionRow()->getIndex(), 0);
    EXPECT_FALSE(page->needsRestart()) << "no size chosen on this visit";

    leave(page);
    EXPECT_EQ(restartRequests, 0);
    // Index 0 was on show throughout, yet leaving did not store its 800x600.
    EXPECT_EQ(m_settings->getInt("Graphics_ScreenWidth"), 1000);

    page = openPage(true);
    // The row already stands on index 0, but picking it explicitly is a choice: 800x600 is stored
    // and a restart is needed.
    page->onResolutionChanged(0);
    EXPECT_TRUE(page->needsRestart());
    EXPECT_EQ(m_settings->getInt("Graphics_ScreenWidth"), 800);
    EXPECT_EQ(m_settings->getInt("Graphics_ScreenHeight"), 600);
}

TEST_F(DisplayOptionsScreenTest, AnIndexOutsideTheListIsIgnored)
{
    DisplayOptionsScreen* page = openPage(true);
    const s32 shown = page->getResolutionRow()->getIndex();
    const s32 size = static_cast<s32>(page->getResolutionList().size());
    // Valid indexes run from 0 to size - 1, so these are the nearest wrong value on each side and
    // one far beyond.
    for (s32 index : {-1, size, size + 100}) {
        // Made anew for each index, so a message logged for an earlier one cannot satisfy the
        // check.
        test::CaughtLog log(device());
        page->onResolutionChanged(index);
        EXPECT_TRUE(log.contains("resolution index " + std::to_string(index))) << log.text();
    }
    EXPECT_EQ(settingWrites, 0);
    EXPECT_EQ(page->getResolutionRow()->getIndex(), shown);
    EXPECT_FALSE(page->needsRestart());
}

TEST_F(DisplayOptionsScreenTest, InTheFrontEndAChangeRestartsAndReopensTheOptions)
{
    DisplayOptionsScreen* page = openPage(true);
    // Fullscreen is either on or off, so stepping backwards also leads from 1 to 0.
    page->getFullscreenRow()->step(false);
    leave(page);
    EXPECT_EQ(restartRequests, 1);
    // The flag belongs to the class and not to a menu object, so it outlasts the screens that the
    // restart takes down.
    EXPECT_TRUE(MainMenuScreen::getReopenOptionsAfterRestart());
    EXPECT_TRUE(onStack(page)) << "the page waits for the restart";
    EXPECT_NE(configText().find("name=\"Graphics_FullscreenMode\" value=\"0\""), std::string::npos) << configText();
}

TEST_F(DisplayOptionsScreenTest, InGameAChangeShowsTheNoticeAndIsWritten)
{
    DisplayOptionsScreen* page = openPage(false);
    page->getVsyncRow()->step(true);
    leave(page);
    EXPECT_EQ(restartRequests, 0);
    EXPECT_FALSE(MainMenuScreen::getReopenOptionsAfterRestart());
    // The notice lies on top of the page, which makes it the active screen.
    auto* notice = dynamic_cast<NoticeDialogBox*>(m_screens->getActiveScreen());
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->getID(), DisplayOptionsScreen::kRestartNoticeText);
    EXPECT_TRUE(onStack(page)) << "the page stays until the notice is answered";
    // The setting is in the file before the notice is answered, so the change does not depend on
    // the answer.
    EXPECT_NE(configText().find("name=\"Graphics_Vsync\" value=\"false\""), std::string::npos) << configText();

    // Answering closes the notice and the page beneath it; the ticks let both finish before the
    // deferred deletes run.
    notice->chooseIndex(0);
    ticks(30);
    m_screens->processDeferredDeletes();
    EXPECT_FALSE(onStack(page));
    EXPECT_FALSE(onStack(notice));
}

TEST_F(DisplayOptionsScreenTest, TheResolutionRowOpensTheListWhoseChoiceIsStored)
{
    DisplayOptionsScreen* page = openPage(true);
    // Stepping this row does not move to the next size as it would on other rows; it opens the
    // list page and leaves the stored size alone.
    page->getResolutionRow()->step(true);
    EXPECT_EQ(page->getResolutionRow()->getIndex(), indexOf(page, "1280x720")) << "the row shows the stored size";
    ticks(20); // the page's outro
    auto* list = dynamic_cast<ResolutionListScreen*>(m_screens->getActiveScreen());
    ASSERT_NE(list, nullptr);
    EXPECT_TRUE(onStack(page)) << "the page stays beneath the list";
    // The list has one option for each entry of the page, in the same order, so an index from
    // indexOf serves for both.
    ASSERT_EQ(list->getOptionCount(), static_cast<s32>(page->getResolutionList().size()));
    EXPECT_EQ(list->getFocusedOptionIndex(), indexOf(page, "1280x720"));
    EXPECT_EQ(settingWrites, 0);

    const s32 chosen = indexOf(page, "1920x1080");
    auto* option = dynamic_cast<GUIButton*>(list->getOption(chosen));
    ASSERT_NE(option, nullptr);
    // Fires the button's event directly, so the choice does not depend on where the button is
    // drawn.
    option->clickedEvent.fire(option);
    // Time for the list to close and for the page to become active again.
    ticks(70);
    EXPECT_EQ(m_screens->getActiveScreen(), page);
    EXPECT_FALSE(onStack(list));
    EXPECT_EQ(page->getResolutionRow()->getIndex(), chosen);
    EXPECT_EQ(m_settings->getInt("Graphics_ScreenWidth"), 1920);
    EXPECT_EQ(m_settings->getInt("Graphics_ScreenHeight"), 1080);
    EXPECT_TRUE(page->needsRestart());

    // Back on the page, leaving closes it for good (with the restart the size needs).
    leave(page);
    EXPECT_EQ(restartRequests, 1);
}

// A new field of view goes to the store, to the camera manager's default and to the live cameras
// that use that default; a camera with its own value keeps it.
TEST_F(DisplayOptionsScreenTest, FieldOfViewReachesTheCamerasThatFollowTheDefault)
{
    auto levels = std::make_unique<LevelManager>();
    levels->init();
    levels->selectObjectRegistry(smgr());
    menuServices().levels = levels.get();
    auto cameras = std::make_unique<CameraManager>(0);
    menuServices().playerCamera = [&cameras] { return cameras.get(); };
    auto* follows = new CameraObject(smgr()->getRootSceneNode(), smgr());
    // Gives up the creator's reference at once; the scene graph holds the camera until
    // smgr()->clear().
    follows->drop();
    auto* own = new CameraObject(smgr()->getRootSceneNode(), smgr());
    own->drop();
    // Opts out of the default, so its 50 degrees must survive the change to 90.
    own->setUseDefaultFov(false);
    own->setFov(50.0f);

    DisplayOptionsScreen* page = openPage(false);
    page->getFovRow()->setValue(90);
    EXPECT_EQ(m_settings->getInt("Graphics_vFOV"), 90);
    EXPECT_FLOAT_EQ(cameras->getDefaultFov(), 90.0f);
    // Irrlicht keeps the angle in radians, hence the conversion and the small tolerance.
    EXPECT_NEAR(follows->getCameraNode()->getFOV() * irr::core::RADTODEG, 90.0f, 0.01f);
    EXPECT_NEAR(own->getCameraNode()->getFOV() * irr::core::RADTODEG, 50.0f, 0.01f);
    EXPECT_FALSE(page->needsRestart());

    // The page goes first and the cameras next, while both managers still exist.
    m_screens->clearAllStacks();
    m_screens->processDeferredDeletes();
    smgr()->clear();
    // The level manager is destroyed when this test returns, and the menu services would otherwise
    // keep a dangling pointer to it.
    menuServices().levels = nullptr;
}
