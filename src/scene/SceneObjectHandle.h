#pragma once

class SceneObject;

// A pointer to a scene object that becomes null when the object is destroyed. Caches and
// maps that keep objects across frames hold them through this, never as raw pointers.
// Main thread only, like the objects: setting one is a few pointer writes.
class SceneObjectHandle
{
public:
    SceneObjectHandle() = default;
    explicit SceneObjectHandle(SceneObject* object) { set(object); }
    SceneObjectHandle(const SceneObjectHandle& other) { set(other.m_object); }
    SceneObjectHandle& operator=(const SceneObjectHandle& other)
    {
        if (this != &other)
            set(other.m_object);
        return *this;
    }
    ~SceneObjectHandle() { set(nullptr); }

    SceneObject* get() const { return m_object; }
    void set(SceneObject* object);
    void reset() { set(nullptr); }

    // Clears every handle that holds the object; the object's destructor calls this.
    static void objectDestroyed(SceneObject* object);

private:
    SceneObject* m_object = nullptr;
    SceneObjectHandle* m_prev = nullptr; // other handles of the same object
    SceneObjectHandle* m_next = nullptr;
};
