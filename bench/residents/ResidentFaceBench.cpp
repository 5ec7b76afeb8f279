// The residents' face: 20 residents on the rig built in code (ResidentRig.h), each with an
// emotion showing, its jaw open, its eyes following a point that circles its head and its lids
// blinking, run through 600 skeleton updates; against them, in the same frames, 20 plain
// characters on the same rig whose skeleton update runs without the face. Time per
// resident-frame and per plain frame, their ratio, and what the residents' steady frames
// allocate. Runs on the null driver in a folder of its own (the profile is a file).

#include "BlorvinFaceTestAccess.h"
#include "CountingNew.h"
#include "ResidentRig.h"

#include "characters/CharacterObject.h"
#include "core/Random.h"
#include "core/RunState.h"
#include "core/Timer.h"
#include "gameplay/BlorvinObject.h"

#include <IAttributes.h>
#include <IFileSystem.h>
#include <ISceneManager.h>
#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace irr;

namespace {

// There are this many residents and as many plain characters, so open() builds 2 * 20 = 40 and
// both groups can share one divisor at the end.
constexpr int kResidents = 20;
constexpr int kFrames = 600;
constexpr int kWarmUpFrames = 30;
// Both paths are relative, so they resolve only while the folder made in open() is the working
// folder.
constexpr const char* kMesh = "Content/Models/Blorvin/Rig/Rig.x";
constexpr const char* kProfile = "Content/Models/Blorvin/Rig/RigProfile.xml";

// The game's frame timer on a clock stepped by hand: 60 frames a second.
class StepClock final : public TimerClock
{
public:
    // The timer is registered in the shared run state here and cleared by the destructor, so only
    // one StepClock should be alive at a time.
    StepClock()
    {
        m_timer.update();
        runState().gameTimer = &m_timer;
    }
    ~StepClock() override { runState().gameTimer = nullptr; }
    void step()
    {
        // 16,667 counts at 1,000,000 a second are 0.016667 s, so the 600 measured frames cover
        // about ten seconds of game time however long they really take.
        m_now += 16667;
        m_timer.update();
    }
    std::int64_t counter() const override { return m_now; }
    std::int64_t frequency() const override { return 1000000; }

private:
    // This is declared before m_timer, so it already has its value when the timer is constructed
    // with a reference to this clock.
    std::int64_t m_now = 1;
    Timer m_timer{0.0f, L"FaceBench", *this};
};

// There is no destructor to clean up: whoever calls open() must also call close(), even when
// open() answers false, because the working folder has been changed by then.
struct FaceWorld
{
    IrrlichtDevice* device = nullptr;
    std::filesystem::path folder, previousFolder;
    std::vector<BlorvinObject*> residents;
    std::vector<CharacterObject*> plain;

    bool open()
    {
        previousFolder = std::filesystem::current_path();
        // The process id keeps two runs at the same time out of each other's folder.
        folder = std::filesystem::temp_directory_path() / ("bench_resident_face_" + std::to_string(::getpid()));
        std::filesystem::create_directories(folder / "Content/Models/Blorvin/Rig");
        std::filesystem::current_path(folder);
        // The stream is a temporary, so the file is written and closed at the end of this
        // statement, before a character is told to use it.
        std::ofstream(kProfile) << "<Profile>\n<Animation name=\"Stand\" startFrame=\"0\" endFrame=\"40\"/>\n"
                                   "<Animation name=\"Happy\" startFrame=\"30\" endFrame=\"40\"/>\n</Profile>\n";
        device = createDevice(video::EDT_NULL);
        if (!device)
            return false;
        runState().engineTimer = device->getTimer();
        runState().runtimeActive = true;
        scene::ISceneManager* smgr = device->getSceneManager();
        residenttest::cacheResidentRig(smgr, kMesh);
        io::IAttributes* a = device->getFileSystem()->createEmptyAttributes(device->getVideoDriver());
        // The first 20 are residents at z 0, the next 20 plain characters at z 20. With i = 23 the
        // character is plain, has id 31023 and stands at x = 3 * 8 = 24.
        for (int i = 0; i < 2 * kResidents; ++i) {
            const bool resident = i < kResidents;
            CharacterObject* character = resident ? new BlorvinObject(smgr->getRootSceneNode(), smgr, 30000 + i)
                                                  : new CharacterObject(smgr->getRootSceneNode(), smgr, 31000 + i);
            // One attribute set serves all the characters, so it is emptied before each of them is
            // described.
            a->clear();
            a->addString("Name", ("Face" + std::to_string(i)).c_str());
            a->addVector3d("Position",
                           core::vector3df(static_cast<f32>(i % kResidents) * 8.0f, 0.0f, resident ? 0.0f : 20.0f));
            a->addString("MeshFileName", kMesh);
            a->addString("ProfileName", kProfile);
            a->addFloat("AnimFPS", 30.0f);
            character->deserializeAttributes(a);
            // This gives up the creating reference; the scene graph keeps the character alive, and
            // the two lists hold bare pointers.
            character->drop();
            character->loadPendingMesh();
            character->playStateAnimation(nullptr, "Stand", true);
            if (resident) {
                auto* r = static_cast<BlorvinObject*>(character);
                r->setUseAnimationFrom("");
                r->setEmotionAnimName("Happy");
                BlorvinFaceTestAccess::emotionTween(*r).update(1.0f);
                // The accessors return references, so these assignments write straight into the
                // resident's own state.
                BlorvinFaceTestAccess::jawWeight(*r) = 1.0f;
                BlorvinFaceTestAccess::jawOpenness(*r) = 0.5f;
                residents.push_back(r);
            } else {
                plain.push_back(character);
            }
        }
        a->drop();
        return true;
    }

