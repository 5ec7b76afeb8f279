/*
 * Reads ";" lists and paths taken from saved texts and reduces them to plain names. The parsers
 * pass one lambda to forEachEntry, and its return value decides whether the walk goes on. Outputs
 * belong to the caller and are reset before the walk, so a null text leaves them empty. No state
 * is kept between calls.
 */
#include "gameplay/ResidentState.h"

#include <cstring>

using namespace irr;

namespace residentstate {

bool isPlainStem(const c8* text, u32 length)
{
    if (!text || length == 0)
        return false;
    for (u32 i = 0; i < length; ++i) {
        const c8 c = text[i];
        const bool plain =
            (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
        if (!plain)
            return false;
    }
    return true;
}

void parseSavedTransform(const c8* text, SavedTransform& out)
{
    out.kinds.fill(EntryKind::Missing);
    for (core::stringc& stem : out.stems)
        stem = "";
    u32 entry = 0;
    forEachEntry(text, [&](const c8* begin, u32 length) {
        // "a;b;c" fills slots 0, 2 and 3. Empty pieces never reach this lambda, so "a;;b" puts b
        // in slot 2 as well.
        const u32 slot = entry == 0 ? 0 : entry + 1;
        ++entry;
        if (slot >= kSlotCount)
            return false;
        if (length <= 1) {
            out.kinds[slot] = EntryKind::Blank;
            return true;
        }
        const u32 kept = length > kMaxStemLength ? kMaxStemLength : length;
        out.stems[slot] = core::stringc(begin, kept);
        // Tests the full length, not the cut one: a plain piece of 97 characters is Refused
        // although its kept 96 would pass.
        out.kinds[slot] = length <= kMaxStemLength && isPlainStem(begin, length) ? EntryKind::Stem : EntryKind::Refused;
        return true;
    });
}

void parseNameList(const c8* text, core::array<core::stringc>& out, u32* refused)
{
    out.clear();
    u32 passedOver = 0;
    forEachEntry(text, [&](const c8* begin, u32 length) {
        if (length > kMaxStemLength || !isPlainStem(begin, length)) {
            ++passedOver;
            return true;
        }
        const core::stringc name(begin, length);
        for (u32 i = 0; i < out.size(); ++i)
            if (out[i] == name)
                return true;
        out.push_back(name);
        // The walk ends at the cap, so bad pieces after the last accepted name are not counted.
        return out.size() < kMaxHistoryNames;
    });
    if (refused)
        *refused = passedOver;
}

void parseFeedingHistory(const c8* text, core::array<core::stringc>& out, core::array<core::stringc>* refused)
{
    out.clear();
    if (refused)
        refused->clear();
    forEachEntry(text, [&](const c8* begin, u32 length) {
        if (length > kMaxStemLength || !isPlainStem(begin, length)) {
            // A full refused list does not end the walk; later plain names are still collected.
            if (refused && refused->size() < kMaxHistoryNames)
                refused->push_back(core::stringc(begin, length > kMaxStemLength ? kMaxStemLength : length));
            return true;
        }
        out.push_back(core::stringc(begin, length));
        return out.size() < kMaxHistoryNames;
    });
}

bool listHasEntry(const c8* list, const c8* entry)
{
    if (!entry || !*entry)
        return false;
    const u32 wanted = static_cast<u32>(std::strlen(entry));
    bool found = false;
    forEachEntry(list, [&](const c8* begin, u32 length) {
        // Lengths are compared first, so memcmp stays inside the piece and "ab" does not match
        // "abc".
        found = length == wanted && std::memcmp(begin, entry, length) == 0;
        return !found;
    });
    return found;
}

core::stringc fileStem(const c8* path)
{
    if (!path || !*path)
        return core::stringc();
    const c8* start = path;
    for (const c8* c = path; *c; ++c)
        if (*c == '/' || *c == '\\')
            start = c + 1;
    // Searching from start ignores dots in folder names: "a.b/c.d.xml" gives "c.d".
    const c8* end = std::strrchr(start, '.');
    if (!end)
        end = start + std::strlen(start);
    return core::stringc(start, static_cast<u32>(end - start));
}

bool isLockedLimbsTextAcceptable(const c8* text)
{
    // strnlen looks at no more than 513 characters, however long the text is.
    return !text || strnlen(text, kMaxLockedLimbsLength + 1) <= kMaxLockedLimbsLength;
}

} // namespace residentstate
