#pragma once

#include "scene/ObjectReference.h"
#include "triggers/Action.h"

#include <irrString.h>

class ClassObject;

enum InventoryActionMode : irr::s32
{
    IA_ADD_QUANTITY = 0,
    IA_SET_QUANTITY,
    IA_ADD_TEMP,
    IA_SET_TEMP,
    IA_TRANSFER_TEMP,
    IA_MOVE_TEMP_TO_PERMANENT,
    IA_CLEAR_TEMP,
};

extern const irr::c8* const inventoryActionLiterals[];

// "Change Inventory": changes the player's permanent inventory (kept in the save) or the
// temporary inventory a class instance gathered, and moves temporary items on. Items are named
// by definition path; several paths may be joined by ",". Levels that players made leave the
// permanent inventory alone.
class ChangeInventoryAction : public Action
{
public:
    ACTION_TYPE(ChangeInventoryAction);

    void execute(TriggerEventInfo& event) override;
    bool logsItself() const override { return true; }

    const irr::c8* getLogText() const { return m_firingLog.c_str(); }

private:
    void applyToItem(const irr::c8* path, TriggerEventInfo& event);
    // Adds to the permanent count and tells the save's listeners.
    void addPermanent(const irr::c8* item, irr::s32 delta, irr::s32& before, irr::s32& after);
    bool mayWritePermanent();

    irr::core::stringc m_definitionPaths;
    irr::s32 m_inventoryAction = IA_ADD_QUANTITY;
    irr::s32 m_quantity = 1;
    ObjectReference m_searchObject;
    ObjectReference m_sourceClass;
    ObjectReference m_destClass;
    irr::core::stringc m_firingLog;
    bool m_warnedUserLevel = false;
};

void registerInventoryAction();
