#pragma once
// Tools and traps: the system of a class whose definition's Category is "Tool". It gives the
// tool a kind from its class file's name and lists it in the process-wide tool lists that the
// player's tool slots and the HUD read. The tool's state lives in its prefab's variables
// ("TrapHeld", "TrapActive", "IsTrapOpen", "IsTrapBroken") and triggers, read here. Each tick
// it works out where the tool is and whether the player aims at it, lets the player pick it up
// or use it, and breaks it when it falls out of the world, its slot key recalls it or its
// joints are overloaded; a broken tool flies apart, fades and returns to the player's hands.
// Its HUD marks (the slot, the sticker above it, a snap trap's countdown) are kept up to date
// on the game's running tick; the HUD draws the sticker through drawIndicator.

#include "scene/ClassObject.h"
#include "scene/SceneObjectHandle.h"

#include <SColor.h>
#include <irrString.h>
#include <position2d.h>
#include <rect.h>
#include <vector3d.h>

#include <memory>
#include <vector>

class InputActionMap;
class OwnerLinkList;
class PlayerObject;
class SceneObject;
class TimerSticker;
class VariableObject;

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
    static constexpr irr::f32 kOutOfWorldY = -200.f;
    static constexpr irr::f32 kOverloadSquared = 1000000000.f;
    static constexpr irr::f32 kNearIndicatorDistance = 40.f;
    static constexpr const irr::c8* kBrokenStickerPath = "Content/Screens/Stickers/Tools/trapExplosion_128x128.dds";
    static constexpr const irr::c8* kIndicatorStickerPath = "Content/Screens/Stickers/Tools/IndicatorSticker_64x64.dds";
    static constexpr const irr::c8* kTickSound = "GameAudio/Sfx/Tools/BoxTrap/CountdownTimer/CountdownTimer";
    static constexpr const irr::c8* kBreakFreeSound = "GameAudio/Sfx/Tools/BoxTrap/CountdownTimer/TrapBreakFree";
    // The outline of the tool the player holds, and of a highlighted tool.
    static constexpr irr::u32 kHighlightColor = 0xFFFFD040;
    // Prefab object ids.
    static constexpr irr::s32 kCaughtVariableId = 43;
    static constexpr irr::s32 kCountdownVariableId = 402;
    static constexpr irr::s32 kSnapTrapVertexColorPart = 6010;
    static constexpr irr::s32 kLaunchPadThrownPart = 7007;
    static constexpr irr::s32 kTakenItemPart = 3104;
    static constexpr irr::s32 kTakenItemSound = 3108;
    static constexpr irr::s32 kDestroyableObjectId = 75757575;

    // Joins the all-tools list, the placeable list when placeable, and the cycle list unless
    // an earlier placeable tool has the same class file (a duplicate).
    ToolSystem(ClassObject* classObject, bool placeable);
    // Leaves every list it joined, so a replaced or deleted tool is never found there.
    ~ToolSystem() override;

    void update(irr::u32 timeMs) override;
    void postUpdate(irr::u32 timeMs) override;
    // The settle time starts again; the joints are not looked up again.
    void reset() override;
    void onInventoryChanged(const irr::c8* item, irr::s32 delta, irr::s32 count) override;

    irr::s32 getKind() const { return m_kind; }
    bool isPlaceable() const { return m_placeable; }
    // Written again by the creating class object from its definition's "Placeable".
    void setPlaceable(bool placeable);
    bool isDuplicate() const { return m_duplicate; }
    // The tool's position in the cycle list, -1 without one.
    irr::s32 getCycleIndex() const { return m_cycleIndex; }
    // Set by the cycle list's re-sort.
    void setCycleIndex(irr::s32 index) { m_cycleIndex = index; }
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
    // ---- what the HUD's tool panel and wheel ask ----
    // The tool's icon on the panel and the wheel (null without one).
    irr::video::ITexture* getIcon() const;
    // Its icon while it is placed or broken, else null.
    irr::video::ITexture* getStatusIcon() const;
    // Its state allows a HUD action (neither 2 nor 5).
    bool isStateUsable() const;
    // Its object of id 75757575 holds a non-zero value.
    bool hasPlacedValue() const;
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
    bool isTripwireArmed() const;
    bool isTripwireIdle() const;
    // The HUD offers its tool-destroy action only for such tools.
    bool isDestroyable() const;
    // The broken sticker while the tool breaks or was reported broken, else null.
    irr::video::ITexture* getBrokenIcon() const;
    irr::video::SColor getStickerColor() const;
    TimerSticker* getSticker() const { return m_sticker.get(); }

    // ---- the per-tick steps (update runs them in order) ----
    void updateBounds();
    void updateTool();
    // True once the snap trap's joints have been overloaded for 0.1 s after the settle second.
    bool checkPhysicsInstability();
    void breakAll();
    void breakTool();
    void breakPart(SceneObject* object, bool throwPart);
    void fadeBrokenTool(irr::f32 progress);
    void restoreBrokenTool();

    // ---- indicators (the HUD calls drawIndicator once per frame) ----
    void onRunningTick();
    void updateIndicator();
    void drawIndicator();
    // Lowers the maximum to the smallest escape time of the caught creatures and starts the
    // countdown variable there.
    void updateSnapTrapTimer(irr::f32& maximum);
    // The countdown's seconds: centred, outlined, in the sticker's font (no parent).
    void createStickerText();

    // ---- state the player, the HUD and tests read ----
    const irr::core::vector3df& getCenter() const { return m_center; }
    const irr::core::vector3df& getGrabPoint() const { return m_grabPoint; }
    bool isPicked() const { return m_picked; }
    bool wasUsedThisTick() const { return m_usedThisTick; }
    bool isBreakingStarted() const { return m_breakingStarted; }
    irr::f32 getBreakDuration() const { return m_breakDuration; }
    irr::f32 getUnstableTime() const { return m_unstableTime; }
    const irr::core::recti& getSlotRect() const { return m_slotRect; }
    irr::video::SColor getIndicatorColor() const { return m_indicatorColor; }
    const irr::core::position2di& getScreenPosition() const { return m_screenPos; }
    bool isIndicatorShown() const { return m_indicatorShown; }
    irr::f32 getIndicatorAlpha() const { return m_indicatorAlpha; }
    bool isFar() const { return m_far; }
    irr::video::ITexture* getHudIcon(irr::s32 which) const { return which == 2 ? m_hudIcon2 : m_hudIcon1; }
    irr::s32 getCycleAction(irr::s32 slot) const { return slot >= 0 && slot < 6 ? m_cycleActions[slot] : -1; }
    std::size_t getJointCount() const { return m_jointObjects.size(); }
    std::size_t getToolPartCount() const { return m_toolParts.size(); }

