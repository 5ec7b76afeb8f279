#include "scene/Tags.h"

#include <deque>
#include <mutex>

using namespace irr;

namespace {

std::mutex tagMutex;
// A deque keeps every entry where it is while later ones are appended, so getTagName can read
// without the lock.
std::deque<core::stringc> tagNames;

core::stringc withoutBlanks(const c8* text)
{
    core::stringc out;
    if (!text)
        return out;
    for (const c8* p = text; *p; ++p)
        if (*p != ' ' && *p != '\t' && *p != '\r' && *p != '\n')
            out.append(*p);
    return out;
}

} // namespace

s32 getTagId(const c8* name)
{
    if (!name || !*name)
        return 0;
    std::lock_guard<std::mutex> lock(tagMutex);
    for (size_t i = 0; i < tagNames.size(); ++i)
        if (tagNames[i] == name)
            return static_cast<s32>(i + 1);
    tagNames.emplace_back(name);
    return static_cast<s32>(tagNames.size());
}

const c8* getTagName(s32 id)
{
    if (id <= 0 || static_cast<size_t>(id) > tagNames.size())
        return "";
    return tagNames[static_cast<size_t>(id) - 1].c_str();
}

u32 getTagCount()
{
    std::lock_guard<std::mutex> lock(tagMutex);
    return static_cast<u32>(tagNames.size());
}

std::vector<core::stringc> splitTagText(const c8* text)
{
    std::vector<core::stringc> parts;
    const core::stringc clean = withoutBlanks(text);
    core::stringc part;
    for (u32 i = 0; i <= clean.size(); ++i) {
        if (i == clean.size() || clean[i] == ',') {
            if (!part.empty())
                parts.push_back(part);
            part = "";
        } else {
            part.append(clean[i]);
        }
    }
    return parts;
}

std::vector<s32> parseTagList(const c8* text, bool skipSpecial)
{
    core::stringc clean = withoutBlanks(text);
    clean.replace("||", "|");
    clean.replace(",,", ",");
    std::vector<s32> ids;
    for (const core::stringc& part : splitTagText(clean.c_str())) {
        const c8 first = part[0];
        if (skipSpecial && (first == '#' || first == '@' || (first >= '0' && first <= '9')))
            continue;
        ids.push_back(getTagId(part.c_str()));
    }
    return ids;
}

core::stringc removeTagFromText(const c8* text, const c8* tag)
{
    const std::vector<core::stringc> parts = splitTagText(text);
    core::stringc out;
    for (size_t i = 0; i < parts.size(); ++i) {
        if (tag && parts[i] == tag)
            continue;
        out += parts[i];
        if (i + 1 < parts.size())
            out += ", ";
    }
    return out;
}

void TagRef::set(const c8* tagName)
{
    name = tagName ? tagName : "";
    id = static_cast<u32>(getTagId(name.c_str()));
}

void TagRef::resolve()
{
    id = static_cast<u32>(getTagId(name.c_str()));
}
