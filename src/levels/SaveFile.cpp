/*
 * Turns the attribute sets of a save into bytes and back, in two forms. The plain form is one XML
 * document per category, joined end to end; decoding splits them at their byte-order marks and
 * fills the caller's sets once all of them have parsed. The packed form compresses that XML behind
 * a four-byte size and encodes it as Base64, so that it fits in a text attribute. Size limits are
 * checked before memory is taken for the unpacked data.
 */
#include "levels/SaveFile.h"

#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/XmlReader.h"
#include "core/attributes/XmlWriter.h"
#include "core/log/Log.h"
#include "core/util/Base64.h"

#include <zlib.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The order must match SaveCategory, since the enum value is the index here. The names are also
// the element names in the file, so a renamed entry no longer finds its data in existing saves.
const char* const kCategoryNames[kSaveCategoryCount] = {
    "Stats",        "Save",     "Variables",  "Achievements",  "Inventory",    "Sensed",
    "Scanned",      "Captured", "Selectable", "NewInfo",       "Blorvin",      "BlorvinHistory",
    "BlorvinLimbs", "Quests",   "Dialogue",   "BarnInventory", "DecayRunning", "Store"};

int findCategory(const char* name)
{
    for (int i = 0; i < kSaveCategoryCount; ++i)
        if (std::strcmp(kCategoryNames[i], name) == 0)
            return i;
    return -1;
}

// Each document of the file starts with a UTF-16LE byte-order mark right before its
// declaration; a mark elsewhere is a character of the text.
std::vector<std::string_view> splitDocuments(std::string_view bytes)
{
    // The mark followed by "<?" in UTF-16LE. Matching all six bytes keeps a mark inside a text
    // from splitting a document.
    static const char kStart[] = {'\xFF', '\xFE', '<', '\0', '?', '\0'};
    std::vector<std::string_view> documents;
    size_t start = 0;
    // Starting at 2 skips the mark of the first document, which would otherwise cut off an empty
    // piece; steps of 2 stay on UTF-16 units. With two documents of 100 bytes each, the match at
    // 100 stores bytes 0 to 99 and the push after the loop stores the rest.
    for (size_t at = 2; at + sizeof(kStart) <= bytes.size(); at += 2) {
        if (std::memcmp(bytes.data() + at, kStart, sizeof(kStart)) != 0)
            continue;
        documents.push_back(bytes.substr(start, at - start));
        start = at;
    }
    documents.push_back(bytes.substr(start));
    return documents;
}

} // namespace

const char* getSaveCategoryName(int category)
{
    return category >= 0 && category < kSaveCategoryCount ? kCategoryNames[category] : nullptr;
}

std::string encodeSaveXml(AttributeSet* const* categories)
{
    std::string bytes;
    for (int i = 0; i < kSaveCategoryCount; ++i) {
        XmlWriter writer;
        writer.writeHeader();
        AttributeSet empty;
        writeAttributesXml(writer, categories[i] ? *categories[i] : empty, kCategoryNames[i]);
        bytes += writer.bytes();
    }
    return bytes;
}

bool decodeSaveXml(std::string_view bytes, AttributeSet* const* categories, const char* fileName)
{
    const char* name = fileName ? fileName : "save";
    // Parsed sets wait here, so damage in a later document leaves the caller's sets untouched.
    std::unique_ptr<AttributeSet> read[kSaveCategoryCount];
    bool any = false;
    for (std::string_view document : splitDocuments(bytes)) {
        if (document.empty())
            continue;
        std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(document, name);
        if (!reader || !reader->isWellFormed()) {
            logFormat("ERROR: The save file \"%s\" is damaged: a part of it is not complete XML.", name);
            return false;
        }
        while (reader->read()) {
            if (reader->getNodeType() != irr::io::EXN_ELEMENT)
                continue;
            const int category = findCategory(reader->getNodeName());
            if (category < 0)
                continue;
            auto set = std::make_unique<AttributeSet>();
            if (readAttributesXml(*reader, *set, kCategoryNames[category])) {
                read[category] = std::move(set);
                any = true;
            }
        }
    }
    if (!any) {
        logFormat("ERROR: The save file \"%s\" is damaged: it holds no save category.", name);
        return false;
    }
    for (int i = 0; i < kSaveCategoryCount; ++i) {
        if (!read[i] || !categories[i])
            continue;
        copyAttributeSet(*read[i], *categories[i]);
    }
    return true;
}

