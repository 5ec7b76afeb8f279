// The player's equipment: the tool classes and lure slots found at each level load, and the
// selection of a tool and of a lure slot.

#include "gameplay/PlayerObject.h"

#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ClassObject.h"
#include "scene/SceneObjectTypes.h"

using namespace irr;

void PlayerObject::findToolClasses()
{
    m_toolManagerClass.reset();
    m_fallbackToolManagerClass.reset();
    m_lureSystemClass.reset();
    m_scopeClass.reset();
    LevelManager* levels = levelInfoManager();
    LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    if (!registry)
        return;
    for (SceneObject* object : registry->getKindList(LevelObjectRegistry::ClassObjects)) {
        auto* classObject = static_cast<ClassObject*>(sceneObjectCast(object, SOT_CLASS));
        if (!classObject)
            continue;
        const core::stringc& path = classObject->getFileName();
        if (!m_toolManagerClass.get() && path.find("Levels/Class_ToolManager") >= 0)
            m_toolManagerClass.set(classObject);
        if (!m_fallbackToolManagerClass.get() && path.find("ToolManager") >= 0)
            m_fallbackToolManagerClass.set(classObject);
        if (!m_lureSystemClass.get() && path.find("LureSystem") >= 0)
            m_lureSystemClass.set(classObject);
        if (!m_scopeClass.get() && path.find("ZorbsScope") >= 0)
            m_scopeClass.set(classObject);
    }
}
void PlayerObject::loadToolDefinitions() {}
void PlayerObject::resetPlaceableTools() {}
s32 PlayerObject::getLureCount(s32) const { return 0; }
video::ITexture* PlayerObject::getLureSlotIcon(s32) const { return nullptr; }
u32 PlayerObject::getLureColor(s32) const { return 0xFF62A7CFu; }
const wchar_t* PlayerObject::getLureName(s32) const { return L""; }
video::ITexture* PlayerObject::getSelectedLureIcon() const { return nullptr; }
bool PlayerObject::isLureSlotOwned(s32) { return false; }
void PlayerObject::cycleLureSlot(s32, bool) {}
const core::stringc& PlayerObject::getLurePath(s32 slot) const
{
    static const core::stringc empty;
    return slot >= 0 && static_cast<u32>(slot) < m_lurePaths.size() ? m_lurePaths[slot] : empty;
}
bool PlayerObject::isLureSlotUnlocked(s32) const { return false; }
void PlayerObject::equipTool(ClassObject*) {}
void PlayerObject::equipToolByIndex(s32) {}
void PlayerObject::equipToolByName(const c8*) {}
void PlayerObject::holdPlaceable(ClassObject*) {}
void PlayerObject::selectLureSlot(s32) {}
void PlayerObject::selectLureByName(const c8*) {}
void PlayerObject::refreshLureModel() {}
void PlayerObject::readLureCounts() {}
