#pragma once
// Tools and traps: the system of a class whose definition's Category is "Tool". It gives the
// tool a kind from its class file's name and lists it in the process-wide tool lists that the
// player's tool slots and the HUD read. The tool's state lives in its prefab's variables
// ("TrapHeld", "TrapActive", "IsTrapOpen", "IsTrapBroken") and triggers, read here.

#include "scene/ClassObject.h"

#include <SColor.h>
#include <irrString.h>

#include <vector>

class SceneObject;

namespace irr::video {
class ITexture;
}

// Tool kinds, from the class file's name.
enum ToolKind : irr::s32
{
    TK_OTHER = 0,
    TK_SNAP_TRAP = 1,
    TK_SLINGSHOT = 2,
    TK_SPINDLET_BALL = 3,
    TK_LAUNCH_PAD = 4,
    TK_HOOKSHOT = 5,
    TK_TRIPWIRE = 6,
};

class ToolSystem : public ClassSystem
{
public:
    // Joins the all-tools list, the placeable list when placeable, and the cycle list unless
    // an earlier placeable tool has the same class file (a duplicate).
    ToolSystem(ClassObject* classObject, bool placeable);
    // Leaves every list it joined, so a replaced or deleted tool is never found there.
    ~ToolSystem() override;

    void update(irr::u32 timeMs) override;
    void reset() override;
    void onInventoryChanged(const irr::c8* item, irr::s32 delta, irr::s32 count) override;

    irr::s32 getKind() const { return m_kind; }
    bool isPlaceable() const { return m_placeable; }
    // Written again by the creating class object from its definition's "Placeable".
    void setPlaceable(bool placeable);
    bool isDuplicate() const { return m_duplicate; }
    // The tool's position in the cycle list, -1 without one.
    irr::s32 getCycleIndex() const { return m_cycleIndex; }
    irr::f32 getSettleTime() const { return m_settleTime; }

    // Slingshots and hookshots are held like weapons and never count as held in the trap sense.
    bool isHoldable() const;
    bool isHeld() const;
    bool isActive() const;
    bool isBroken() const;
    bool isOpen() const;
    bool isBusy() const;
    // The tool may fire now (player 0's action map decides which action holds it down).
    bool canFire() const;
    // Held in the trap sense; for tripwires, any tripwire held.
    bool isAnyHeld() const;
    // The class object of the first held placeable tool of the same kind, else this one's.
    ClassObject* findHeldOfSameKind() const;
    // The inventory holds the tool (or the level is a test level).
    bool isOwned() const;
    bool isOnFire() const;
    bool isFrozen() const;
    // The tool goes into the inventory (and into the hands when they are empty).
    void collect();
    // The player takes the tool in hand.
    void pickUp();
    void setOutline(irr::video::SColor color);
    void setHighlighted(bool highlighted);
    void playHoldSound();
    // The HUD slot's icon, null while the slot is hidden.
    irr::video::ITexture* getSlotIcon() const { return m_slotIcon; }
    // The breaking fade's progress, 0 to 1.
    irr::f32 getFadeProgress() const { return m_fadeProgress; }
    const irr::core::stringc& getPreviewPath() const { return m_previewPath; }
    // The HUD's tool-destroy action.
    void markBroken();
    bool isBrokenReported() const { return m_brokenReported; }

private:
    bool isVariableSet(const irr::c8* name) const;
    bool isTriggerMet(irr::s32 id) const;

    irr::s32 m_kind = TK_OTHER;
    irr::s32 m_cycleIndex = -1;
    bool m_placeable = false;
    bool m_duplicate = false;
    bool m_brokenReported = false;
    irr::f32 m_settleTime = 0.f;
    irr::f32 m_fadeProgress = 0.f;
    irr::video::ITexture* m_slotIcon = nullptr;
    irr::core::stringc m_previewPath;
};

// The kind a class file name gives (first matching name wins: "SnapTrap", "SpinBB",
// "Tripwire", "Launchpad", "Hookshot", "Slingshot").
irr::s32 toolKindFromFileName(const irr::c8* fileName);

// The process-wide lists, in creation order.
const std::vector<ToolSystem*>& getAllTools();
const std::vector<ToolSystem*>& getPlaceableTools();
const std::vector<ToolSystem*>& getToolCycleList();

// Look-ups; an index outside a list gives null.
ToolSystem* findToolSystem(SceneObject* classObject);
ToolSystem* findToolSystemByKind(irr::s32 kind);
ToolSystem* getPlaceableTool(irr::s32 index);
ClassObject* getPlaceableToolObject(irr::s32 index);
ToolSystem* getToolSystem(irr::s32 index);
ClassObject* getToolObject(irr::s32 index);
// The HUD tool wheel's slot order and its inverse; -1 outside 0 to 5.
irr::s32 mapToolSlot(irr::s32 slot);
irr::s32 unmapToolSlot(irr::s32 slot);
// Re-sorts the cycle list by kind (1 to 6, then the rest) after a level has loaded.
void sortToolCycleList();