    void close()
    {
        // The pointers go first, because removing the nodes below ends the scene's hold on the
        // characters. The device is dropped only after that, as they belong to its scene.
        residents.clear();
        plain.clear();
        if (device) {
            device->getSceneManager()->getRootSceneNode()->removeAll();
            device->drop();
            device = nullptr;
        }
        runState().engineTimer = nullptr;
        runState().runtimeActive = false;
        // The working folder is restored before the temporary one is deleted, and the error code
        // keeps a failed deletion from throwing.
        std::filesystem::current_path(previousFolder);
        std::error_code ignored;
        std::filesystem::remove_all(folder, ignored);
    }
};

// Where resident i looks in the frame: a point circling its head.
core::vector3df lookPoint(const BlorvinObject* resident, int frame, int i)
{
    // At 0.05 radians a frame one turn takes about 126 frames, and adding i puts each resident at
    // a different phase. For frame 0 and resident 0 the offset is (6, 5, -8); x swings by 6 and y
    // by 1 while z stays fixed.
    const f32 angle = static_cast<f32>(frame) * 0.05f + static_cast<f32>(i);
    return resident->getAbsolutePosition() + core::vector3df(std::cos(angle) * 6.0f, 5.0f + std::sin(angle), -8.0f);
}

void BM_ResidentFace(benchmark::State& state)
{
    FaceWorld world;
    if (!world.open()) {
        world.close();
        state.SkipWithError("the null device did not start");
        return;
    }
    // A fixed seed makes the random draws repeat from run to run.
    seedRandom(5);
    StepClock clock;
    double faceSeconds = 0.0, plainSeconds = 0.0;
    std::size_t allocations = 0;
    for (auto _ : state) {
        for (int frame = 0; frame < kWarmUpFrames + kFrames; ++frame) {
            clock.step();
            // The look points are set before the clock and the allocation count are read, so their
            // cost is in neither figure.
            for (int i = 0; i < kResidents; ++i)
                world.residents[static_cast<size_t>(i)]->setForcedLookPosition(
                    lookPoint(world.residents[static_cast<size_t>(i)], frame, i));
            const std::size_t before = countedAllocations();
            const auto start = std::chrono::steady_clock::now();
            for (BlorvinObject* resident : world.residents)
                resident->animateSkeleton(true);
            const auto middle = std::chrono::steady_clock::now();
            // The count is taken before the plain characters run, so it holds the residents'
            // allocations alone.
            const std::size_t allocated = countedAllocations() - before;
            for (CharacterObject* character : world.plain)
                character->animateSkeleton(true);
            const auto end = std::chrono::steady_clock::now();
            // Warm-up frames do the full work for both groups but are kept out of the sums.
            if (frame < kWarmUpFrames)
                continue;
            faceSeconds += std::chrono::duration<double>(middle - start).count();
            plainSeconds += std::chrono::duration<double>(end - middle).count();
            allocations += allocated;
        }
    }
    // One iteration gives 600 * 20 = 12,000 character-frames for either group, so 0.12 s would
    // read as 10 microseconds each.
    const double frames = static_cast<double>(state.iterations()) * kFrames * kResidents;
    state.counters["resident_us_per_frame"] = faceSeconds / frames * 1e6;
    state.counters["plain_us_per_frame"] = plainSeconds / frames * 1e6;
    state.counters["resident_to_plain"] = plainSeconds > 0.0 ? faceSeconds / plainSeconds : 0.0;
    state.counters["resident_allocs_per_frame"] = static_cast<double>(allocations) / frames;
    // The residents whose eyes ran (a face that never ran would make the ratio meaningless).
    double faces = 0.0;
    // This has to read the residents before close() removes them.
    for (BlorvinObject* resident : world.residents)
        faces += BlorvinFaceTestAccess::glanceBase(*resident) != core::vector3df() ? 1.0 : 0.0;
    state.counters["residents_with_eyes"] = faces;
    if (faces < kResidents)
        state.SkipWithError("some residents never ran their face");
    world.close();
}
// The time the library prints spans the whole loop, warm-up and plain characters included; the
// counters carry the separate figures.
BENCHMARK(BM_ResidentFace)->Unit(benchmark::kMillisecond)->Iterations(1);

} // namespace
