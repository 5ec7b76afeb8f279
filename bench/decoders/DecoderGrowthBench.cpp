// How the cost of a decoder of outside text grows with its input: each case decodes an input
// and one ten times larger in the same run and reports the time ratio ("growth_ratio"). A
// decoder that is linear reports about 10; one that costs the square of its size reports
// about 100. Cases: a "stringwarray" attribute of many values, a quest save string and a
// requirement list made of one long piece, a voice-over amplitude value of one long piece, and a
// caption of many localisation keys.
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/jobs/WorkerPool.h"
#include "gameplay/Quest.h"
#include "gameplay/QuestManager.h"
#include "gui/text/TextMarkup.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <malloc.h>
#include <memory>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

// The large inputs and what decodes them take megabytes. Freed, such blocks go back to the
// system, and the next call faults every page in again: on a loaded machine that, not the
// decoder, is most of the time. Blocks are kept in the process instead, as a running game
// that reads many files keeps its heap.
const bool kHeapKept = [] {
    mallopt(M_MMAP_THRESHOLD, 256 << 20);
    mallopt(M_TRIM_THRESHOLD, 512 << 20);
    return true;
}();

// Seconds of one call, the best of a few (the least disturbed by the shared machine).
double bestSeconds(const std::function<void()>& decode)
{
    double best = 1e30;
    for (int round = 0; round < 5; ++round) {
        const Clock::time_point start = Clock::now();
        decode();
        const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
        best = seconds < best ? seconds : best;
    }
    return best;
}

// Times the decoder on the input of each size and reports both times and their ratio.
void measureGrowth(benchmark::State& state, std::size_t small,
                   const std::function<std::function<void()>(std::size_t)>& make)
{
    const std::function<void()> smallDecode = make(small);
    const std::function<void()> largeDecode = make(small * 10);
    double smallSeconds = 0, largeSeconds = 0;
    for (auto _ : state) {
        const double a = bestSeconds(smallDecode);
        const double b = bestSeconds(largeDecode);
        smallSeconds += a;
        largeSeconds += b;
        state.SetIterationTime(a + b);
    }
    const double rounds = state.iterations() ? static_cast<double>(state.iterations()) : 1.0;
    state.counters["small_ms"] = smallSeconds * 1000.0 / rounds;
    state.counters["large_ms"] = largeSeconds * 1000.0 / rounds;
    state.counters["growth_ratio"] = smallSeconds > 0 ? largeSeconds / smallSeconds : 0;
}

std::filesystem::path scratchFolder()
{
    static const std::filesystem::path folder = [] {
        char pattern[] = "/tmp/bench_decoders_XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::filesystem::path(made ? made : "/tmp");
    }();
    return folder;
}

// An attribute file of one "stringwarray" of the given number of values.
void BM_StringArrayGrowth(benchmark::State& state)
{
    measureGrowth(state, 3000, [](std::size_t values) -> std::function<void()> {
        const std::string path = (scratchFolder() / ("array" + std::to_string(values) + ".xml")).string();
        {
            std::ofstream file(path);
            file << "<attributes>\n<stringwarray name=\"Names\" count=\"" << values << "\"";
            for (std::size_t n = 0; n < values; ++n)
                file << " value" << n << "=\"v" << n << "\"";
            file << "/>\n</attributes>\n";
        }
        return [path, values] {
            AttributeSet* set = loadAttributeFile(path);
            if (!set || set->getAttributeAsArray("Names").size() != values)
                std::abort();
            set->drop();
        };
    });
}

// A quest's save string and a "requires" value, each one piece of the given length.
void BM_QuestTextGrowth(benchmark::State& state)
{
    measureGrowth(state, 20000, [](std::size_t length) -> std::function<void()> {
        const std::string saved = "Active;7;" + std::string(length, '3') + ";";
        const std::string required = "Content/Definitions/" + std::string(length, 'a') + ".xml, Other";
        return [saved, required] {
            QuestManager quests(nullptr, nullptr);
            Quest quest;
            quest.parts.resize(1);
            quests.applySaveString(quest, saved.c_str());
            if (splitNonEmpty(removeBlanks(required.c_str()), ',').size() != 2)
                std::abort();
        };
    });
}

// A voice-over amplitude table of one track whose value is one long piece and a few samples.
// The table is kept between calls, so that what is timed is the reading, not the allocator
// handing out and taking back the pages of a fresh table.
void BM_VoiceoverAmplitudeGrowth(benchmark::State& state)
{
    measureGrowth(state, 40000, [](std::size_t length) -> std::function<void()> {
        std::shared_ptr<AttributeSet> set(new AttributeSet(), [](AttributeSet* made) { made->drop(); });
        set->addString("event:/Voice/Line", ("0." + std::string(length, '5') + ", 0.25, 1").c_str());
        auto table = std::make_shared<VoiceoverAmplitudeTable>();
        return [set, table] {
            readVoiceoverAmplitudes(*set, *table);
            if (table->begin()->second.size() != 3)
                std::abort();
        };
    });
}

// A caption of the given number of "$" keys, a few distinct ones repeated, with their texts.
void BM_TextKeysGrowth(benchmark::State& state)
{
    measureGrowth(state, 32000, [](std::size_t keys) -> std::function<void()> {
        auto caption = std::make_shared<std::wstring>();
        for (std::size_t n = 0; n < keys; ++n)
            *caption += L"$Key" + std::to_wstring(n % 8) + (n % 2 ? L" " : L"");
        return [caption] {
            std::wstring text = *caption;
            substituteTextKeys(text, [](const std::wstring& key) { return L"<" + key.substr(1) + L">"; });
            if (text.find(L'$') != std::wstring::npos)
                std::abort();
        };
    });
}

} // namespace

BENCHMARK(BM_StringArrayGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_QuestTextGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_VoiceoverAmplitudeGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
BENCHMARK(BM_TextKeysGrowth)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
