/*
 * Keeps the stored records in two maps: one owns them by mesh name and buffer index, the other
 * points at the same records by built buffer. Storing a record first removes whatever it replaces
 * under either key, then takes references on its textures and buffer and asks the resolver for the
 * driver names. Removal of single records goes through one helper that keeps the two maps in step.
 * All of it works on one shared store, created on first use.
 */
#include "content/texture/TextureLayerRecords.h"

#include <IMeshBuffer.h>
#include <ITexture.h>

#include <map>
#include <utility>

using namespace irr;

namespace {

// Set while the program exits: a store that was never cleared may name textures of a driver
// that has gone, so its references are left to the process's end.
bool g_exiting = false;

// A stored record with the references it holds: taken when stored, let go when erased.
class HeldRecord
{
public:
    // Takes one reference per layer, so a texture used in two layers is grabbed twice and later
    // dropped twice.
    HeldRecord(const MaterialSideRecord& record, scene::IMeshBuffer* buffer) : m_record(record), m_buffer(buffer)
    {
        for (video::SMaterialLayer& layer : m_record.layers)
            if (layer.Texture)
                layer.Texture->grab();
        if (m_buffer)
            m_buffer->grab();
    }
    ~HeldRecord()
    {
        if (g_exiting)
            return;
        for (video::SMaterialLayer& layer : m_record.layers)
            if (layer.Texture)
                layer.Texture->drop();
        if (m_buffer)
            m_buffer->drop();
    }
    // A copy would drop references it never took.
    HeldRecord(const HeldRecord&) = delete;
    HeldRecord& operator=(const HeldRecord&) = delete;

    MaterialSideRecord m_record;
    scene::IMeshBuffer* m_buffer;
    unsigned m_names[MaterialSideRecord::kExtraLayers] = {};
};

using Key = std::pair<std::string, u32>;

struct Store
{
    // The destructor's body runs before the members are destroyed, so the records in byName see
    // the flag when their own destructors run.
    ~Store() { g_exiting = true; }
    std::map<Key, HeldRecord> byName;
    // Points into the nodes of byName, which stay in place while other records are added or
    // erased.
    std::map<const scene::IMeshBuffer*, HeldRecord*> byBuffer;
    TextureLayerRecords::NameResolver resolver;
};

Store& store()
{
    static Store all;
    return all;
}

// Runs once per stored record. Without a resolver the names stay 0, and setting one later does not
// fill in records already stored.
void resolveNames(HeldRecord& held)
{
    const auto& resolver = store().resolver;
    if (!resolver)
        return;
    // The twelve layers go in groups starting at 0, 4 and 8. The group at 4, for example, fills
    // names 4 to 7, which belong to material layers 8 to 11.
    for (std::size_t first = 0; first < MaterialSideRecord::kExtraLayers; first += 4) {
        video::ITexture* textures[4] = {};
        bool any = false;
        for (std::size_t i = 0; i < 4; ++i) {
            textures[i] = held.m_record.layers[first + i].Texture;
            any = any || textures[i];
        }
        if (any)
            resolver(textures, held.m_names + first);
    }
}

// The buffer entry goes first, because its key is read from the record that the second erase
// destroys.
void erase(std::map<Key, HeldRecord>::iterator it)
{
    Store& s = store();
    if (it->second.m_buffer)
        s.byBuffer.erase(it->second.m_buffer);
    s.byName.erase(it);
}

} // namespace

namespace TextureLayerRecords {

void setNameResolver(NameResolver resolver) { store().resolver = std::move(resolver); }

void set(const std::string& meshName, u32 buffer, const MaterialSideRecord& record, scene::IMeshBuffer* builtBuffer)
{
    Store& s = store();
    if (auto it = s.byName.find({meshName, buffer}); it != s.byName.end())
        erase(it);
    // A buffer carries one record: the last one stored for it.
    if (builtBuffer)
        if (auto it = s.byBuffer.find(builtBuffer); it != s.byBuffer.end())
            for (auto named = s.byName.begin(); named != s.byName.end(); ++named)
                if (&named->second == it->second) {
                    // This invalidates the iterator, so the loop must end here.
                    erase(named);
                    break;
                }
    // Built in place, since a held record can be neither copied nor moved.
    auto [it, added] = s.byName.try_emplace({meshName, buffer}, record, builtBuffer);
    resolveNames(it->second);
    if (builtBuffer)
        s.byBuffer[builtBuffer] = &it->second;
}

const MaterialSideRecord* find(const std::string& meshName, u32 buffer)
{
    const auto it = store().byName.find({meshName, buffer});
    return it == store().byName.end() ? nullptr : &it->second.m_record;
}

MaterialSideRecord* findByBuffer(const scene::IMeshBuffer* builtBuffer, const unsigned** layerNames)
{
    const auto& byBuffer = store().byBuffer;
    const auto it = byBuffer.find(builtBuffer);
    // The caller's layerNames pointer is left untouched when there is no record.
    if (it == byBuffer.end())
        return nullptr;
    if (layerNames)
        *layerNames = it->second->m_names;
    return &it->second->m_record;
}

bool empty() { return store().byName.empty(); }

void forget(const std::string& meshName)
{
    auto& all = store().byName;
    // Keys sort by name and then index, so a mesh's records lie side by side, starting at the
    // first key not below index 0. The next iterator is taken before the erase invalidates the
    // current one.
    for (auto it = all.lower_bound({meshName, 0}); it != all.end() && it->first.first == meshName;) {
        auto next = std::next(it);
        erase(it);
        it = next;
    }
}

void clear()
{
    // The pointers go before the records they point to.
    store().byBuffer.clear();
    store().byName.clear();
}

} // namespace TextureLayerRecords
