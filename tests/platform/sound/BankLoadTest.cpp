/*
 * Loads sound banks from files and from memory and checks what the studio system then answers:
 * events, buses and VCAs found by path, and a result code plus a log line when a bank is refused.
 * Most banks are XML text put together here with oneEvent and the kit's helpers, so a test can
 * break one detail at a time. Tests that listen start an instance and call render to get the mixed
 * output. The demo bank is opened by a relative path, so its tests need a working directory that
 * holds Content.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <fstream>
#include <functional>
#include <sstream>
#include <thread>

#include "CountingNew.h"
#include "SoundTestKit.h"
#include "common/TempDir.h"
#include "platform/sound/Bank.h"
#include "platform/sound/Bus.h"
#include "platform/sound/EventDescription.h"
#include "platform/sound/EventInstance.h"
#include "platform/sound/VCA.h"

using namespace soundtest;
using snd::Result;

namespace {

const char* kDemoBank = "Content/Sound/Demo.bank";

// A file that cannot be opened gives an empty string rather than an error, so callers have to
// check for that. Binary mode keeps the bytes exactly as stored.
std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Returns a sample and the event:/A that plays it, without the bank element around them. The attrs
// text goes straight into the Event tag, so a bad attribute can be slipped in, as with
// volume="loud".
std::string oneEvent(const std::string& attrs = "")
{
    return sampleXml("s", constant(0.5f, 4800)) + "<Event path=\"event:/A\" " + attrs
           + "><Sound sample=\"s\"/></Event>\n";
}

// A Sun/NeXT audio file: one libsndfile reads, but banks do not carry.
std::string auFile()
{
    auto be32 = [](uint32_t v) {
        return std::string{static_cast<char>(v >> 24), static_cast<char>(v >> 16), static_cast<char>(v >> 8),
                           static_cast<char>(v)};
    };
    std::string pcm(960, '\x10');
    // The header is six big-endian words of four bytes, so the audio starts at offset 24: the
    // magic, that offset, the data size of 960, encoding 3 for 16-bit linear PCM, 8000 Hz and one
    // channel. It is well formed, so the loader has to refuse the format itself, not damage.
    return ".snd" + be32(24) + be32(static_cast<uint32_t>(pcm.size())) + be32(3) + be32(8000) + be32(1) + pcm;
}

std::string curves(int count)
{
    std::string text;
    for (int i = 0; i < count; ++i)
        text += "<Curve target=\"volume\" points=\"0 1\"/>";
    return sampleXml("s", constant(0.5f, 48)) + "<Event path=\"event:/A\"><Sound sample=\"s\"/><Parameter name=\"P\">"
           + text + "</Parameter></Event>";
}

// Gives levels + 1 buses below the root. With 300 levels the path is 5 + 600 + 3 = 608 bytes,
// under the 1024 byte limit, so the limit of 256 buses is what refuses it. With 200000 levels it
// is 400008 bytes, and the length is reported although the depth is over its limit too.
std::string deepBusPath(int levels)
{
    std::string path = "bus:/";
    for (int i = 0; i < levels; ++i)
        path += "a/";
    return path + "end";
}

} // namespace

TEST(SoundBank, DemoBankLoadsFromFileWithItsEventsBusesAndVcas)
{
    ManualSystem sys;
    snd::Bank bank;
    ASSERT_EQ(sys.studio.loadBankFile(kDemoBank, 0, &bank), Result::Ok);
    ASSERT_TRUE(bank.isValid());

    int count = 0;
    ASSERT_EQ(bank.getEventCount(&count), Result::Ok);
    EXPECT_EQ(count, 69);
    std::vector<snd::EventDescription> list(8192);
    ASSERT_EQ(bank.getEventList(list.data(), 8192, &count), Result::Ok);
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        char path[256];
        ASSERT_EQ(list[static_cast<size_t>(i)].getPath(path, 256, nullptr), Result::Ok);
        paths.emplace_back(path);
    }
    for (const char* path : {"event:/Foley/Footstep", "event:/Foley/Player/Falling", "event:/Foley/Player/FallThud",
                             "event:/Foley/Player/JumpLand", "event:/UI/LureCycle", "event:/UI/PackDiscard",
                             "event:/GameAudio/Sfx/Tools/SnapTrap/Break", "event:/GameAudio/Sfx/Tools/BoxTrap/BugInside",
                             "event:/GameAudio/Sfx/Residents/PartChanged", "event:/GameAudio/Sfx/Residents/FullTransform",
                             "event:/GameAudio/Sfx/Logic/BellRing", "event:/GameAudio/Sfx/Logic/HornBlow",
                             "event:/UI/FeedingOpen", "event:/UI/FeedingClose", "event:/GameAudio/Sfx/Residents/Wembick/Eating",
                             "event:/GameAudio/Sfx/Residents/Wembick/ThrowUp", "event:/UI/Scope/ZoomIn",
                             "event:/GameAudio/Sfx/Tools/ZorbsScope/PullAwayFromLock",
                             "event:/GameAudio/Sfx/Tools/ZorbsScope/PopOutOfLockOn"})
        EXPECT_NE(std::find(paths.begin(), paths.end(), path), paths.end()) << path;
    EXPECT_NE(
        std::find(paths.begin(), paths.end(), "event:/GameAudio/Sfx/Tools/Sauce/EnvironmentEffects/FlavorRemoved"),
        paths.end());
    EXPECT_NE(std::find(paths.begin(), paths.end(), "snapshot:/Paused"), paths.end());

    for (const char* vca : {"vca:/Master", "vca:/sounds", "vca:/music", "vca:/voiceovers", "vca:/Vibrations"}) {
        snd::VCA v;
        EXPECT_EQ(sys.studio.getVCA(vca, &v), Result::Ok) << vca;
    }
    int busCount = 0;
    ASSERT_EQ(bank.getBusCount(&busCount), Result::Ok);
    std::vector<snd::Bus> buses(static_cast<size_t>(busCount));
    ASSERT_EQ(bank.getBusList(buses.data(), busCount, &busCount), Result::Ok);
    std::vector<std::string> busPaths;
    for (const snd::Bus& b : buses) {
        char path[256];
        ASSERT_EQ(b.getPath(path, 256, nullptr), Result::Ok);
        busPaths.emplace_back(path);
    }
    for (const char* p : {"bus:/PortController", "bus:/PortVibrations", "bus:/PortVibrations/HDOnly",
                          "bus:/sounds/SoundsMinusUI/Foley"})
        EXPECT_NE(std::find(busPaths.begin(), busPaths.end(), p), busPaths.end()) << p;

    snd::EventDescription step;
    ASSERT_EQ(sys.studio.getEvent("event:/Foley/Footstep", &step), Result::Ok);
    snd::UserProperty prop;
    int props = 0;
    ASSERT_EQ(step.getUserPropertyCount(&props), Result::Ok);
    ASSERT_EQ(props, 1);
    ASSERT_EQ(step.getUserPropertyByIndex(0, &prop), Result::Ok);
    EXPECT_STREQ(prop.name, "MultiInstrument");
    bool oneshot = false, is3d = false;
    step.isOneshot(&oneshot);
    step.is3D(&is3d);
    EXPECT_TRUE(oneshot);
    EXPECT_TRUE(is3d);
    float maxDistance = 0.f;
    step.getMaximumDistance(&maxDistance);
    EXPECT_FLOAT_EQ(maxDistance, 25.f);

    snd::EventDescription wind;
    ASSERT_EQ(sys.studio.getEvent("event:/Ambience/Wind", &wind), Result::Ok);
    // oneshot still holds true from the footstep, so the check below also fails if this call
    // leaves it unwritten.
    wind.isOneshot(&oneshot);
    EXPECT_FALSE(oneshot);
    int length = 0;
    wind.getLength(&length);
    EXPECT_EQ(length, 2000);

    // Every demo event plays and makes sound.
    for (const std::string& path : paths) {
        // rfind from position 0 can only match at the start, which makes this a prefix test.
        // Snapshots are in the same list and are skipped here.
        if (path.rfind("event:/", 0) != 0)
            continue;
        snd::EventDescription d;
        ASSERT_EQ(sys.studio.getEvent(path.c_str(), &d), Result::Ok);
        snd::EventInstance inst;
        ASSERT_EQ(d.createInstance(&inst), Result::Ok);
        inst.start();
        auto out = sys.render(0.05);
        // The peaks are added so that an event heard in one channel alone still passes.
        EXPECT_GT(peak(out, 0) + peak(out, 1), 0.001f) << path;
        // Stopping at once keeps this event's tail out of the next event's measurement.
        inst.stop(snd::StopMode::Immediate);
        inst.release();
    }
}

TEST(SoundBank, LoadsFromMemoryAndRefusesTheSameBankTwice)
{
    ManualSystem sys;
    std::string bytes = readFile(kDemoBank);
    ASSERT_FALSE(bytes.empty());
    snd::Bank bank;
    ASSERT_EQ(sys.studio.loadBankMemory(bytes.data(), bytes.size(), snd::LoadMemoryMode::Copy, 0, &bank), Result::Ok);
    // The new contents have the same length, so they go into the same storage; a loader that had
    // kept the pointer would now read the x's.
    bytes.assign(bytes.size(), 'x'); // the copy must not depend on the caller's buffer
    snd::EventDescription d;
    EXPECT_EQ(sys.studio.getEvent("event:/UI/Click", &d), Result::Ok);

    LogCapture log;
    snd::Bank again;
    // The first copy came from memory and this one from a file, so the match cannot rest on the
    // path it was loaded from.
    EXPECT_EQ(sys.studio.loadBankFile(kDemoBank, 0, &again), Result::ErrBankAlreadyLoaded);
    EXPECT_FALSE(again);
    EXPECT_TRUE(log.contains("already loaded"));
    int banks = 0;
    sys.studio.getBankCount(&banks);
    EXPECT_EQ(banks, 1);
}

// A sound played again looks its event up again: a path asked for before allocates nothing.
TEST(SoundBank, ALookupByAKnownPathAllocatesNothing)
{
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    ManualSystem sys;
    ASSERT_EQ(sys.studio.loadBankFile(kDemoBank, 0, nullptr), Result::Ok);
    snd::EventDescription d;
    ASSERT_EQ(sys.studio.getEvent("event:/Foley/Footstep", &d), Result::Ok);
    // Paths longer than a short string's own room.
    const std::size_t before = countedAllocations();
    // The path is in another letter case, so ignoring case has to work without a lowered copy on
    // the heap, and the failing lookup after it must not allocate for an error text either.
    EXPECT_EQ(sys.studio.getEvent("EVENT:/AMBIENCE/WIND", &d), Result::Ok);
    EXPECT_EQ(sys.studio.getEvent("event:/No/Such/Sound", &d), Result::ErrEventNotFound);
    EXPECT_EQ(countedAllocations() - before, 0u);
}

TEST(SoundBank, LookupsIgnoreCaseAndUnknownPathsFail)
{
    ManualSystem sys;
    ASSERT_EQ(sys.studio.loadBankFile(kDemoBank, 0, nullptr), Result::Ok);
    snd::EventDescription d;
    EXPECT_EQ(sys.studio.getEvent("EVENT:/ui/click", &d), Result::Ok);
    EXPECT_EQ(sys.studio.getEvent("event:/No/Such", &d), Result::ErrEventNotFound);
    EXPECT_EQ(snd::toInt(Result::ErrEventNotFound), 74);
    // d was valid after the first lookup, so a failed lookup has to clear the handle, not leave
    // the old event in it.
    EXPECT_FALSE(d);
    EXPECT_STRNE(snd::errorString(74), snd::errorString(0));
    EXPECT_STRNE(snd::errorString(12345), "");
    snd::Bus bus;
    EXPECT_EQ(sys.studio.getBus("bus:/", &bus), Result::Ok);
    EXPECT_EQ(sys.studio.getBus("bus:/nowhere", &bus), Result::ErrBusNotFound);
    snd::VCA vca;
    EXPECT_EQ(sys.studio.getVCA("vca:/nowhere", &vca), Result::ErrVcaNotFound);
}

TEST(SoundBank, CorruptBanksFailWithAResultAndALogLine)
{
    std::string goodWav = makeWav(constant(0.5f, 480), 1, 48000);
    // Thirty bytes end inside the 44 bytes that a plain PCM WAV header takes, so the cut falls
    // before the audio data.
    std::string truncatedWav = goodWav.substr(0, 30);
    struct Case
    {
        const char* name;
        std::string bytes;
        const char* logged;
    };
    // Each row gives a faulty bank and words its log line must contain. The binary case passes its
    // length because of the zero byte inside it. The duplicate differs only in case, event:/A
    // against event:/a, as paths ignore case. The damaged Ogg keeps its OggS mark, so it gets past
    // the format check that the Sun/NeXT file fails and is refused for its headers instead.
    const Case cases[] = {
        {"empty", "", "empty bank"},
        {"binary", std::string("\x01\x02\x00\x7f\xff garbage", 14), "not XML text"},
        {"wrong root", "<Other version=\"1\" name=\"x\"/>", "root element"},
        {"wrong version", "<SoundBank version=\"9\" name=\"x\"/>", "version"},
        {"no name", "<SoundBank version=\"1\"/>", "no name"},
        {"truncated xml", bankXml("T", oneEvent()).substr(0, bankXml("T", oneEvent()).size() / 2),
         "document ends inside"},
        {"bad base64", bankXml("T", "<Sample id=\"s\">@@@@</Sample>"), "base64"},
        {"sound is not audio",
         bankXml("T", "<Sample id=\"s\">" + base64("this is not a sound file at all") + "</Sample>"), "Sample \"s\""},
        {"truncated sound", bankXml("T", "<Sample id=\"s\">" + base64(truncatedWav) + "</Sample>"), "Sample \"s\""},
        {"unknown sample", bankXml("T", "<Event path=\"event:/A\"><Sound sample=\"zz\"/></Event>"), "unknown sample"},
        {"event without sound", bankXml("T", "<Event path=\"event:/A\"></Event>"), "no Sound"},
        {"bad prefix",
         bankXml("T", sampleXml("s", constant(0.5f, 48)) + "<Event path=\"A\"><Sound sample=\"s\"/></Event>"),
         "event:/"},
        {"bad distances", bankXml("T", oneEvent("3d=\"1\" minDistance=\"5\" maxDistance=\"2\"")), "distances"},
        {"bad number", bankXml("T", oneEvent("volume=\"loud\"")), "volume"},
        {"duplicate event", bankXml("T", oneEvent() + "<Event path=\"event:/a\"><Sound sample=\"s\"/></Event>"),
         "twice"},
        {"bad curve",
         bankXml("T", sampleXml("s", constant(0.5f, 48))
                          + "<Event path=\"event:/A\"><Sound sample=\"s\"/><Parameter name=\"P\">"
                            "<Curve target=\"volume\" points=\"0 1, x\"/></Parameter></Event>"),
         "curve"},
        {"bad bus", bankXml("T", "<Bus path=\"sounds\"/>"), "bus:/"},
        {"sound in a format banks do not carry", bankXml("T", "<Sample id=\"s\">" + base64(auFile()) + "</Sample>"),
         "not a WAV, FLAC or Ogg Vorbis stream"},
        {"damaged ogg vorbis headers",
         bankXml("T", "<Sample id=\"s\">" + base64("OggS" + std::string(200, '\x01')) + "</Sample>"),
         "headers are damaged"},
        {"too many curves", bankXml("T", curves(17)), "more than 16 curves"},
        {"bus path deeper than the bus limit", bankXml("T", "<Bus path=\"" + deepBusPath(300) + "\"/>"),
         "more than 256 buses"},
        {"bus path too long", bankXml("T", oneEvent("bus=\"" + deepBusPath(200000) + "\"")), "longer than 1024 bytes"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ManualSystem sys;
        LogCapture log;
        snd::Bank bank;
        Result r = sys.studio.loadBankMemory(c.bytes.data(), c.bytes.size(), snd::LoadMemoryMode::Copy, 0, &bank);
        // Any failing result will do here; the log text tells one cause from another.
        EXPECT_NE(r, Result::Ok);
        EXPECT_FALSE(bank);
        ASSERT_FALSE(log.lines().empty());
        EXPECT_TRUE(log.contains("ERROR: sound bank")) << log.lines().front();
        EXPECT_TRUE(log.contains(c.logged)) << log.lines().front();
        int banks = -1;
        sys.studio.getBankCount(&banks);
        EXPECT_EQ(banks, 0);
        // Nothing of a failed bank is registered.
        snd::EventDescription d;
        // In the duplicate case the first event:/A is good and only the second entry fails, so
        // what was read before the fault has to be dropped as well.
        EXPECT_EQ(sys.studio.getEvent("event:/A", &d), Result::ErrEventNotFound);
    }
}

TEST(SoundBank, MissingFilesAndFoldersFailWithNotFound)
{
    ManualSystem sys;
    LogCapture log;
    EXPECT_EQ(sys.studio.loadBankFile("Content/Sound/NoSuch.bank", 0, nullptr), Result::ErrFileNotFound);
    EXPECT_TRUE(log.contains("NoSuch.bank"));
    // A folder can be opened as a stream on some platforms, so a successful open alone does not
    // prove there is a file to read.
    EXPECT_EQ(sys.studio.loadBankFile("Content/Sound", 0, nullptr), Result::ErrFileNotFound);
    EXPECT_EQ(sys.studio.loadBankFile(nullptr, 0, nullptr), Result::ErrInvalidParam);
}

TEST(SoundBank, AcceptsWavStereoAndUnknownElementsAndCountsMemory)
{
    ManualSystem sys;
    int before = 0, maxBefore = 0;
    snd::memoryGetStats(&before, &maxBefore, true);
    std::vector<float> stereo;
    // Samples are interleaved, left then right. The opposite signs matter: a mix down to mono
    // would give 0 on both sides.
    for (int i = 0; i < 4800; ++i) {
        stereo.push_back(0.25f);
        stereo.push_back(-0.25f);
    }
    // A processing instruction right after the declaration is skipped like any other.
    std::string bank = "<?xml version=\"1.0\"?><?tool keep?>"
                       + bankXml("S", "<FutureThing a=\"b\"/>" + sampleXml("st", stereo, 2, 44100)
                                          + "<Event path=\"event:/Stereo\"><Sound sample=\"st\"/></Event>");
    ASSERT_EQ(sys.load(bank), Result::Ok);
    int now = 0, maxNow = 0;
    snd::memoryGetStats(&now, &maxNow, true);
    EXPECT_GT(now, before);
    EXPECT_GE(maxNow, now);

    snd::EventDescription d;
    ASSERT_EQ(sys.studio.getEvent("event:/Stereo", &d), Result::Ok);
    int length = 0;
    d.getLength(&length);
    // 4800 / 44100 is 108.84 ms, so the length is rounded to the nearest; cutting off the fraction
    // would give 108.
    EXPECT_EQ(length, 109); // 4800 frames at 44.1 kHz
    snd::EventInstance inst;
    d.createInstance(&inst);
    inst.start();
    auto out = sys.render(0.05);
    // A 2D stereo sound keeps its channels apart.
    EXPECT_NEAR(out[2000], 0.25f, 1e-4f);
    EXPECT_NEAR(out[2001], -0.25f, 1e-4f);
}

TEST(SoundBank, LoadsOnAWorkerThreadWhileTheMainThreadPlays)
{
    ManualSystem sys;
    ASSERT_EQ(sys.load(bankXml("Early", oneEvent("bus=\"bus:/sounds\""))), Result::Ok);
    snd::EventDescription early;
    ASSERT_EQ(sys.studio.getEvent("event:/A", &early), Result::Ok);

    std::atomic<bool> done{false};
    Result loaded = Result::ErrNotInitialized;
    // loaded is a plain variable: the worker writes it before setting done, and the main thread
    // reads it only after join.
    std::thread worker([&] {
        loaded = sys.studio.loadBankFile(kDemoBank, 0, nullptr);
        done = true;
    });
    int rounds = 0;
    // At least three rounds run even if the worker finishes first, so playing is tried in either
    // case.
    while (!done.load() || rounds < 3) {
        snd::EventInstance inst;
        ASSERT_EQ(early.createInstance(&inst), Result::Ok);
        inst.start();
        inst.release();
        sys.render(0.01);
        snd::EventDescription probe;
        // The result is ignored, as the event may or may not be there yet; the lookup only has to
        // be able to run beside the load.
        sys.studio.getEvent("event:/UI/Click", &probe);
        ++rounds;
    }
    worker.join();
    ASSERT_EQ(loaded, Result::Ok);
    snd::EventDescription click;
    EXPECT_EQ(sys.studio.getEvent("event:/UI/Click", &click), Result::Ok);
    // The demo bank met the bus the first bank made and used it.
    snd::Bus sounds;
    EXPECT_EQ(sys.studio.getBus("bus:/sounds", &sounds), Result::Ok);
}

TEST(SoundBank, EveryKindAnswersItsPathTheSameWay)
{
    ManualSystem sys;
    // No Bus element declares bus:/b; naming it in Assign is enough to make it.
    const std::string text = bankXml("P", "<VCA path=\"vca:/v\"><Assign bus=\"bus:/b\"/></VCA>" + oneEvent());
    snd::Bank bank;
    ASSERT_EQ(sys.studio.loadBankMemory(text.data(), text.size(), snd::LoadMemoryMode::Copy, 0, &bank), Result::Ok);
    snd::EventDescription event;
    snd::Bus bus;
    snd::VCA vca;
    ASSERT_EQ(sys.studio.getEvent("event:/A", &event), Result::Ok);
    ASSERT_EQ(sys.studio.getBus("bus:/b", &bus), Result::Ok);
    ASSERT_EQ(sys.studio.getVCA("vca:/v", &vca), Result::Ok);
    struct Case
    {
        const char* kind;
        std::function<Result(char*, int, int*)> getPath;
        std::string path;
    };
    const Case cases[] = {
        {"bank", [&](char* p, int n, int* r) { return bank.getPath(p, n, r); }, "(memory)"},
        {"event", [&](char* p, int n, int* r) { return event.getPath(p, n, r); }, "event:/A"},
        {"bus", [&](char* p, int n, int* r) { return bus.getPath(p, n, r); }, "bus:/b"},
        {"vca", [&](char* p, int n, int* r) { return vca.getPath(p, n, r); }, "vca:/v"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.kind);
        const int needed = static_cast<int>(c.path.size()) + 1;
        int retrieved = 0;
        // A null buffer of size 0 asks for the size only.
        EXPECT_EQ(c.getPath(nullptr, 0, &retrieved), Result::Ok);
        EXPECT_EQ(retrieved, needed);
        EXPECT_EQ(c.getPath(nullptr, 8, &retrieved), Result::ErrInvalidParam);
        char small[5];
        EXPECT_EQ(c.getPath(small, 5, &retrieved), Result::ErrTruncated);
        // Five bytes hold four characters and the closing zero, so a cut path is still a valid
        // string: event:/A comes back as "even".
        EXPECT_EQ(std::string(small), c.path.substr(0, 4));
        char exact[64];
        // exact has more room, but only needed is passed, so a check that is off by one would
        // report truncation here. The null last argument shows that the size need not be asked
        // for.
        EXPECT_EQ(c.getPath(exact, needed, nullptr), Result::Ok);
        EXPECT_EQ(std::string(exact), c.path);
    }
}

TEST(SoundBank, DamagedCopiesOfABankNeverCrashTheLoader)
{
    // The undamaged text has a bus, a VCA, a sample, a 3D event and a snapshot, so damage can land
    // in the reading of each.
    const std::string good = bankXml(
        "Fuzz", "<Bus path=\"bus:/a/b\"/><VCA path=\"vca:/v\"><Assign bus=\"bus:/a\"/></VCA>" + oneEvent("3d=\"1\"")
                    + "<Snapshot path=\"snapshot:/S\"><BusEffect bus=\"bus:/a\" volume=\"0.5\"/></Snapshot>");
    ManualSystem sys;
    LogCapture log; // keeps the expected error lines out of the test output
    uint32_t seed = 1234567u;
    auto next = [&] {
        // The arithmetic wraps at 32 bits, and the fixed seed gives the same damage in every run,
        // so a failing round can be repeated. The shift drops the low bits, which repeat soonest
        // in a generator of this kind.
        seed = seed * 1664525u + 1013904223u;
        return seed >> 8;
    };
    int loaded = 0;
    for (int round = 0; round < 400; ++round) {
        std::string bytes = good;
        if (round % 4 == 0) {
            // The remainder is below the full size, so the copy always loses at least one byte and
            // may end up empty.
            bytes.resize(next() % bytes.size());
        } else {
            for (int k = 0; k < 1 + round % 5; ++k)
                bytes[next() % bytes.size()] = static_cast<char>(next() & 0xFF);
        }
        // Each damaged copy is its own bank name candidate; a copy that still parses loads once.
        Result r = sys.studio.loadBankMemory(bytes.data(), bytes.size(), snd::LoadMemoryMode::Copy, 0, nullptr);
        if (r == Result::Ok)
            ++loaded;
    }
    int banks = 0;
    sys.studio.getBankCount(&banks);
    // A refused copy that left a bank behind would push the count above loaded.
    EXPECT_EQ(banks, loaded);
    sys.render(0.02);
}
