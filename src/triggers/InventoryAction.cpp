/*
 * Changes item counts in the permanent inventory, or in the temporary one of a class object, when
 * a trigger fires. execute() splits the path list and hands the pieces to applyToItem(), which
 * settles the item's name and then runs the chosen mode. Permanent changes depend on
 * mayWritePermanent() and go through the hooks of TriggerServices, while temporary ones are made
 * directly on the ClassObject. The pieces of one firing share m_firingLog, which is emptied first
 * and logged last.
 */
#include "triggers/InventoryAction.h"

#include "core/util/TextUtils.h"
#include "scene/ClassObject.h"
#include "scene/DataObject.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectTypes.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"
#include "triggers/TextNumbers.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerServices.h"

#include <IAttributes.h>

#include <string>
#include <utility>
#include <vector>

using namespace irr;

// The position of a text is its InventoryActionMode value, so both must keep the same order: index
// 4 is IA_TRANSFER_TEMP. The null ends the list.
const c8* const inventoryActionLiterals[] = {
    "Add/Subtract Quantity",   "Set Quantity",           "Add/Subtract Temp Inventory", "Set Temp Inventory",
    "Transfer Temp Inventory", "Move Temp to Permanent", "Clear Temp Inventory",        nullptr};

namespace {

// Two creatures moved into the inventory at once earn this achievement.
constexpr const c8* kPairOfCreaturesAchievement = "Pair";

// With selfAllowed, an object that is itself a ClassObject is its own answer; otherwise the scene
// service looks up the owner. The result is null for a null object, an unset service or an owner
// of another type, so callers must test it.
ClassObject* owningClass(SceneObject* object, bool selfAllowed)
{
    if (!object)
        return nullptr;
    if (selfAllowed)
        if (auto* self = dynamic_cast<ClassObject*>(object))
            return self;
    const auto& find = sceneServices().findOwningClassObject;
    return find ? dynamic_cast<ClassObject*>(find(object)) : nullptr;
}

// A copy: adding to a temporary inventory may reorder or grow the one being read.
std::vector<std::pair<std::string, s32>> tempEntries(ClassObject* object) { return object->getTempInventory(); }

} // namespace

ChangeInventoryAction::ChangeInventoryAction(SceneObject* owner) : Action(owner) { m_typeIndex = AT_CHANGE_INVENTORY; }

// A level counts as user-made only if the hook is set and says so; without the hook, writing is
// allowed.
bool ChangeInventoryAction::mayWritePermanent()
{
    const auto& userLevel = sceneServices().isUserLevel;
    if (!userLevel || !userLevel())
        return true;
    // The flag limits the warning to once per action object, however often the trigger fires or
    // however many paths it has.
    if (!m_warnedUserLevel) {
        m_warnedUserLevel = true;
        logWithObject("Warning: Change Inventory leaves the permanent inventory alone in a user-made level",
                      getLogObject(), false);
    }
    return false;
}

// The count is read on both sides of the change, so the order of these calls matters. Without a
// getInventoryCount hook both counts are reported as 0.
void ChangeInventoryAction::addPermanent(const c8* item, s32 delta, s32& before, s32& after)
{
    TriggerServices& services = triggerServices();
    before = services.getInventoryCount ? services.getInventoryCount(item) : 0;
    if (services.addInventoryCount)
        services.addInventoryCount(item, delta);
    // Read back rather than computed as before + delta, so listeners get the count the inventory
    // itself reports.
    after = services.getInventoryCount ? services.getInventoryCount(item) : 0;
    if (services.inventoryChanged)
        services.inventoryChanged(item, delta, before, after);
    if (services.showCaptureCard)
        services.showCaptureCard(item, delta, after);
}

void ChangeInventoryAction::execute(TriggerEventInfo& event)
{
    m_firingLog = "";
    // Without a comma the text goes through in one call even when it is empty. Modes that need no
    // path, such as "Clear Temp Inventory", rely on that call, and so does the fallback to the
    // triggering object.
    if (m_definitionPaths.findFirst(',') < 0) {
        applyToItem(m_definitionPaths.c_str(), event);
    } else {
        // The pieces are cut from a local copy, so a change to m_definitionPaths during the calls
        // can't disturb the walk.
        const core::stringc paths = m_definitionPaths;
        forEachCommaPiece(paths, [&](const c8* path) { applyToItem(path, event); });
    }
    logExecution(m_firingLog.c_str(), nullptr);
}