private:
    // The prefab's objects the tool reads every tick, looked up once per class load and kept
    // through handles (a look-up by name or id every tick would allocate).
    SceneObject* prefabObject(irr::s32 id, irr::s32 type) const;
    VariableObject* variable(const irr::c8* name) const;
    irr::f32 objectFloat(irr::s32 id) const;
    bool isVariableSet(const irr::c8* name) const;
    bool isTriggerMet(irr::s32 id) const;
    void runTrigger(irr::s32 id) const;
    void setVariable(const irr::c8* name, irr::f32 value) const;
    PlayerObject* player() const;
    bool partsCarryTag(irr::s32 tagId) const;
    void loadDefinition();
    irr::video::ITexture* loadTexture(const irr::c8* path, const irr::c8* attributeName) const;
    void playDefinitionSound(const irr::c8* attributeName, const irr::core::vector3df* position) const;
    // The physics objects and every scene object at or below the class, nested classes left out.
    void collectOwnObjects(irr::s32 type, std::vector<SceneObject*>& out) const;
    void cancelTriggerTimers() const;
    void finishBreakTimer();

    struct CachedObject
    {
        irr::s32 id = 0;
        irr::core::stringc name;
        SceneObjectHandle object;
    };
    mutable std::vector<CachedObject> m_prefabObjects;
    std::vector<SceneObjectHandle> m_parts;
    std::vector<SceneObjectHandle> m_toolParts;
    std::vector<SceneObjectHandle> m_jointObjects;
    SceneObjectHandle m_player;
    InputActionMap* m_actions = nullptr;
    bool m_useActionEnabled = false;
    irr::s32 m_toolTag = 0;
    irr::s32 m_heldTag = 0;
    irr::s32 m_onFireTag = 0;
    irr::s32 m_frozenTag = 0;
    irr::s32 m_cycleIndex = -1;
    irr::core::vector3df m_center{0.f, -10000.f, 0.f};
    irr::core::vector3df m_grabPoint;
    bool m_picked = false;
    bool m_wasPicked = false;
    bool m_usedThisTick = false;
    bool m_hoverRequested = false;
    std::unique_ptr<TimerSticker> m_sticker;
    irr::f32 m_fadeProgress = 0.f;
    irr::f32 m_breakDuration = 3.f;
    bool m_duplicate = false;
    irr::s32 m_kind = TK_OTHER;
    irr::core::recti m_slotRect{0, 0, 0, 0};
    irr::f32 m_settleTime = 0.f;
    irr::f32 m_unstableTime = 0.f;
    bool m_breakingStarted = false;
    bool m_hideAfterAnimate = false;
    bool m_brokenReported = false;
    bool m_placeable = false;
    bool m_testLevel = false;
    bool m_finalBattle = false;
    irr::video::ITexture* m_slotIcon = nullptr;
    irr::video::ITexture* m_hudIcon1 = nullptr;
    irr::video::ITexture* m_hudIcon2 = nullptr;
    irr::video::ITexture* m_brokenSticker = nullptr;
    irr::video::ITexture* m_indicatorSticker = nullptr;
    irr::video::SColor m_indicatorColor{0};
    irr::core::position2di m_screenPos{0, 0};
    bool m_indicatorShown = false;
    irr::f32 m_indicatorAlpha = 0.f;
    bool m_far = false;
    irr::core::stringc m_definitionPath;
    bool m_ownedBefore = false;
    irr::core::stringc m_previewPath;
    irr::s32 m_cycleActions[6] = {-1, -1, -1, -1, -1, -1};
    // The running-tick handler, removed with the tool.
    std::unique_ptr<OwnerLinkList> m_handlerLinks;
};

// Per-tick flags shared by every tool: a pick-up cursor is wanted over a tool that cannot be
// used; a tool was picked up or equipped this tick.
bool isToolHovered();
bool wasToolPickedUpThisTick();
bool wasToolEquippedThisTick();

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
