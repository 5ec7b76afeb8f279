#pragma once

#include "core/attributes/AttributeSet.h"

#include "scene/ObjectRegistryTestLevel.h"
#include "scene/SceneObject.h"

#include <ISceneNode.h>

#include <cmath>
#include <memory>

namespace test {

struct DropAttributes
{
    void operator()(irr::IReferenceCounted* p) const { p->drop(); }
};
using AttributeSetPtr = std::unique_ptr<AttributeSet, DropAttributes>;

// A scene object that answers a given type id, for the type filters of object look-ups.
class TypedObject : public SceneObject
{
public:
    TypedObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id, irr::s32 type)
        : SceneObject(parent, manager, id, type)
    {}
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(m_typeId);
    }
};

// A test level for animators: attaching one to a node (the node keeps it) and running the
// node's animators for frames of a given length, the engine clock following the frames.
class AnimatorTestLevel : public TestLevel
{
protected:
    template <typename A>
    A* attach(irr::scene::ISceneNode* node, A* animator)
    {
        node->addAnimator(animator);
        animator->drop();
        return animator;
    }
    void run(irr::scene::ISceneNode* node, int frames, irr::f32 seconds, irr::u32 startMs = 0)
    {
        for (int i = 0; i < frames; ++i) {
            setFrameDelta(seconds);
            node->OnAnimate(startMs + static_cast<irr::u32>(std::lround((i + 1) * seconds * 1000.f)));
        }
    }
};

} // namespace test
