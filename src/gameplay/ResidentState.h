#pragma once

// Reading a resident's saved feeding texts. They come from save files, level attributes and
// definitions, so every piece is checked here before it names a file: a creature stem must be
// a plain name (letters, digits, "_", "-"), and caps keep a huge or hostile text from
// growing memory. Nothing here logs; callers name the resident when they refuse something.

#include <irrArray.h>
#include <irrString.h>

#include <array>

namespace residentstate {

// The slots a saved transformation text speaks for (0 to 14; slot 1 follows slot 2).
inline constexpr irr::u32 kSlotCount = 15;
// Longest stem accepted from a saved text; creature stems are short words.
inline constexpr irr::u32 kMaxStemLength = 96;
// Most names a history list yields; the game has far fewer creatures.
inline constexpr irr::u32 kMaxHistoryNames = 256;
// Longest locked-limbs text accepted: every slot name once with its ";" fits several times.
inline constexpr irr::u32 kMaxLockedLimbsLength = 512;

// Letters, digits, "_" and "-" only, at least one character.
bool isPlainStem(const irr::c8* text, irr::u32 length);

// Calls visit(begin, length) for each piece between ";" (empty pieces are skipped; text after
// the last ";" is a last piece) until visit answers false. Reads the text once, allocates nothing.
template <typename Visit>
void forEachEntry(const irr::c8* text, Visit&& visit)
{
    if (!text)
        return;
    const irr::c8* begin = text;
    for (const irr::c8* c = text;; ++c) {
        if (*c == ';' || *c == 0) {
            if (c > begin && !visit(begin, static_cast<irr::u32>(c - begin)))
                return;
            if (*c == 0)
                return;
            begin = c + 1;
        }
    }
}

// One slot's entry of a saved transformation text.
enum class EntryKind : irr::u8
{
    Missing, // the text had no entry for the slot (slot 1 never has one)
    Blank,   // one character (the blank of an own part): nothing to restore
    Stem,    // a plain creature stem
    Refused  // longer than one character but not a plain stem, or over the length cap
};

struct SavedTransform
{
    std::array<EntryKind, kSlotCount> kinds{};
    std::array<irr::core::stringc, kSlotCount> stems; // filled for Stem and Refused entries
};

// Entry k is slot k for k = 0 and slot k + 1 from k = 1 on; entries past slot 14 are ignored.
// A refused entry keeps its text (cut to the cap) so that the caller can name it.
void parseSavedTransform(const irr::c8* text, SavedTransform& out);

// The plain, distinct stems of a ";" list (at most kMaxHistoryNames, each within the cap), in
// order; the number of pieces passed over as not plain or too long goes to refused.
void parseNameList(const irr::c8* text, irr::core::array<irr::core::stringc>& out, irr::u32* refused = nullptr);

// The names of a feeding history as a replay list shows them: every plain piece within the
// cap, in order, duplicates kept (at most kMaxHistoryNames). Each piece passed over goes to
// refused when given (cut to kMaxStemLength, at most kMaxHistoryNames of them) so that the
// caller can name it.
void parseFeedingHistory(const irr::c8* text, irr::core::array<irr::core::stringc>& out,
                         irr::core::array<irr::core::stringc>* refused = nullptr);

// Whether the ";" list holds the entry as a whole piece (exact).
bool listHasEntry(const irr::c8* list, const irr::c8* entry);

// The file stem of a definition path: the text after the last "/" or "\" up to its last ".".
irr::core::stringc fileStem(const irr::c8* path);

// A locked-limbs text may be stored when it fits the cap.
bool isLockedLimbsTextAcceptable(const irr::c8* text);

} // namespace residentstate
