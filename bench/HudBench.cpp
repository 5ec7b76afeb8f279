// One HUD frame on the null driver: the HUD's tick (onTick and update) and the GUI draw, with a
// banner showing and more queued, a pinned quest of six rows and both instruction prompts up.
// Baseline in the same run and on the same device: the GUI environment drawing as many plain
// GUIImages as the HUD has elements, so the ratio is what the HUD's own work costs over the
// elements' plain draw. Reports the time per frame of both, their ratio and the allocations of
// a steady frame (one in which no announcement starts).
#include "CountingNew.h"

#include "core/DeviceAccess.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "core/language/LanguageManager.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/GUIElementFactory.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"
#include "gui/font/CGUITTFont.h"
#include "hud/GUIHud.h"
#include "hud/HudServices.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>

namespace {

// Builds a HUD and a tree of plain images under one GUI root and draws them in turn, hiding one
// while the other is drawn. Time comes from a clock that moves a sixtieth of a second per HUD
// frame, so the HUD's animation doesn't depend on how fast the machine is. The fixture publishes
// the device, font hook, languages and quests before it creates the HUD, and takes them back after
// the GUI is cleared. The measuring loop watches the length of the banner queue to tell steady
// frames from those that start an announcement, and refills it when it runs out.
constexpr float kFrame = 1.0f / 60.0f;

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The run state's frame timer on a clock stepped by hand, one frame per step.
class BenchClock final : public TimerClock
{
public:
    BenchClock()
    {
        m_timer.update();
        runState().gameTimer = &m_timer;
    }
    // Clears the run state's pointer only if it still names this timer, so a timer installed later
    // isn't lost.
    ~BenchClock() override
    {
        if (runState().gameTimer == &m_timer)
            runState().gameTimer = nullptr;
    }
    void step(float seconds)
    {
        // The fraction of a tick is cut off: a sixtieth of a second moves the count by 16,666. The
        // count has to move before the update, or the timer would see no time pass.
        m_now += static_cast<std::int64_t>(static_cast<double>(seconds) * kTicksPerSecond);
        m_timer.update();
    }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return kTicksPerSecond; }

private:
    static constexpr std::int64_t kTicksPerSecond = 1000000;
    // Declared before the timer, which is built with a reference to this clock, so the count
    // already has its value if the timer reads it during construction.
    std::int64_t m_now = 1;
    Timer m_timer{0.0f, L"BenchFrame", *this};
};

// Counts the element itself and all its descendants, hidden ones included, since visibility isn't
// looked at.
irr::s32 countTree(irr::gui::IGUIElement* element)
{
    irr::s32 count = 1;
    for (irr::gui::IGUIElement* child : element->getChildren())
        count += countTree(child);
    return count;
}

// Six requirements give the six rows; the name "Bench" is what the fixture looks the quest up by.
const char* const kQuests = "<?xml version=\"1.0\"?>\n<Quests>\n"
                            "<Quest name=\"Bench\" title=\"The long errand\" character=\"Tavro\">\n"
                            "<QuestRequirement text=\"Find the lantern by the mill\" />\n"
                            "<QuestRequirement text=\"Bring it to the bridge\" />\n"
                            "<QuestRequirement text=\"Light it before dusk\" />\n"
                            "<QuestRequirement text=\"Wait for the boat\" />\n"
                            "<QuestRequirement text=\"Wave to the ferryman\" />\n"
                            "<QuestRequirement text=\"Come back home\" />\n</Quest>\n</Quests>\n";

class Fixture
{
public:
    Fixture()
    {
        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        params.WindowSize = irr::core::dimension2du(1280, 720);
        m_device = irr::createDeviceEx(params);
        // Without a device m_ready stays false and the destructor has nothing to undo.
        if (!m_device)
            return;
        setGameDevice(m_device);
        runState().screenWidth = 1280;
        runState().screenHeight = 720;
        runState().runtimeActive = true;
        irr::gui::IGUIEnvironment* env = m_device->getGUIEnvironment();
        auto* factory = new GUIElementFactory(env, true);
        factory->drop();
        // The hook is in place before the language manager and the screens are created, so fonts
        // they ask for can already be made.
        languageServices().trueTypeFont = [](const irr::io::path& file, irr::u32 size) -> irr::gui::IGUIFont* {
            return CGUITTFont::getFont(file, size, 0);
        };
        m_languages = std::make_unique<LanguageManager>();
        LanguageManager::setInstance(m_languages.get());
        m_screens = std::make_unique<ScreenManager>(env);
        m_screens->init();
        m_quests = std::make_unique<QuestManager>(nullptr, nullptr);
        m_quests->loadFromBytes(kQuests, "Quests.xml");
        // The lambda reaches into this fixture, so the destructor resets the services before it
        // destroys the quest manager.
        hudServices().getQuestManager = [this] { return m_quests.get(); };

        m_hud = new GUIHud(env, env->getRootGUIElement(), 0);
        // Gives up the creating reference. The GUI root keeps the HUD alive, so m_hud is a plain
        // pointer that is good until the environment is cleared.
        m_hud->drop();
        m_hud->setRelativePosition(irr::core::recti(0, 0, 1280, 720));
        // The quest is made active by hand, and its rows are built before the layout places them.
        if (Quest* quest = m_quests->findQuestByName("Bench")) {
            quest->state = QS_Active;
            m_hud->buildQuestRequirements(quest, 0);
            m_hud->layoutQuestWidgets();
        }
        m_hud->setInstruction(L"Net", 2, false);
        m_hud->setInstructionActive(true, false);
        m_hud->setPromptText(L"The second level");
        queueBanners();

        // The baseline: as many plain images as the HUD has elements, hidden until drawn.
        m_elements = countTree(m_hud);
        m_plain = new GUIImage(env, env->getRootGUIElement(), -1, irr::core::recti(0, 0, 1280, 720));
        m_plain->drop();
        // Starts at 1 because m_plain is itself the first image; with the children the count
        // equals m_elements.
        for (irr::s32 i = 1; i < m_elements; ++i) {
            // Images of 28 pixels on a 30-pixel grid, 40 to a row: number 41 lands in column 1 of
            // row 1, from (30, 30) to (58, 58).
            auto* image = new GUIImage(env, m_plain, -1,
                                       irr::core::recti(i % 40 * 30, i / 40 * 30, i % 40 * 30 + 28, i / 40 * 30 + 28));
            image->drop();
        }
        // The other images are its children, so this one flag shows or hides the whole baseline.
        m_plain->setVisible(false);
        m_ready = true;
    }
    // The GUI goes first, while the managers and services its elements may use still exist. The
    // fonts' caches and the device go last.
    ~Fixture()
    {
        if (m_device) {
            m_device->getGUIEnvironment()->clear();
            m_screens.reset();
            hudServices() = HudServices();
            m_quests.reset();
            LanguageManager::setInstance(nullptr);
            m_languages.reset();
            languageServices() = LanguageServices();
            CGUITTFont::destroyFontCaches();
            setGameDevice(nullptr);
            m_device->drop();
        }
    }

