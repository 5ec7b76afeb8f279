#include "scene/SceneObjectHandle.h"

#include <mutex>
#include <unordered_map>

namespace {

// The handles of each object, as a list through the handles themselves. Handles are set
// rarely (cache fills, registry entries), so one lock around the table is cheap; reading a
// handle takes no lock.
struct HandleTable
{
    std::mutex mutex;
    std::unordered_map<SceneObject*, SceneObjectHandle*> heads;
};

HandleTable& handleTable()
{
    static HandleTable* table = new HandleTable; // outlives every static that holds a handle
    return *table;
}

} // namespace

void SceneObjectHandle::set(SceneObject* object)
{
    if (object == m_object)
        return;
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    if (m_object) {
        if (m_prev) {
            m_prev->m_next = m_next;
        } else {
            auto it = table.heads.find(m_object);
            if (it != table.heads.end()) {
                if (m_next)
                    it->second = m_next;
                else
                    table.heads.erase(it);
            }
        }
        if (m_next)
            m_next->m_prev = m_prev;
        m_prev = m_next = nullptr;
    }
    m_object = object;
    if (object) {
        SceneObjectHandle*& head = table.heads[object];
        m_next = head;
        if (head)
            head->m_prev = this;
        head = this;
    }
}

void SceneObjectHandle::objectDestroyed(SceneObject* object)
{
    HandleTable& table = handleTable();
    std::lock_guard<std::mutex> lock(table.mutex);
    auto it = table.heads.find(object);
    if (it == table.heads.end())
        return;
    SceneObjectHandle* h = it->second;
    while (h) {
        SceneObjectHandle* next = h->m_next;
        h->m_object = nullptr;
        h->m_prev = h->m_next = nullptr;
        h = next;
    }
    table.heads.erase(it);
}
