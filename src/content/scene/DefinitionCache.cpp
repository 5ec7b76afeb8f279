/*
 * Turns XML definition files into attribute sets and keeps them in a map by path. A lookup that
 * misses loads the file, which leaves either a definition or a null entry behind, and then looks
 * again. The string lists and the preloading go through that same lookup, while the search by name
 * sees only what is already loaded. The map owns the definitions, so callers get plain pointers
 * that end with the next clear.
 */
#include "content/scene/DefinitionCache.h"

#include "content/scene/BinaryLevelFormat.h"
#include "content/scene/SceneFileLoader.h"
#include "core/DeviceAccess.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/AttributeXml.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IReadFile.h>
#include <IrrlichtDevice.h>

#include <cstring>
#include <filesystem>

using namespace irr;

namespace {

// Through the engine's file system (which sees archives) while there is a device.
std::unique_ptr<XmlReader> openXml(const std::string& path)
{
    IrrlichtDevice* device = getGameDevice();
    io::IFileSystem* fs = device ? device->getFileSystem() : nullptr;
    if (!fs) {
        // With the error code overload a failing check answers false instead of throwing.
        std::error_code error;
        if (!std::filesystem::is_regular_file(path, error))
            return nullptr;
        return XmlReader::open(path);
    }
    if (!fs->existFile(path.c_str()))
        return nullptr;
    io::IReadFile* file = fs->createAndOpenFile(path.c_str());
    if (!file)
        return nullptr;
    std::string bytes;
    const bool read = readWholeFile(file, bytes, binlevel::kMaxLevelFileBytes, "definition");
    // The bytes are in memory by now, so the file is released whether or not the read succeeded.
    file->drop();
    return read ? XmlReader::fromBytes(bytes, path) : nullptr;
}

std::string lowerAscii(const char* text)
{
    std::string out(text);
    // Only A to Z change, whatever the locale; the bytes of UTF-8 sequences pass through as they
    // are.
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

} // namespace

Definition::Definition() : attributes(createAttributeSet()) {}

Definition::~Definition() { attributes->drop(); }

Definition* DefinitionCache::get(std::string_view path)
{
    auto it = m_entries.find(path);
    // A null entry counts as found, so a missing file is not opened again on each request.
    if (it == m_entries.end()) {
        load(core::stringc(path.data(), static_cast<u32>(path.size())));
        it = m_entries.find(path);
        // An empty path leaves no entry even after the load.
        if (it == m_entries.end())
            return nullptr;
    }
    return it->second.get();
}

// The text is looked up as a path and may load a file, unlike findByName.
Definition* DefinitionCache::getByName(const char* text) { return text ? get(text) : nullptr; }

Definition* DefinitionCache::findByName(const char* name) const
{
    if (!name)
        return nullptr;
    // For "door", "content/door.xml" matches "/door." in the first pass, while
    // "content/door_big.xml" can match only in the second. Within a pass the map's path order
    // decides.
    const std::string exact = std::string("/") + name + ".";
    for (int pass = 0; pass < 2; ++pass) {
        for (const auto& [path, definition] : m_entries) {
            const std::string lower = lowerAscii(path.c_str());
            if (lower.find(pass == 0 ? exact : std::string(name)) != std::string::npos)
                return definition.get();
        }
    }
    return nullptr;
}

void DefinitionCache::getStringList(const core::stringc& path, core::array<core::stringc>& list)
{
    list.clear();
    Definition* definition = get(path);
    if (!definition)
        return;
    // Index 0 is the "Path" that load adds itself, so a file with three attributes has a count of
    // four and yields three texts.
    for (u32 i = 1; i < definition->attributes->getAttributeCount(); ++i)
        list.push_back(definition->attributes->getAttributeAsString(static_cast<s32>(i)));
}

void DefinitionCache::getWideStringList(const core::stringc& path, core::array<core::stringw>& list)
{
    list.clear();
    Definition* definition = get(path);
    if (!definition)
        return;
    for (u32 i = 1; i < definition->attributes->getAttributeCount(); ++i)
        list.push_back(definition->attributes->getAttributeAsStringW(static_cast<s32>(i)));
}

void DefinitionCache::clear()
{
    // Every Definition pointer handed out before is invalid from here on; the count of file reads
    // carries on.
    m_entries.clear();
    preloadDefinitions();
}

void DefinitionCache::preloadDefinitions(const char* listPath)
{
    auto reader = openXml(listPath);
    if (!reader)
        return;
    AttributeSet* list = createAttributeSet();
    while (reader->read()) {
        if (reader->getNodeType() == io::EXN_ELEMENT && std::strcmp(reader->getNodeName(), "attributes") == 0) {
            // Only the first "attributes" element is read; its values are the paths to load.
            readAttributesXml(*reader, *list);
            break;
        }
    }
    for (u32 i = 0; i < list->getAttributeCount(); ++i) {
        const core::stringc path = list->getAttributeAsString(static_cast<s32>(i));
        // A refused path is skipped and the rest still load. The result can be ignored because the
        // map keeps it.
        if (isAllowedContentPath(path.c_str(), listPath, list->getAttributeName(static_cast<s32>(i))))
            get(path);
    }
    list->drop();
}

void DefinitionCache::load(const core::stringc& path)
{
    std::unique_ptr<XmlReader> reader;
    if (!path.empty()) {
        reader = openXml(path.c_str());
        // Failed attempts count as well.
        ++m_fileReads;
    }
    if (!reader) {
        // Indexing creates the entry if needed, and its null pointer marks the file as missing.
        if (!path.empty())
            m_entries[path.c_str()].reset();
        return;
    }
    auto definition = std::make_unique<Definition>();
    definition->path = path;
    definition->name = getFileBaseNameNarrow(path);
    // This has to come before the file's own attributes, since the list methods skip index 0.
    definition->attributes->addString("Path", path.c_str());
    while (reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT || std::strcmp(reader->getNodeName(), "Attribute") != 0)
            continue;
        const char* type = reader->getAttributeValueSafe("type");
        if (std::strcmp(type, "userPointer") == 0)
            continue;
        // These callbacks answer for the element the reader stands on, so they are good only until
        // the next read.
        AttributeSet::XmlAttributeList all;
        all.count = reader->getAttributeCount();
        all.name = [&reader](int a) { return reader->getAttributeName(a); };
        all.value = [&reader](int a) { return reader->getAttributeValue(a); };
        definition->attributes->addFromXmlElement(
            type, reader->getAttributeValueSafe("name"),
            [&reader](const char* key) { return reader->getAttributeValue(key); }, &all);
    }
    // Stored only once the whole file has been read; a file without "Attribute" elements still
    // gives a definition, holding just "Path".
    m_entries[path.c_str()] = std::move(definition);
}
