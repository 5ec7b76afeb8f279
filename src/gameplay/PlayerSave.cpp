// The player's choices kept in the save slot between levels: the pack, the selected tool and
// lure, and the pack limit.

#include "gameplay/PlayerObject.h"

#include "gameplay/PlayerAccess.h"
#include "gameplay/PlayerSaveKeys.h"

#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveFile.h"
#include "levels/SaveManager.h"

using namespace irr;

namespace {

// The level-file lure paths of older saves and the definitions that replaced them.
struct LurePathUpgrade
{
    const char* saved;
    const char* current;
};
constexpr LurePathUpgrade kLurePathUpgrades[] = {
    {"Content/Levels/Tools/Sauce_Chocolate.irr", "Content/Definitions/Tools/Sauce_Chocolate.xml"},
    {"Content/Levels/Tools/Sauce_Cheese.irr", "Content/Definitions/Tools/Sauce_Cheese.xml"},
    {"Content/Levels/Tools/Sauce_Honey.irr", "Content/Definitions/Tools/Sauce_Honey.xml"},
    {"Content/Levels/Tools/Sauce_HotSauce.irr", "Content/Definitions/Tools/Sauce_HotSauce.xml"},
    {"Content/Levels/Tools/Sauce_Ketchup.irr", "Content/Definitions/Tools/Sauce_Ketchup.xml"},
    {"Content/Levels/Tools/Sauce_PeanutButter.irr", "Content/Definitions/Tools/Sauce_PeanutButter.xml"},
    {"Content/Levels/Tools/Sauce_Ranch.irr", "Content/Definitions/Tools/Sauce_Ranch.xml"},
};

} // namespace

// The deleter's body lives here because PlayerSaveKeys.h makes SaveKeys a complete type in this
// file; deleting it where it is only declared would skip the destructors of its names.
void PlayerObject::SaveKeysDeleter::operator()(SaveKeys* keys) const { delete keys; }

core::stringc PlayerObject::upgradeLurePath(const core::stringc& saved)
{
    for (const LurePathUpgrade& upgrade : kLurePathUpgrades)
        if (saved == upgrade.saved)
            return upgrade.current;
    return saved;
}

void PlayerObject::claimPack()
{
    // Every player owns the pack.
    if (SaveManager* saveManager = playerSaves())
        saveManager->setInventoryCount(kPackPath, 1);
}

void PlayerObject::markDefinitionScanned()
{
    if (SaveManager* saveManager = playerSaves())
        saveManager->setScanned(kDefinitionPath, true);
}

void PlayerObject::readSavedChoices()
{
    // The keys are made once, and before the save manager is looked up, so they exist after this
    // call even when there is no save to read.
    if (!m_saveKeys)
        m_saveKeys.reset(new SaveKeys);
    SaveManager* saveManager = playerSaves();
    if (!saveManager)
        return;
    saveManager->getStringAttribute(SC_Save, "SelectedToolPath", "", m_selectedToolPath);
    saveManager->getStringAttribute(SC_Save, "SelectedLurePath", "", m_selectedLurePath);
    // The upgraded path is kept in the member only; the slot still holds the old text until
    // writeSavedChoices stores the member.
    m_selectedLurePath = upgradeLurePath(m_selectedLurePath);
    // The pack holds at least six creatures.
    m_inventoryLimit = saveManager->getIntAttribute(SC_Save, m_saveKeys->packLimit);
    // A stored 4 is raised to 6 and written back, so the slot and the member agree; a stored 10 is
    // left alone.
    if (m_inventoryLimit <= 6) {
        m_inventoryLimit = 6;
        saveManager->setIntAttribute(SC_Save, m_saveKeys->packLimit, m_inventoryLimit);
    }
}

// The tool path comes from the caller and m_selectedToolPath is not touched, while the lure path
// is taken from the member.
void PlayerObject::writeSavedChoices(const char* toolPath)
{
    SaveManager* saveManager = playerSaves();
    if (!saveManager)
        return;
    saveManager->setStringAttribute(SC_Save, "SelectedToolPath", "", toolPath);
    saveManager->setStringAttribute(SC_Save, "SelectedLurePath", "", m_selectedLurePath.c_str());
}

void PlayerObject::connectInventoryHandler(OwnerLinkList* links)
{
    if (SaveManager* saveManager = playerSaves())
        saveManager->inventoryChanged.addHandler(
            Callback<const char*, int, int, int>(this, &PlayerObject::onInventoryChanged), links);
}
