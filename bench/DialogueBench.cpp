// Loading the subtitle table as a level start does: 40 subtitle files of 6,000 lines in all,
// each with a translation in the current language (Russian), read through the file list and
// merged. Baseline in the same run: reading the same 80 files' bytes and nothing more, so the
// ratio is what parsing, the lines' records and the merge cost on top of the disk. Reports the
// time per load of both and their ratio.
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageManager.h"
#include "core/util/FileUtils.h"
#include "sound/SubtitleTable.h"

#include <IrrlichtDevice.h>
#include <irrlicht.h>

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace {

// Writes a throwaway game folder, makes it the working directory and times two passes over it per
// round: a load through the shared subtitle table, then a plain read of the same files. The
// fixture owns the settings, language manager, device and definition cache, and lends them to the
// game through global accessors that have to be set before the first load. After the rounds the
// table's contents are checked, so a load that lost lines or skipped the translation ends in an
// error instead of a plausible time.
constexpr int kFiles = 40;
constexpr int kLinesPerFile = 150; // 6,000 lines

double secondsSince(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// Handed to the settings as their creator of temporary devices. It works on a copy, so the
// caller's driver and window choices stand and just the logging is silenced.
irr::IrrlichtDevice* quietDevice(const irr::SIrrlichtCreationParameters& params)
{
    irr::SIrrlichtCreationParameters quiet = params;
    quiet.LoggingLevel = irr::ELL_NONE;
    return irr::createDeviceEx(quiet);
}

// The path is relative, so it resolves once the working directory is the fixture's root. "English"
// occurs in it once, which lets callers swap that word to get the translation's path.
std::string fileName(int file) { return "Content/Language/English/Subtitles/Speaker" + std::to_string(file) + ".xml"; }

// One subtitle file; the translation carries texts and options only.
void writeFile(const std::filesystem::path& root, int file, bool translated)
{
    std::string path = fileName(file);
    // Both words have seven letters; file 3 goes to
    // Content/Language/Russian/Subtitles/Speaker3.xml.
    if (translated)
        path.replace(path.find("English"), 7, "Russian");
    std::filesystem::create_directories((root / path).parent_path());
    std::ofstream out(root / path, std::ios::binary);
    out << "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<Subtitles>\n<SubtitleCollection type=\"Character\">\n";
    for (int line = 1; line <= kLinesPerFile; ++line) {
        const bool choice = line % 5 == 0;
        out << "  <Subtitle id=\"" << line << "\" text=\"" << (translated ? "Строка " : "Line ") << line
            << " of speaker " << file << ", a sentence of ordinary length for a spoken line.\"";
        if (choice)
            out << " option0=\"" << (translated ? "Да" : "Yes") << "\" option1=\"" << (translated ? "Нет" : "No")
                << "\" option2=\"" << (translated ? "Может быть" : "Maybe") << "\"";
        if (!translated) {
            out << " character=\"Speaker" << file << "\" duration=\"2.5\" eventName=\"Voice/Speaker" << file << "/"
                << line << "\" nextDialogueID=\"" << line + 1 << (choice ? ", Quest" : "")
                << "\" setEmotion=\"Glad;Speaker" << file << ",1.5,Calm,2\" setTrigger=\"2.0,Door@Yard\""
                << " faceSpeaker=\"Pim, Tam\" hideIfRead=\"" << line << "\"";
        }
        out << " />\n";
    }
    out << "</SubtitleCollection>\n</Subtitles>\n";
}

class Fixture
{
public:
    Fixture()
    {
        // mkdtemp writes the chosen name over the six X characters, so this must be a writable
        // array. If it fails, m_root stays empty and m_ready false, and the destructor leaves the
        // disk and working directory alone.
        char pattern[] = "/tmp/bench_dialogue_XXXXXX";
        const char* made = mkdtemp(pattern);
        if (!made)
            return;
        m_root = made;
        m_saved = std::filesystem::current_path();
        std::filesystem::create_directories(m_root / "Content/Language/English");
        {
            // The block closes the stream, so the file is complete on disk before the language
            // manager opens it.
            std::ofstream languages(m_root / "Content/Language/Languages.xml");
            languages
                << "<Languages>\n<Language folderName=\"English\" displayName=\"English\" locale=\"English\"/>\n"
                   "<Language folderName=\"Russian\" displayName=\"Russian\" locale=\"Russian\"/>\n</Languages>\n";
        }
        for (int file = 0; file < kFiles; ++file) {
            writeFile(m_root, file, false);
            writeFile(m_root, file, true);
            m_paths.push_back(fileName(file));
            // The replacement runs on a temporary copy, so the English path just added stays as it
            // is. The list ends up with 80 paths, English and Russian in turn.
            m_paths.push_back(std::string(m_paths.back()).replace(m_paths.back().find("English"), 7, "Russian"));
        }
        {
            std::ofstream list(m_root / kSubtitleFileList);
            list << "<Definition>\n";
            // Just the 40 English paths are listed; the Russian ones have to be found through the
            // current language.
            for (int file = 0; file < kFiles; ++file)
                list << "<Attribute type=\"string\" name=\"File" << file << "\" value=\"" << fileName(file)
                     << "\" />\n";
            list << "</Definition>\n";
        }
        std::filesystem::current_path(m_root);

        // Set before the settings are built, so that they live under the temporary root and are
        // deleted with it.
        setSettingsFolderOverride((m_root / "Settings").string());
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        m_settings->setTemporaryDeviceCreator(quietDevice);
        m_settings->load(false);
        Settings::setInstance(m_settings.get());

        irr::SIrrlichtCreationParameters params;
        params.DriverType = irr::video::EDT_NULL;
        params.LoggingLevel = irr::ELL_NONE;
        m_device = irr::createDeviceEx(params);
        setGameDevice(m_device);
        m_languages = std::make_unique<LanguageManager>("Content/Language/Languages.xml");
        LanguageManager::setInstance(m_languages.get());
        // After the manager: its first start picks the language by the system's.
        m_settings->setString("Game_Language", L"Russian");
        subtitleServices() = SubtitleServices();
        subtitleServices().definitions = &m_definitions;
        // Set last, so ready() answers true only when the whole setup has run.
        m_ready = true;
    }
    // Global pointers are cleared before the objects they point to are destroyed, and the table is
    // emptied while its services are still set. This also runs after a setup that stopped early,
    // hence the checks on the device and the root.
    ~Fixture()
    {
        subtitleTable().clear();
        subtitleServices() = SubtitleServices();
        LanguageManager::setInstance(nullptr);
        m_languages.reset();
        Settings::setInstance(nullptr);
        m_settings.reset();
        setSettingsFolderOverride("");
        if (m_device) {
            setGameDevice(nullptr);
            m_device->drop();
        }
        if (!m_root.empty()) {
            // The process leaves the folder before it is deleted. The error_code overload keeps a
            // failed removal from throwing out of the destructor.
            std::filesystem::current_path(m_saved);
            std::error_code error;
            std::filesystem::remove_all(m_root, error);
        }
    }

    bool ready() const { return m_ready; }
    // The bytes of every English and translated file; answers how many were read.
    size_t readBytes()
    {
        size_t total = 0;
        for (const std::string& path : m_paths) {
            // One buffer serves all the files; a file that can't be read adds nothing to the
            // total.
            m_bytes.clear();
            if (readWholeFile(path, m_bytes, 64u << 20, "subtitle file"))
                total += m_bytes.size();
        }
        return total;
    }

private:
    std::filesystem::path m_root;
    std::filesystem::path m_saved;
    std::vector<std::string> m_paths;
    std::string m_bytes;
    std::unique_ptr<Settings> m_settings;
    std::unique_ptr<LanguageManager> m_languages;
    irr::IrrlichtDevice* m_device = nullptr;
    // Lent to the subtitle services by address; the destructor resets those services before this
    // member goes.
    DefinitionCache m_definitions;
    bool m_ready = false;
};

void BM_LoadSubtitles(benchmark::State& state)
{
    Fixture fixture;
    if (!fixture.ready()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    double loads = 0.0;
    double reads = 0.0;
    int64_t rounds = 0;
    for (auto _ : state) {
        auto start = std::chrono::steady_clock::now();
        subtitleTable().loadSubtitleCollection();
        const double load = secondsSince(start);
        start = std::chrono::steady_clock::now();
        // Using the result keeps the compiler from discarding the baseline's work.
        benchmark::DoNotOptimize(fixture.readBytes());
        reads += secondsSince(start);
        loads += load;
        ++rounds;
        state.SetIterationTime(load);
    }
    const SubtitleEntryList& entries = subtitleTable().getEntries();
    // The table isn't cleared between rounds, so 6,000 lines after several loads also shows that a
    // load replaces the earlier entries and doesn't append to them.
    if (entries.size() != static_cast<size_t>(kFiles * kLinesPerFile))
        state.SkipWithError(("the table holds " + std::to_string(entries.size()) + " lines").c_str());
    else if (entries.front()->text.find(L"Строка") != 0 || entries.back()->option0 != L"Да")
        state.SkipWithError(
            ("the translation was not merged: " + text::wideToUtf8(entries.front()->text.c_str())).c_str());
    // Seconds summed over the rounds become milliseconds per round: 0.5 s over 5 loads gives 100
    // ms. The guards keep zero rounds or a zero baseline from causing a division by zero.
    state.counters["ms_per_load"] = rounds ? loads * 1e3 / double(rounds) : 0.0;
    state.counters["baseline_ms_per_read"] = rounds ? reads * 1e3 / double(rounds) : 0.0;
    state.counters["ratio_to_baseline"] = reads > 0.0 ? loads / reads : 0.0;
    state.counters["lines"] = double(entries.size());
}

} // namespace

// Manual time makes the reported figure the load alone, without the baseline read that shares the
// loop.
BENCHMARK(BM_LoadSubtitles)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