// Runs once per path. Modes that ignore the path do their work on the first call; after a transfer
// or a move has cleared its source, a later call finds no entries left there.
void ChangeInventoryAction::applyToItem(const c8* path, TriggerEventInfo& event)
{
    SceneObject* context = getContextObject(event);
    SceneObject* search = nullptr;
    // A set search object wins over the triggering object, which is used only when no path was
    // given.
    if (m_searchObject.isSet())
        search = resolveObjectReference(context, m_searchObject, 0);
    else if (!*path)
        search = event.triggeringObject;
    auto* sourceVariable = dynamic_cast<VariableObject*>(search);
    SceneObject* data = search;
    // Anything but a data object is traced to its class instance, whose data object then names the
    // item.
    if (data && data->getType() != static_cast<scene::ESCENE_NODE_TYPE>(SOT_DATA)) {
        ClassObject* owner = owningClass(data, true);
        data = owner ? owner->getDataObject() : nullptr;
    }
    // The item's name is settled in rising priority: the written path, the path of the data object
    // found, then the text of a variable.
    core::stringc item = path;
    if (data) {
        if (auto* dataObject = dynamic_cast<DataObject*>(data))
            item = dataObject->getDefinitionPathText();
    }
    // Only variable text containing ".xml" is taken as a path. A variable holding "12" leaves the
    // item as it was, one holding "b.xml" replaces it.
    if (sourceVariable) {
        const core::stringc text(sourceVariable->getValueText());
        if (text.find(".xml") >= 0)
            item = text;
    }

    TriggerServices& services = triggerServices();
    switch (m_inventoryAction) {
    case IA_ADD_QUANTITY: {
        if (!mayWritePermanent())
            return;
        s32 before = 0, after = 0;
        addPermanent(item.c_str(), m_quantity, before, after);
        return;
    }
    case IA_SET_QUANTITY:
        if (mayWritePermanent() && services.setInventoryCount)
            services.setInventoryCount(item.c_str(), m_quantity);
        return;
    case IA_TRANSFER_TEMP: {
        auto* source = dynamic_cast<ClassObject*>(resolveObjectReference(context, m_sourceClass, SOT_CLASS));
        auto* dest = dynamic_cast<ClassObject*>(resolveObjectReference(context, m_destClass, SOT_CLASS));
        if (!dest)
            dest = owningClass(context, false);
        // Onto itself the transfer would add and then clear: the items would be lost.
        if (!source || !dest || source == dest)
            return;
        for (const auto& [name, count] : tempEntries(source)) {
            if (name.empty())
                continue;
            dest->addToTempInventory(name.c_str(), count);
            m_firingLog += name.c_str();
            m_firingLog += ": ";
            m_firingLog += count;
            m_firingLog += " ";
        }
        source->clearTempInventory();
        return;
    }
    // The remaining modes all work on the temporary inventory of the class that owns the context
    // object, so they share one lookup below and do nothing without an owner.
    default: break;
    }
    ClassObject* owner = owningClass(context, false);
    if (!owner)
        return;
    switch (m_inventoryAction) {
    case IA_ADD_TEMP:
        if (!item.empty()) {
            owner->addToTempInventory(item.c_str(), m_quantity);
            m_firingLog += item;
            m_firingLog += ": ";
            m_firingLog += m_quantity;
            m_firingLog += " ";
        }
        break;
    case IA_SET_TEMP: owner->setTempInventoryCount(item.c_str(), m_quantity); break;
    case IA_MOVE_TEMP_TO_PERMANENT: {
        if (!mayWritePermanent())
            return;
        // Counts creatures within this one move only. Two entries of 1 reach the limit of 2, and
        // so does a single entry with a count of 2.
        s32 creatures = 0;
        for (const auto& [name, count] : tempEntries(owner)) {
            if (name.empty())
                continue;
            s32 before = 0, after = 0;
            addPermanent(name.c_str(), count, before, after);
            m_firingLog += name.c_str();
            m_firingLog += ": ";
            m_firingLog += before;
            m_firingLog += " --> ";
            m_firingLog += after;
            m_firingLog += " ";
            if (name.find("/Bugs/") != std::string::npos)
                creatures += count;
        }
        if (creatures >= 2 && services.unlockAchievement)
            services.unlockAchievement(kPairOfCreaturesAchievement);
        owner->clearTempInventory();
        break;
    }
    case IA_CLEAR_TEMP: owner->clearTempInventory(); break;
    default: break;
    }
}

void ChangeInventoryAction::serializeAttributes(io::IAttributes* out, io::SAttributeReadWriteOptions* options) const
{
    if (!out)
        return;
    Action::serializeAttributes(out, options);
    // A value outside the enum is written as mode 0, which keeps the index inside the literal
    // table.
    const s32 mode = m_inventoryAction >= 0 && m_inventoryAction <= IA_CLEAR_TEMP ? m_inventoryAction : 0;
    out->addEnum("InventoryAction", mode, inventoryActionLiterals);
    // Only the attributes the mode uses are written; moving and clearing need none beyond the mode
    // itself.
    if (mode <= IA_SET_TEMP) {
        out->addString("DefinitionPath", m_definitionPaths.c_str());
        out->addString("SearchObjectID", m_searchObject.getText());
        out->addInt("Quantity", m_quantity);
    } else if (mode == IA_TRANSFER_TEMP) {
        out->addString("SourceClassObjectID", m_sourceClass.getText());
        out->addString("DestClassObjectID", m_destClass.getText());
    }
}

// An attribute that is absent leaves its member unchanged, whereas an unknown mode text falls back
// to adding to the permanent quantity.
void ChangeInventoryAction::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    if (!in)
        return;
    Action::deserializeAttributes(in, options);
    if (in->existsAttribute("InventoryAction")) {
        const s32 index = findStringIndex(in->getAttributeAsString("InventoryAction").c_str(), inventoryActionLiterals);
        m_inventoryAction = index < 0 ? IA_ADD_QUANTITY : index;
    }
    if (in->existsAttribute("DefinitionPath"))
        m_definitionPaths = in->getAttributeAsString("DefinitionPath");
    if (in->existsAttribute("Quantity"))
        m_quantity = in->getAttributeAsInt("Quantity");
    if (in->existsAttribute("SearchObjectID"))
        m_searchObject.parse(in->getAttributeAsString("SearchObjectID").c_str());
    if (in->existsAttribute("SourceClassObjectID"))
        m_sourceClass.parse(in->getAttributeAsString("SourceClassObjectID").c_str());
    if (in->existsAttribute("DestClassObjectID"))
        m_destClass.parse(in->getAttributeAsString("DestClassObjectID").c_str());
}

void registerInventoryAction()
{
    registerActionType(AT_CHANGE_INVENTORY,
                       [](SceneObject* owner) -> Action* { return new ChangeInventoryAction(owner); });
}
