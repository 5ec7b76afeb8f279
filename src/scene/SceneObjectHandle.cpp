#include "scene/SceneObjectHandle.h"

#include "scene/SceneObject.h"

// The handles of each object form a list through the handles themselves, headed in the object,
// so that setting a handle touches only the handle, its neighbours and the object: no table
// and no lock. Handles belong to the main thread, as the objects do: jobs hold them only in
// callbacks that run and are destroyed on the main thread, and physics reports reach objects
// there too.

void SceneObjectHandle::set(SceneObject* object)
{
    if (object == m_object)
        return;
    if (m_object) {
        if (m_prev)
            m_prev->m_next = m_next;
        else
            m_object->m_handles = m_next;
        if (m_next)
            m_next->m_prev = m_prev;
        m_prev = m_next = nullptr;
    }
    m_object = object;
    if (object) {
        m_next = object->m_handles;
        if (m_next)
            m_next->m_prev = this;
        object->m_handles = this;
    }
}

void SceneObjectHandle::objectDestroyed(SceneObject* object)
{
    if (!object)
        return;
    SceneObjectHandle* h = object->m_handles;
    object->m_handles = nullptr;
    while (h) {
        SceneObjectHandle* next = h->m_next;
        h->m_object = nullptr;
        h->m_prev = h->m_next = nullptr;
        h = next;
    }
}
