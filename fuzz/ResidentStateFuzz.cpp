// A resident's saved feeding texts (transformation, history, locked limbs) come from save files
// and levels: any bytes parse without fault into entries that are plain stems within the caps,
// each slot at most once, and no entry that names anything outside the creature folder; a
// feeding history yields only plain names, repeats kept.
#include "gameplay/ResidentState.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace {

void require(bool condition)
{
    if (!condition)
        std::abort();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;
    // The texts are C strings in the game: an embedded zero ends them.
    const std::string text(reinterpret_cast<const char*>(data), size);
    const char* c = text.c_str();

    residentstate::SavedTransform saved;
    residentstate::parseSavedTransform(c, saved);
    require(saved.kinds[1] == residentstate::EntryKind::Missing);
    for (irr::u32 slot = 0; slot < residentstate::kSlotCount; ++slot) {
        const irr::core::stringc& stem = saved.stems[slot];
        require(stem.size() <= residentstate::kMaxStemLength);
        if (saved.kinds[slot] == residentstate::EntryKind::Stem)
            require(residentstate::isPlainStem(stem.c_str(), stem.size()) && stem.size() > 1);
        else if (saved.kinds[slot] != residentstate::EntryKind::Refused)
            require(stem.empty());
    }

    irr::core::array<irr::core::stringc> names;
    irr::u32 refused = 0;
    residentstate::parseNameList(c, names, &refused);
    require(names.size() <= residentstate::kMaxHistoryNames);
    for (irr::u32 i = 0; i < names.size(); ++i) {
        require(residentstate::isPlainStem(names[i].c_str(), names[i].size()));
        require(residentstate::listHasEntry(c, names[i].c_str()));
        for (irr::u32 j = 0; j < i; ++j)
            require(names[i] != names[j]);
    }

    // A feeding history keeps repeats but yields only plain names that the text holds whole.
    irr::core::array<irr::core::stringc> history, refusedPieces;
    residentstate::parseFeedingHistory(c, history, &refusedPieces);
    require(history.size() <= residentstate::kMaxHistoryNames);
    require(refusedPieces.size() <= residentstate::kMaxHistoryNames);
    for (irr::u32 i = 0; i < history.size(); ++i) {
        require(residentstate::isPlainStem(history[i].c_str(), history[i].size()));
        require(history[i].size() <= residentstate::kMaxStemLength);
        require(residentstate::listHasEntry(c, history[i].c_str()));
    }
    for (irr::u32 i = 0; i < refusedPieces.size(); ++i)
        require(refusedPieces[i].size() <= residentstate::kMaxStemLength);
    if (names.size() < residentstate::kMaxHistoryNames)
        require(history.size() >= names.size());

    const irr::core::stringc stem = residentstate::fileStem(c);
    require(stem.findFirst('/') < 0 && stem.findFirst('\\') < 0);
    residentstate::isLockedLimbsTextAcceptable(c);
    return 0;
}
