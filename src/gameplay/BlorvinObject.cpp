#include "gameplay/BlorvinObject.h"

#include "core/RunState.h"
#include "core/Shuffle.h"
#include "core/util/FileUtils.h"
#include "gameplay/GameplayTypes.h"
#include "gameplay/ResidentServices.h"
#include "scene/SceneLog.h"
#include "scene/SceneObjectFactory.h"

#include <cstring>

using namespace irr;

const c8* const bodyPartSlotNames[] = {"Nose",          "TeethRight",    "TeethLeft",     "UpperArmRight",
                                       "UpperArmLeft",  "LowerArmRight", "LowerArmLeft",  "UpperLegRight",
                                       "UpperLegLeft",  "LowerLegRight", "LowerLegLeft",  "Head",
                                       "HornRight",     "HornLeft",      "Body",          "Invalid",
                                       nullptr};
const c8* const limbSizeLiterals[] = {"Tall", "Medium", "Small", nullptr};
const c8* const biteTypeLiterals[] = {"Aligned", "Overbite", "Underbite", nullptr};
const c8* const seamPatchNames[12] = {"RArmPatch",        "LArmPatch",        "RUpperElbowPatch", "LUpperElbowPatch",
                                      "RLowerElbowPatch", "LLowerElbowPatch", "RUpperKneePatch",  "LUpperKneePatch",
                                      "RLowerKneePatch",  "LLowerKneePatch",  "RHipPatch",        "LHipPatch"};

namespace {

const c8* const kResidentNames[RI_NONE] = {"Tavro",  "Quendle", "Marnetta", "Hodrick",  "Pimsey",
                                           "Lorabel", "Bastock", "Durvan",   "Kelpin",   "Virna",
                                           "Oswy",    "Perrinet", "Tolleth", "Grindle",  "Player"};

} // namespace

ResidentServices& residentServices()
{
    static ResidentServices services;
    return services;
}

s32 residentIndexForName(const c8* name)
{
    if (!name)
        return RI_NONE;
    for (s32 i = 0; i < RI_NONE; ++i)
        if (std::strcmp(name, kResidentNames[i]) == 0)
            return i;
    return RI_NONE;
}

void registerBlorvinType() { registerSceneObjectClass(SOT_BLORVIN, &createBlorvinObject); }

scene::ISceneNode* createBlorvinObject(scene::ISceneNode* parent, scene::ISceneManager* manager)
{
    return new BlorvinObject(parent, manager, -1, SOT_BLORVIN);
}

BlorvinObject* asBlorvin(scene::ISceneNode* node)
{
    return static_cast<BlorvinObject*>(sceneObjectCast(node, SOT_BLORVIN));
}

bool BlorvinObject::isPlainName(const c8* text)
{
    if (!text || !*text)
        return false;
    for (const c8* c = text; *c; ++c) {
        const bool plain = (*c >= 'a' && *c <= 'z') || (*c >= 'A' && *c <= 'Z') || (*c >= '0' && *c <= '9')
                           || *c == '_' || *c == '-';
        if (!plain)
            return false;
    }
    return true;
}

bool BlorvinObject::acceptPartText(const c8* text, const c8* what) const
{
    if (!text || !*text)
        return true;
    const bool accepted = std::strchr(text, '.') ? isAllowedContentPath(text, getName(), what) : isPlainName(text);
    if (!accepted) {
        core::stringc line = "Warning: resident ";
        line += getName();
        line += " refuses the ";
        line += what ? what : "part";
        line += " text \"";
        line += text;
        line += "\".";
        logWithObject(line.c_str(), const_cast<BlorvinObject*>(this), false, ELL_WARNING);
    }
    return accepted;
}

core::stringc BlorvinObject::getPathSafeName() const
{
    const c8* name = getName();
    if (isPlainName(name))
        return core::stringc(name);
    if (name && *name) {
        core::stringc line = "Warning: resident name \"";
        line += name;
        line += "\" is not a plain name; it names no file.";
        logWithObject(line.c_str(), const_cast<BlorvinObject*>(this), false, ELL_WARNING);
    }
    return core::stringc();
}

// ---- least behaviour until the object lands ----

BlorvinObject::BlorvinObject(scene::ISceneNode* parent, scene::ISceneManager* manager, s32 id, s32 typeId)
    : CharacterObject(parent, manager, id, typeId)
{
    m_faceJoints.fill(-1);
}

BlorvinObject::~BlorvinObject()
{
    for (scene::ISceneNode* node : m_attachedMeshNodes)
        node->drop();
}

void BlorvinObject::OnRegisterSceneNode() { CharacterObject::OnRegisterSceneNode(); }
void BlorvinObject::OnAnimate(u32 timeMs) { CharacterObject::OnAnimate(timeMs); }
scene::ISceneNode* BlorvinObject::clone(scene::ISceneNode* newParent, scene::ISceneManager* newManager)
{
    return CharacterObject::clone(newParent, newManager);
}
void BlorvinObject::onLevelLoaded() {}
core::stringc BlorvinObject::getDefinitionPath() { return CharacterObject::getDefinitionPath(); }
void BlorvinObject::onMeshNodeAttached(scene::ISceneNode*) {}
void BlorvinObject::refresh() { CharacterObject::refresh(); }
void BlorvinObject::deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options)
{
    CharacterObject::deserializeAttributes(in, options);
}
void BlorvinObject::setUp() {}
void BlorvinObject::loadTransformState() {}
bool BlorvinObject::isFeedable() { return true; }
bool BlorvinObject::isTalkable() { return true; }
bool BlorvinObject::canBeFedNow() { return false; }
bool BlorvinObject::canOfferFeeding() { return false; }
bool BlorvinObject::isUnresponsive() { return false; }
bool BlorvinObject::isInSceneBehaviorActive() { return false; }
const wchar_t* BlorvinObject::getFirstName() { return L""; }
bool BlorvinObject::isTalkingBehaviorActive() const { return false; }
bool BlorvinObject::isReactionAnimationName(const c8*) { return false; }
bool BlorvinObject::isFeedingInProgress() const { return false; }
bool BlorvinObject::isDigesting() const { return false; }
void BlorvinObject::cancelFeedingAnimators() {}
void BlorvinObject::resetLosePartQueue() {}
void BlorvinObject::getLimbSizeText(s32, core::stringc&) const {}
bool BlorvinObject::isHodrickWhileFeedable() { return false; }
