#pragma once

// The hook through which a character's water-ripple particle object is made ready for the
// render pipeline's ripple pass: the particle layer sits beside the characters, so app fills it.

#include <ISceneNode.h>

#include <functional>

class SceneObject;

struct WaterRippleServices
{
    // Marks the particle system of the ripple object as drawn only by the ripple pass and
    // returns the node that draws it (empty hook, or null: the object enters no ripple list).
    std::function<irr::scene::ISceneNode*(SceneObject* particles)> prepareEmitter;
};

WaterRippleServices& waterRippleServices();

// The ripple pass's reference to a character's emitter node: one grab while listed, given up
// (and the node taken off the level manager's list) when the character goes.
class RippleEmitterEntry
{
public:
    RippleEmitterEntry() = default;
    RippleEmitterEntry(const RippleEmitterEntry&) = delete;
    RippleEmitterEntry& operator=(const RippleEmitterEntry&) = delete;
    ~RippleEmitterEntry() { release(); }

    void set(irr::scene::ISceneNode* node);
    void release();
    irr::scene::ISceneNode* get() const { return m_node; }

private:
    irr::scene::ISceneNode* m_node = nullptr;
};