void copyAttributeSet(AttributeSet& from, AttributeSet& to)
{
    // Clearing the target would empty the source too if both were the same set.
    if (&from == &to)
        return;
    to.clear();
    for (irr::u32 n = 0; n < from.getAttributeCount(); ++n) {
        const irr::s32 index = static_cast<irr::s32>(n);
        const char* attributeName = from.getAttributeName(index);
        // Arrays are copied as arrays; the other kinds travel as text and are rebuilt from their
        // kind name, as if read from an XML element.
        if (from.getAttributeType(index) == irr::io::EAT_STRINGWARRAY) {
            to.addArray(attributeName, from.getAttributeAsArray(index));
            continue;
        }
        const std::string value = from.getValueText(index);
        to.addFromXmlElement(from.getKindName(index), attributeName, [&value](const char* key) {
            return std::strcmp(key, "value") == 0 ? value.c_str() : nullptr;
        });
    }
}

bool compressMemoryFile(const void* data, std::size_t size, std::string& out)
{
    out.clear();
    // The size prefix has four bytes, so a larger size could not be recorded. Null data is
    // accepted with size 0.
    if (size > 0xFFFFFFFFu || (!data && size))
        return false;
    // compressBound gives the worst case for the buffer; compress2 then replaces packedSize with
    // the real length, to which out is cut below.
    uLongf packedSize = compressBound(static_cast<uLong>(size));
    out.resize(4 + packedSize);
    // Lowest byte first: a size of 1000 (0x3E8) is stored as E8 03 00 00.
    for (int i = 0; i < 4; ++i)
        out[i] = static_cast<char>((size >> (8 * i)) & 0xFF);
    const Bytef* source = data ? static_cast<const Bytef*>(data) : reinterpret_cast<const Bytef*>("");
    if (compress2(reinterpret_cast<Bytef*>(&out[4]), &packedSize, source, static_cast<uLong>(size), Z_BEST_COMPRESSION)
        != Z_OK) {
        out.clear();
        return false;
    }
    out.resize(4 + packedSize);
    return true;
}

bool decompressMemoryFile(const void* data, std::size_t size, std::string& out, std::size_t maxBytes)
{
    out.clear();
    if (!data || size < 4)
        return false;
    const auto* bytes = static_cast<const unsigned char*>(data);
    const std::size_t declared = static_cast<std::size_t>(bytes[0]) | static_cast<std::size_t>(bytes[1]) << 8
                                 | static_cast<std::size_t>(bytes[2]) << 16 | static_cast<std::size_t>(bytes[3]) << 24;
    // Checked before resize, so a damaged prefix cannot demand up to 4 GB of memory.
    if (declared > maxBytes)
        return false;
    out.resize(declared);
    uLongf produced = static_cast<uLongf>(declared);
    Bytef scratch = 0;
    // With a declared size of 0 the string has no room to write to, so zlib gets the address of
    // scratch instead.
    const int result = uncompress(declared ? reinterpret_cast<Bytef*>(&out[0]) : &scratch, &produced, bytes + 4,
                                  static_cast<uLong>(size - 4));
    // Data that unpacks to fewer bytes than the prefix declares is refused as well.
    if (result != Z_OK || produced != declared) {
        out.clear();
        return false;
    }
    return true;
}

bool encodeSaveState(std::string_view xml, std::string& text)
{
    text.clear();
    std::string packed;
    if (!compressMemoryFile(xml.data(), xml.size(), packed))
        return false;
    int length = 0;
    char* encoded =
        base64Encode(reinterpret_cast<const unsigned char*>(packed.data()), static_cast<int>(packed.size()), &length);
    if (!encoded)
        return false;
    text.assign(encoded, static_cast<size_t>(length));
    std::free(encoded);
    return true;
}

bool decodeSaveState(std::string_view text, std::string& xml)
{
    xml.clear();
    // Base64 grows data by a third; anything longer cannot hold a save we would accept.
    if (text.empty() || text.size() > kMaxSaveXmlBytes * 2)
        return false;
    int size = 0;
    unsigned char* bytes = base64Decode(text.data(), static_cast<int>(text.size()), &size);
    if (!bytes)
        return false;
    const bool ok = decompressMemoryFile(bytes, static_cast<size_t>(size), xml);
    std::free(bytes);
    return ok;
}

bool isValidSaveDate(const char* text)
{
    // 4 + 3 + 2 + 2 digits: "20240300905" is year 2024, day 030, 09:05. Ranges are not checked, so
    // a day of 999 passes. The fixed width lets dates be ordered by comparing them as text.
    if (!text || std::strlen(text) != 11)
        return false;
    for (const char* p = text; *p; ++p)
        if (*p < '0' || *p > '9')
            return false;
    return true;
}
