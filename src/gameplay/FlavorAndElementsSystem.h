#pragma once
// The effects prefab nested in a creature or prop shows the sauces and elemental states that
// the host's parts carry as tags: every tick it reads the tags of the host's parts tagged
// "Elements" and sets its own effect triggers' met flags, so the triggers see rising and
// falling edges and show or revert their effects without conditions of their own.

#include "scene/ClassObject.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObjectHandle.h"
#include "scene/Tags.h"

#include <array>
#include <vector>

class FlavorAndElementsSystem : public ClassSystem
{
public:
    static constexpr irr::u32 kTagCount = 29;
    static constexpr irr::u32 kTriggerCount = 38;

    explicit FlavorAndElementsSystem(ClassObject* classObject);

    void update(irr::u32 timeMs) override;
    void reset() override { update(0); }

    // The class object that holds the effects prefab, null at the level root or once gone.
    ClassObject* getHostClass() const;
    bool hasManualUpdate() const { return m_manualUpdate; }
    // The host's parts tagged "Elements" when the system was made; parts deleted since read null.
    const std::vector<SceneObjectHandle>& getElementObjects() const { return m_elementObjects; }

private:
    void setTrigger(irr::u32 index, bool met);

    SceneObjectHandle m_hostClass;
    bool m_manualUpdate = false;
    std::vector<SceneObjectHandle> m_elementObjects;
    std::array<TagRef, kTagCount> m_tags;
    std::array<ObjectReference, kTriggerCount> m_triggers;
    std::array<bool, kTagCount> m_present{}; // scratch for one update
};