    bool ready() const { return m_ready; }
    irr::s32 elements() const { return m_elements; }
    GUIHud* hud() const { return m_hud; }

    // A backlog that outlasts any run; the first announcement starts at the first frame.
    void queueBanners()
    {
        for (int i = 0; i < 4; ++i)
            m_hud->showAchievementPopup(L"Lantern lighter");
    }
    // The clock steps first, so that the tick and the update both work with the new frame's time.
    void hudFrame()
    {
        m_clock.step(kFrame);
        m_hud->onTick();
        m_hud->update();
        draw();
    }
    // Neither steps the clock nor ticks the HUD, so the HUD's state is the same before and after.
    // Visibility is put back at the end because the next HUD frame draws whatever is visible.
    void plainFrame()
    {
        m_hud->setVisible(false);
        m_plain->setVisible(true);
        draw();
        m_plain->setVisible(false);
        m_hud->setVisible(true);
    }

private:
    void draw()
    {
        irr::video::IVideoDriver* driver = m_device->getVideoDriver();
        driver->beginScene(true, true, irr::video::SColor(0xFF000000));
        m_device->getGUIEnvironment()->drawAll();
        driver->endScene();
    }

    irr::IrrlichtDevice* m_device = nullptr;
    // Declared ahead of the managers and therefore destroyed after them, which keeps the run
    // state's timer valid while they shut down.
    BenchClock m_clock;
    std::unique_ptr<LanguageManager> m_languages;
    std::unique_ptr<ScreenManager> m_screens;
    std::unique_ptr<QuestManager> m_quests;
    GUIHud* m_hud = nullptr;
    GUIImage* m_plain = nullptr;
    irr::s32 m_elements = 0;
    bool m_ready = false;
};

void BM_HudFrame(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.ready()) {
        state.SkipWithError("no null-driver device");
        return;
    }
    // Warm-up: fonts, glyph caches and the first announcement's tweens.
    for (int i = 0; i < 10; ++i)
        fixture.hudFrame();

    double hudSeconds = 0.0;
    double plainSeconds = 0.0;
    int64_t frames = 0;
    int64_t steadyFrames = 0;
    std::size_t steadyAllocations = 0;
    for (auto _ : state) {
        // The queue and the allocation counter are read before the frame and again after it,
        // outside the timed span.
        const std::size_t queued = fixture.hud()->getNotificationQueue().size();
        const std::size_t before = countedAllocations();
        auto start = std::chrono::steady_clock::now();
        fixture.hudFrame();
        const double hud = secondsSince(start);
        const std::size_t allocated = countedAllocations() - before;
        const std::size_t after = fixture.hud()->getNotificationQueue().size();
        // An unchanged length means no announcement left the queue. A frame that takes it from 3
        // to 2 is timed but its allocations aren't counted; one that takes it from 1 to 0 also
        // triggers the refill.
        if (after == queued) {
            ++steadyFrames;
            steadyAllocations += allocated;
        } else if (after == 0) {
            // The refill comes after this frame's allocations were taken, and the pause keeps it
            // out of the library's own timers.
            state.PauseTiming();
            fixture.queueBanners();
            state.ResumeTiming();
        }
        start = std::chrono::steady_clock::now();
        fixture.plainFrame();
        plainSeconds += secondsSince(start);
        hudSeconds += hud;
        ++frames;
        // Just the HUD's frame is reported as the iteration; the plain frame shows up in the
        // counters alone.
        state.SetIterationTime(hud);
    }
    state.counters["us_per_hud_frame"] = frames ? hudSeconds * 1e6 / double(frames) : 0.0;
    state.counters["baseline_us_per_plain_frame"] = frames ? plainSeconds * 1e6 / double(frames) : 0.0;
    state.counters["ratio_hud_to_plain"] = plainSeconds > 0.0 ? hudSeconds / plainSeconds : 0.0;
    state.counters["elements"] = fixture.elements();
    // Divided by steady frames, not all frames, with 0 if there were none.
    state.counters["allocations_per_steady_frame"] =
        steadyFrames ? double(steadyAllocations) / double(steadyFrames) : 0.0;
    state.counters["steady_frames"] = double(steadyFrames);
}
// The library picks the number of iterations, so the queue can't be sized ahead and is refilled in
// the loop.
BENCHMARK(BM_HudFrame)->UseManualTime()->Unit(benchmark::kMicrosecond);

} // namespace
