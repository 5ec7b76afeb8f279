/*
 * Puts accessories, models and seam patches on a resident's body slots. applyAccessories reads
 * numbered path and part pairs from the resident's definition into m_accessories and hands each to
 * setPartDefinition. loadPartModel looks a slot up in that same list before it falls back to the
 * resident's own model. updatePatchVisibility derives the seam patches to show from the slots that
 * hold a foreign definition path. The remaining code warms or renames entries in the mesh cache,
 * passes the alternate shader on to the nose and checks whether model files exist.
 */
#include "gameplay/BlorvinObject.h"

#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "levels/SaveManager.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <ISceneManager.h>

#include <cstring>

using namespace irr;

namespace {

constexpr const c8* kMarnettaHairTop = "Content/Models/Blorvin/Accessories/MarnettaHairTop.obj";
constexpr const c8* kMarnettaHairSide = "Content/Models/Blorvin/Accessories/MarnettaHairSide.obj";

// Exact, case-sensitive: "head" names no slot.
s32 slotForName(const core::stringc& name)
{
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        if (name == bodyPartSlotNames[slot])
            return slot;
    return -1;
}

SaveManager* currentSaves()
{
    // Null when there is no level manager, so callers have to test the result before they use it.
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

} // namespace

void BlorvinObject::applyAccessories()
{
    // Saving pauses while the accessories go on; a pause that was already on stays on.
    SaveManager* saves = currentSaves();
    const bool savingWas = saves && saves->isSavingEnabled();
    if (saves)
        saves->setSavingEnabled(false);
    // While this flag is set, onPartTransformFinished sends no feeding events and plays no
    // reaction, and neither applyPartModel nor buildBodyParts merges the body mesh.
    m_deferMeshMerge = true;
    m_accessories.clear();
    if (io::IAttributes* definition = getDefinition()) {
        // Keys are numbered from 1 without gaps: with AccessoryPath1 and AccessoryPath3 but no
        // AccessoryPath2, the loop ends at 2 and the third is not read.
        for (s32 i = 1; i <= 9; ++i) {
            const core::stringc pathKey = core::stringc("AccessoryPath") + core::stringc(i);
            if (!definition->existsAttribute(pathKey.c_str()))
                break;
            const core::stringc path = definition->getAttributeAsString(pathKey.c_str());
            const core::stringc partKey = core::stringc("AccessoryPart") + core::stringc(i);
            const s32 slot = slotForName(definition->getAttributeAsString(partKey.c_str()));
            // An unknown part name or a refused path skips this entry alone; later numbers are
            // still read.
            if (slot < 0 || !acceptPartText(path.c_str(), pathKey.c_str()))
                continue;
            AccessoryEntry entry;
            entry.path = path;
            entry.slot = slot;
            m_accessories.push_back(entry);
        }
    }
    // The list is complete before the first part is set, because loadPartModel searches it by
    // slot.
    for (u32 i = 0; i < m_accessories.size(); ++i)
        setPartDefinition(m_accessories[i].slot, m_accessories[i].path.c_str(), true);
    m_deferMeshMerge = false;
    if (saves)
        saves->setSavingEnabled(savingWas);
}

void BlorvinObject::loadPartModel(PhysicsObject* partObject, s32 slot)
{
    // With several entries for one slot, the first in the list wins. Without an entry, the
    // resident's own model is set if its file exists; otherwise the part keeps the mesh it had,
    // which is none when applyPartModel has just cleared it.
    if (!partObject || slot < 0 || slot >= BPS_COUNT)
        return;
    // The resident's accessory for the slot is its own part there.
    for (u32 i = 0; i < m_accessories.size(); ++i)
        if (m_accessories[i].slot == slot) {
            const core::stringc path = m_accessories[i].path; // setPartDefinitionPath may touch the list
            setPartDefinitionPath(slot, path.c_str());
            partObject->setMeshFileName(path.c_str());
            partObject->reloadMaterialTexturesDefault();
            return;
        }
    const core::stringc path(getPartModelPath(slot).c_str());
    if (!path.empty() && isModelPresent(path.c_str())) {
        partObject->setMeshFileName(path.c_str());
        partObject->reloadMaterialTexturesDefault();
    }
}

void BlorvinObject::updatePatchVisibility()
{
    auto has = [this](s32 slot) { return !m_parts[static_cast<size_t>(slot)].definitionPath.empty(); };
    // Indexed by patch number. With slot 5 alone replaced, entry 2 is true and entries 0 and 4 are
    // false. With slots 3 and 5 both replaced, entry 0 is true while 2 and 4 are false, as no seam
    // between own and foreign limb is left there.
    const bool shown[kPatchCount] = {has(3),
                                     has(4),
                                     has(5) && !has(3),
                                     has(6) && !has(4),
                                     has(3) && !has(5),
                                     has(4) && !has(6),
                                     has(9) && !has(7),
                                     has(10) && !has(8),
                                     has(7) && !has(9),
                                     has(8) && !has(10),
                                     has(7),
                                     has(8)};
    for (s32 i = 0; i < kPatchCount; ++i) {
        PhysicsObject* patch = m_patches[static_cast<size_t>(i)];
        if (patch && patch->isVisible() != shown[i])
            patch->setVisible(shown[i]);
    }
}

void BlorvinObject::updateSideHair(const PartTransform* record, s32 slot)
{
    // Acts for this one resident when a head change, not a body change, comes in. If the new head
    // is not the hair top, the side hair in the right horn slot is hidden, unless the head slot's
    // definition still names the hair top.
    if (m_residentIndex != RI_MARNETTA || slot != BPS_HEAD || !record || record->body != 0)
        return;
    if (record->modelPath == kMarnettaHairTop)
        return;
    const BodyPart& horn = m_parts[BPS_HORN_RIGHT];
    if (horn.definitionPath == kMarnettaHairSide && m_parts[BPS_HEAD].definitionPath != kMarnettaHairTop
        && horn.partObject)
        horn.partObject->setVisible(false);
}

void BlorvinObject::preloadModels()
{
    scene::ISceneManager* manager = SceneManager;
    if (!manager)
        return;
    // The part and patch paths below are built from the base name, so it has to be current first.
    updateModelBaseName();
    auto preload = [this, manager](const core::stringc& path) {
        // getMesh leaves the loaded mesh in the scene manager's cache, so a later request for the
        // same path need not read the file again.
        if (path.size() >= 2 && isModelPresent(path.c_str()))
            manager->getMesh(path.c_str());
    };
    for (s32 slot = 0; slot < BPS_COUNT; ++slot)
        preload(core::stringc(getPartModelPath(slot).c_str()));
    for (s32 patch = 0; patch < kPatchCount; ++patch)
        preload(core::stringc(getPatchModelPath(patch).c_str()));
    if (io::IAttributes* definition = getDefinition())
        for (const c8* key : {"AccessoryPath1", "AccessoryPath2"}) {
            if (!definition->existsAttribute(key))
                continue;
            const core::stringc path = definition->getAttributeAsString(key);
            if (path.size() >= 2 && acceptPartText(path.c_str(), key))
                preload(path);
        }
}

void BlorvinObject::makeMeshesUnique()
{
    scene::ISceneManager* manager = SceneManager;
    scene::ISceneNode* node = getMeshNode();
    if (!manager || !node || node->getType() != scene::ESNT_ANIMATED_MESH)
        return;
    scene::IAnimatedMesh* mesh = static_cast<scene::IAnimatedMeshSceneNode*>(node)->getMesh();
    if (!mesh)
        return;
    scene::IMeshCache* cache = manager->getMeshCache();
    const io::path meshFile = getMeshFileName();
    // Renaming the cache entry frees the path: the next load of that file makes a fresh mesh, and
    // this resident keeps the present one to itself. Once renamed, the name no longer equals the
    // path, so a second call changes nothing.
    if (cache->getMeshName(mesh).getPath() == meshFile)
        cache->renameMesh(mesh, meshFile + "unique_load");
    scene::IAnimatedMesh* clips = getAnimationMesh();
    const io::path clipsFile = getUseAnimationFrom();
    // The clips can be the same mesh as the body; that one has been handled above.
    if (clips && clips != mesh && !clipsFile.empty() && cache->getMeshName(clips).getPath() == clipsFile)
        cache->renameMesh(clips, clipsFile + "unique_load");
}

void BlorvinObject::setAltShaderVariant(bool on)
{
    CharacterObject::setAltShaderVariant(on);
    // The nose is a physics object of its own, so it doesn't follow the body's variant unless
    // told.
    if (PhysicsObject* nose = m_parts[BPS_NOSE].partObject) {
        copySauceTo(*nose);
        nose->setAltShaderVariant(on);
    }
}

bool BlorvinObject::hasHeadwear() const
{
    switch (m_residentIndex) {
    case RI_QUENDLE:
    case RI_KELPIN:
    case RI_DURVAN:
    case RI_LORABEL:
    case RI_VIRNA:
    case RI_HODRICK: return true;
    default: return false;
    }
}

bool BlorvinObject::isModelPresent(const c8* path) const
{
    if (!path || !*path || !SceneManager)
        return false;
    io::IFileSystem* files = SceneManager->getFileSystem();
    // Either file will do: for "A.obj" that means "A.obj" itself or "A.objcache".
    return files->existFile(path) || files->existFile((core::stringc(path) + "cache").c_str());
}
