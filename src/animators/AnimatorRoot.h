#pragma once

#include "scene/PropertyTable.h"

#include <ISceneNodeAnimator.h>

class AttributeFilter;

// What the game adds to every animator of its own beside the engine's interface: an id,
// the animator's position in the file it was loaded from, and the enabled and reversed
// switches. Engine animators lack these, so code that walks a node's animator list tests
// each entry with a checked cast.
class AnimatorRoot : public irr::scene::ISceneNodeAnimator
{
public:
    // Every accessor of an animator class receives the animator as an AnimatorRoot.
    using PropertyOwner = AnimatorRoot;

    // Writes the class's attribute table: "ID", "Enabled" and "Reversed" for the root.
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    // Reads the table: "ID" and "Enabled" always (a missing one reads as the set's default),
    // "Reversed" only when present.
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;
    // The class's attribute table; each class with attributes of its own overrides this with
    // its static properties().
    virtual const PropertyTable& getPropertyTable() const { return properties(); }
    static const PropertyTable& properties();
    // What a write leaves out this time; a derived class adds its own after its base's.
    virtual void chooseAttributesToWrite(AttributeFilter& /*filter*/,
                                         irr::io::SAttributeReadWriteOptions* /*options*/) const
    {}
    // What a read leaves alone this time.
    virtual void chooseAttributesToRead(AttributeFilter& /*filter*/) const {}
    irr::scene::ESCENE_NODE_ANIMATOR_TYPE getType() const override { return irr::scene::ESNAT_UNKNOWN; }
    bool OnEvent(const irr::SEvent&) override { return false; }

    virtual irr::s32 getID() const { return m_id; }
    virtual void setID(irr::s32 id) { m_id = id; }
    // The animator's position among its node's animators in the loaded file; -1 when made at run time.
    virtual irr::s32 getListIndex() const { return m_listIndex; }
    virtual void setListIndex(irr::s32 index) { m_listIndex = index; }
    virtual bool isEnabled() const { return m_enabled; }
    virtual void setEnabled(bool enabled) { m_enabled = enabled; }
    virtual bool isReversed() const { return m_reversed; }
    virtual void setReversed(bool reversed) { m_reversed = reversed; }

protected:
    irr::s32 m_id = 0;
    irr::s32 m_listIndex = -1;
    bool m_enabled = true;
    bool m_reversed = false;
};

// The animator as one of the game's, or null for an engine animator.
inline AnimatorRoot* animatorRootCast(irr::scene::ISceneNodeAnimator* animator)
{
    return dynamic_cast<AnimatorRoot*>(animator);
}
