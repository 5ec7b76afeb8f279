#include "content/texture/TextureLayerRecords.h"

#include <map>
#include <utility>

namespace {

std::map<std::pair<std::string, irr::u32>, MaterialSideRecord>& records()
{
    static std::map<std::pair<std::string, irr::u32>, MaterialSideRecord> all;
    return all;
}

} // namespace

namespace TextureLayerRecords {

void set(const std::string& meshName, irr::u32 buffer, const MaterialSideRecord& record)
{
    records()[{meshName, buffer}] = record;
}

const MaterialSideRecord* find(const std::string& meshName, irr::u32 buffer)
{
    const auto it = records().find({meshName, buffer});
    return it == records().end() ? nullptr : &it->second;
}

void forget(const std::string& meshName)
{
    auto& all = records();
    for (auto it = all.lower_bound({meshName, 0}); it != all.end() && it->first.first == meshName;)
        it = all.erase(it);
}

void clear() { records().clear(); }

} // namespace TextureLayerRecords
