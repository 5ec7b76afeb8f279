/*
 * Keeps one vector of level entries for the whole program, filled from an XML file and read back
 * by reference, by path or by count. loadLevelList replaces the content, so references into the
 * vector from before a call are invalid after it. The title lookup walks the entries in file
 * order.
 */
#include "levels/LevelList.h"

#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/util/FileUtils.h"
#include "core/util/MathUtils.h"
#include "core/util/TextUtils.h"

#include <cmath>
#include <cstring>

using namespace irr;

namespace {

std::vector<LevelEntry> levelList;

} // namespace

void loadLevelList(const char* path)
{
    levelList.clear();
    const char* file = path ? path : kLevelListPath;
    std::unique_ptr<XmlReader> reader = XmlReader::open(file);
    while (reader && reader->read()) {
        if (reader->getNodeType() != io::EXN_ELEMENT || std::strcmp(reader->getNodeName(), "Level") != 0)
            continue;
        LevelEntry entry;
        entry.path = reader->getAttributeValueSafe("path");
        if (!isAllowedContentPath(entry.path.c_str(), file, "path"))
            continue;
        entry.menuPreview = reader->getAttributeValueSafe("menuPreview");
        // A refused preview costs the entry only its picture, while a refused path drops the
        // entry.
        if (!isAllowedContentPath(entry.menuPreview.c_str(), file, "menuPreview"))
            entry.menuPreview = "";
        entry.title = text::toStringW(reader->getAttributeValueSafe("title"));
        entry.description = text::toStringW(reader->getAttributeValueSafe("description"));
        const float best = toFloat(reader->getAttributeValueSafe("devBestTime"));
        // NaN, infinity, zero and negative times are all stored as 0.
        entry.devBestTime = std::isfinite(best) && best > 0.0f ? best : 0.0f;
        entry.isFirstLevel = parseIntSaturated(reader->getAttributeValue("isFirstLevel")) != 0;
        entry.isHidden = parseIntSaturated(reader->getAttributeValue("isHidden")) != 0;
        levelList.push_back(entry);
    }
}

std::vector<LevelEntry>& getLevelList() { return levelList; }

core::stringc getFirstLevelPath() { return levelList.empty() ? core::stringc() : levelList.front().path; }

int countListedLevels()
{
    int count = 0;
    for (const LevelEntry& entry : levelList)
        count += entry.kind == 2 && !entry.isHidden ? 1 : 0;
    return count;
}

core::stringw getLevelTitle(const core::stringw& path)
{
    const core::stringc narrow = text::toStringC(path.c_str());
    for (const LevelEntry& entry : levelList)
        if (entry.path == narrow)
            return entry.title;
    // Runs only after no entry matched exactly, so of two paths that differ in case the exact one
    // wins even if it stands later.
    for (const LevelEntry& entry : levelList)
        if (equalsIgnoringAsciiCase(entry.path.c_str(), narrow.c_str()))
            return entry.title;
    return getFileBaseName(path);
}

void clearLevelMenuItems()
{
    for (LevelEntry& entry : levelList)
        entry.menuItem = nullptr;
}
