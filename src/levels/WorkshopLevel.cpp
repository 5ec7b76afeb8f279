/*
 * Works out the strings that describe one workshop level, from its file name alone or from the XML
 * text its archive carries. readWorkshopSettings makes one forward pass and falls back to
 * defaultWorkshopLevel when the text is not well formed or a path fails staysInside. The two
 * sources are not mixed: an element missing from accepted settings leaves its field empty.
 */
#include "levels/WorkshopLevel.h"

#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"

#include <cstring>
#include <memory>

namespace {

constexpr const wchar_t* kWorkshopFolder = L"Content/Workshop/";

// Moves the reader on to the node after the start tag. The result is empty for "<Title/>" and for
// an element whose first child is not text.
std::wstring elementText(XmlReader& reader)
{
    if (reader.isEmptyElement() || !reader.read() || reader.getNodeType() != irr::io::EXN_TEXT)
        return {};
    std::wstring value = text::utf8ToWide(reader.getNodeData() ? reader.getNodeData() : "");
    for (wchar_t& c : value)
        if (c == L'\\')
            c = L'/';
    return value;
}

// A path the level may name: inside the game's folder, never above or outside it.
bool staysInside(const std::wstring& path)
{
    // An empty path passes. The colon test rules out drive names such as "C:/x".
    return path.find(L"..") == std::wstring::npos && (path.empty() || path[0] != L'/')
           && path.find(L':') == std::wstring::npos;
}

} // namespace

WorkshopLevel defaultWorkshopLevel(const std::wstring& fileName)
{
    // Only the last dot counts: "my.map.zip" has the stem "my.map".
    const std::size_t dot = fileName.rfind(L'.');
    const std::wstring stem = dot == std::wstring::npos ? fileName : fileName.substr(0, dot);
    WorkshopLevel level;
    level.archivePath = kWorkshopFolder + fileName;
    level.levelFilePath = kWorkshopFolder + stem + L"/" + stem + L"_Main.irr";
    level.imageFilePath = kWorkshopFolder + stem + L"/WorkshopPreview.jpg";
    level.title = stem;
    return level;
}

WorkshopLevel readWorkshopSettings(std::string_view settings, const std::wstring& fileName)
{
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(settings, "WorkshopSettings.xml");
    if (!reader || !reader->isWellFormed())
        return defaultWorkshopLevel(fileName);
    WorkshopLevel level;
    while (reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT)
            continue;
        const char* name = reader->getNodeName();
        if (!name)
            continue;
        if (std::strcmp(name, "ZipFilePath") == 0) {
            level.archivePath = kWorkshopFolder + fileName;
        } else if (std::strcmp(name, "LevelFilePath") == 0) {
            level.levelFilePath = elementText(*reader);
        } else if (std::strcmp(name, "ImageFilePath") == 0) {
            level.imageFilePath = elementText(*reader);
        } else if (std::strcmp(name, "Title") == 0) {
            level.title = elementText(*reader);
        }
    }
    // Tested after the loop because a repeated element replaces the earlier value.
    if (!staysInside(level.levelFilePath) || !staysInside(level.imageFilePath)) {
        logFormatWide(L"Warning: workshop archive %ls names a path outside its folder; it gets the default entry.",
                      fileName.c_str());
        return defaultWorkshopLevel(fileName);
    }
    return level;
}
