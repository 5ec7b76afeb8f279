#pragma once

// The save file: one attribute XML document per save category, each in UTF-16LE with its own
// byte-order mark and declaration, concatenated in category order. And the packed form of a
// whole slot that the "Store" category keeps as "SaveStateData" text.

#include <cstddef>
#include <string>
#include <string_view>

class AttributeSet;

constexpr int kSaveCategoryCount = 18;
// The most bytes one slot's save XML may take; a larger one is refused, never cut.
constexpr std::size_t kMaxSaveXmlBytes = 2097152;

enum SaveCategory : int
{
    SC_Stats = 0,
    SC_Save,
    SC_Variables,
    SC_Achievements,
    SC_Inventory,
    SC_Sensed,
    SC_Scanned,
    SC_Captured,
    SC_Selectable,
    SC_NewInfo,
    SC_Blorvin,
    SC_BlorvinHistory,
    SC_BlorvinLimbs,
    SC_Quests,
    SC_Dialogue,
    SC_BarnInventory,
    SC_DecayRunning,
    SC_Store,
};

// "Stats" ... "Store"; null outside 0..17.
const char* getSaveCategoryName(int category);

// The eighteen documents of the categories (null entries are written empty).
std::string encodeSaveXml(AttributeSet* const* categories);
// Reads every category element found into its set (emptied first; a category that occurs twice
// keeps its last element; one that does not occur keeps what it held). Unknown elements are
// passed over. False, with a log line naming the file, when a document is damaged (not
// well-formed XML, cut off) or no category was found at all; the sets are then unchanged.
bool decodeSaveXml(std::string_view bytes, AttributeSet* const* categories, const char* fileName);

// Replaces what to holds with a copy of every attribute of from, kinds and order kept.
void copyAttributeSet(AttributeSet& from, AttributeSet& to);

// zlib behind a length prefix. Decompression refuses (false) damaged data and data that would
// unpack to more than maxBytes.
bool compressMemoryFile(const void* data, std::size_t size, std::string& out);
bool decompressMemoryFile(const void* data, std::size_t size, std::string& out,
                          std::size_t maxBytes = kMaxSaveXmlBytes);

// "SaveStateData": Base64 of the compressed save XML.
bool encodeSaveState(std::string_view xml, std::string& text);
bool decodeSaveState(std::string_view text, std::string& xml);

// A save date is the year, the day of the year (3 digits), the hour and the minute: 11 digits.
bool isValidSaveDate(const char* text);
