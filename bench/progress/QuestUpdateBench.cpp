// One running tick of the quest update over a catalogue of 300 quests, 40 of them running,
// with 500 keys in the inventory: every running part looks its requirements up in the save.
#include "gameplay/QuestManager.h"
#include "levels/SaveManager.h"

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

constexpr int kQuests = 300;
constexpr int kRunning = 40;
constexpr int kInventoryKeys = 500;

std::string item(int n) { return "Content/Definitions/Tools/Item" + std::to_string(n) + ".xml"; }

void BM_QuestUpdate(benchmark::State& state)
{
    char pattern[] = "/tmp/bench_progress_XXXXXX";
    const char* made = mkdtemp(pattern);
    if (!made) {
        state.SkipWithError("no temporary folder");
        return;
    }
    const std::filesystem::path folder = made;
    {
        std::ofstream file(folder / "Quests.xml");
        file << "<Quests>\n";
        for (int q = 0; q < kQuests; ++q) {
            file << "<Quest name=\"Q" << q << "\" type=\"Side\" group=\"G" << q % 7 << "\">\n";
            // Held items over three keys, a scan pair, a save variable and a list of quests.
            file << "<QuestRequirement requires=\"" << item(q % kInventoryKeys) << "," << item((q * 7) % kInventoryKeys)
                 << "," << item((q * 13) % kInventoryKeys) << "\" count=\"1000\" />\n";
            file << "<QuestRequirement scan1=\"" << item(q + 1) << "\" scan2=\"" << item(q + 2) << "\" />\n";
            file << "<QuestRequirement saveAttribute=\"Var" << q << "\" count=\"1000\" />\n";
            file << "<QuestRequirement quests=\"Q" << (q + 1) % kQuests << ",Q" << (q + 2) % kQuests << "\" />\n";
            file << "<QuestRequirement count=\"3\" />\n</Quest>\n";
        }
        file << "</Quests>\n";
    }
    {
        SaveManager saves((folder / "saves").string());
        saves.init();
        for (int n = 0; n < kInventoryKeys; ++n)
            saves.setInventoryCount(item(n).c_str(), n % 5 + 1);
        QuestManager quests(&saves, nullptr);
        quests.load((folder / "Quests.xml").c_str());
        for (int q = 0; q < kRunning; ++q) {
            QuestChangeRequest request;
            request.state = QS_Active;
            request.questIndex = q * (kQuests / kRunning);
            request.changeSilently = true;
            quests.setQuestState(request);
        }
        for (auto _ : state)
            quests.update();
    }
    std::filesystem::remove_all(folder);
}
BENCHMARK(BM_QuestUpdate)->Unit(benchmark::kMicrosecond);

} // namespace
