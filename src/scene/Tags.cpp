#include "scene/Tags.h"

#include <deque>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <unordered_map>

using namespace irr;

namespace {

// The interned names. Loading a level looks up the same few names thousands of times, so a
// known name is found by hash under a shared lock, without copying it; only a new name takes
// the lock alone. The deque keeps every name where it is while later ones are appended, so
// the map's keys can view into it.
struct TagTable
{
    std::shared_mutex mutex;
    std::deque<std::string> names; // id n names entry n - 1
    std::unordered_map<std::string_view, s32> ids;
};

TagTable& tagTable()
{
    static TagTable table;
    return table;
}

s32 internTag(std::string_view name)
{
    if (name.empty())
        return 0;
    TagTable& table = tagTable();
    {
        std::shared_lock<std::shared_mutex> lock(table.mutex);
        const auto found = table.ids.find(name);
        if (found != table.ids.end())
            return found->second;
    }
    std::unique_lock<std::shared_mutex> lock(table.mutex);
    const auto found = table.ids.find(name); // another thread may have added it meanwhile
    if (found != table.ids.end())
        return found->second;
    table.names.emplace_back(name);
    const s32 id = static_cast<s32>(table.names.size());
    table.ids.emplace(std::string_view(table.names.back()), id);
    return id;
}

bool isBlank(c8 c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// One part of a tag text with its blanks removed, in a buffer on the stack unless it is long.
class TagPart
{
public:
    void clear()
    {
        m_length = 0;
        m_heap = false;
        m_long.clear();
    }
    void append(c8 c)
    {
        if (!m_heap && m_length < sizeof(m_local)) {
            m_local[m_length] = c;
        } else {
            if (!m_heap)
                m_long.assign(m_local, m_length);
            m_heap = true;
            m_long.push_back(c);
        }
        ++m_length;
    }
    // Every "||" (taken from the left, not overlapping) becomes "|", as tag lists read them.
    void collapseDoubleBars()
    {
        c8* text = data();
        size_t out = 0;
        for (size_t in = 0; in < m_length; ++in) {
            text[out++] = text[in];
            if (text[in] == '|' && in + 1 < m_length && text[in + 1] == '|')
                ++in;
        }
        m_length = out;
        if (m_heap)
            m_long.resize(out);
    }
    std::string_view view() { return std::string_view(data(), m_length); }

private:
    c8* data() { return m_heap ? m_long.data() : m_local; }

    c8 m_local[128];
    size_t m_length = 0;
    bool m_heap = false;
    std::string m_long;
};

// Calls each(part) for every part of the text split at ',', blanks removed, empty parts
// dropped; with collapseBars "||" becomes "|" first.
template <typename Each>
void forEachTagPart(const c8* text, bool collapseBars, Each&& each)
{
    if (!text)
        return;
    TagPart part;
    bool bars = false;
    for (const c8* p = text;; ++p) {
        if (*p == ',' || *p == 0) {
            if (bars)
                part.collapseDoubleBars();
            if (part.view().size() > 0)
                each(part.view());
            if (*p == 0)
                return;
            part.clear();
            bars = false;
        } else if (!isBlank(*p)) {
            bars = bars || (collapseBars && *p == '|');
            part.append(*p);
        }
    }
}

} // namespace

s32 getTagId(const c8* name)
{
    if (!name || !*name)
        return 0;
    return internTag(name);
}

const c8* getTagName(s32 id)
{
    if (id <= 0)
        return "";
    TagTable& table = tagTable();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    if (static_cast<size_t>(id) > table.names.size())
        return "";
    return table.names[static_cast<size_t>(id) - 1].c_str();
}

u32 getTagCount()
{
    TagTable& table = tagTable();
    std::shared_lock<std::shared_mutex> lock(table.mutex);
    return static_cast<u32>(table.names.size());
}

std::vector<core::stringc> splitTagText(const c8* text)
{
    std::vector<core::stringc> parts;
    forEachTagPart(text, false,
                   [&](std::string_view part) { parts.emplace_back(part.data(), static_cast<u32>(part.size())); });
    return parts;
}

void appendTagIds(const c8* text, bool skipSpecial, std::vector<s32>& ids)
{
    forEachTagPart(text, true, [&](std::string_view part) {
        const c8 first = part[0];
        if (skipSpecial && (first == '#' || first == '@' || (first >= '0' && first <= '9')))
            return;
        ids.push_back(internTag(part));
    });
}

std::vector<s32> parseTagList(const c8* text, bool skipSpecial)
{
    std::vector<s32> ids;
    appendTagIds(text, skipSpecial, ids);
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

void TagRef::resolve() { id = static_cast<u32>(getTagId(name.c_str())); }
