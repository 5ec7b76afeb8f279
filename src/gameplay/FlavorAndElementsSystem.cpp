/*
 * Turns tags on a host's visible parts into the met flags of effect triggers inside the nested
 * class object. The constructor finds the host, collects the tagged parts and fills the tag and
 * trigger references from two tables. Each update gathers the tags into m_present, then passes
 * combinations of them to setTrigger by trigger id. Nothing is updated without a host and a node
 * named "ManualUpdate".
 */
#include "gameplay/FlavorAndElementsSystem.h"

#include "scene/SceneObjectTypes.h"
#include "triggers/Expression.h"
#include "triggers/TriggerObject.h"

#include <ISceneManager.h>

using namespace irr;

namespace {

// Tag names, in the order of the system's tag references.
enum Tag : u32
{
    // These values index kTagNames, m_tags and m_present alike, so a new tag needs its place here,
    // its name at the same position in kTagNames, and a larger kTagCount.
    KETCHUP,
    CHOCOLATE,
    HOT_SAUCE,
    RANCH,
    CHEESE,
    PEANUT_BUTTER,
    SUPER_SAUCE,
    FIERY,
    FROSTY,
    STICKY,
    WATERY,
    FLAMMABLE,
    STICKABLE,
    ON_FIRE,
    FROZEN,
    WET,
    STEAMED,
    STUCK,
    IN_WATER,
    IN_FROSTY,
    IN_FIRE,
    IN_STICKY,
    IN_LAVA,
    IN_HOT_WATER,
    IN_WIND,
    IN_ICE_BLOCK,
    PIECE_IN_WATER,
    PIECE_IN_LAVA,
    ELEMENTS_TRANSITION,
};

constexpr const c8* kTagNames[FlavorAndElementsSystem::kTagCount] = {
    "Ketchup",     "Chocolate", "HotSauce",  "Ranch",        "Cheese",         "PeanutButter", "SuperSauce", "Fiery",
    "Frosty",      "Sticky",    "Watery",    "Flammable",    "Stickable",      "OnFire",       "Frozen",     "Wet",
    "Steamed",     "Stuck",     "InWater",   "InFrosty",     "InFire",         "InSticky",     "InLava",     "InHotWater",
    "InWind",      "InIceBlock", "PieceInWater", "PieceInLava", "ElementsTransition"};

// The effect triggers' ids inside the effects prefab, in the order of the system's references.
constexpr s32 kTriggerIds[FlavorAndElementsSystem::kTriggerCount] = {
    478, 484, 485, 486, 487, 488, 489, 444, 445, 446, 448, 449, 420, 406, 407, 408, 619, 621, 417,
    409, 410, 412, 422, 450, 466, 411, 447, 452, 453, 464, 426, 425, 467, 622, 623, 438, 439, 442};

// Turns an id into its position in kTriggerIds: 485 gives 2. An unlisted id gives kTriggerCount,
// which setTrigger rejects.
constexpr u32 triggerIndex(s32 id)
{
    for (u32 i = 0; i < FlavorAndElementsSystem::kTriggerCount; ++i)
        if (kTriggerIds[i] == id)
            return i;
    return FlavorAndElementsSystem::kTriggerCount;
}

} // namespace

FlavorAndElementsSystem::FlavorAndElementsSystem(ClassObject* classObject)
    : ClassSystem(classObject)
{
    if (classObject) {
        m_hostClass.set(classObject->getEnclosingClassObject());
        if (scene::ISceneManager* manager = classObject->getSceneManager())
            m_manualUpdate = manager->getSceneNodeFromName("ManualUpdate", classObject) != nullptr;
        if (m_hostClass.get()) {
            // The host registers its parts tagged "Elements", hidden ones included.
            std::vector<SceneObject*> matches;
            // The list is taken once, here. Parts hidden now are kept because update checks
            // visibility each time, so they count as soon as they are shown.
            collectExpressionMatches(classObject, "#Elements", matches, true);
            for (SceneObject* object : matches)
                if (object)
                    m_elementObjects.emplace_back(object);
        }
    }
    for (u32 i = 0; i < kTagCount; ++i)
        if (m_tags[i].name.empty())
            m_tags[i].set(kTagNames[i]);
    for (u32 i = 0; i < kTriggerCount; ++i)
        m_triggers[i].setIds(kTriggerIds[i]);
}

ClassObject* FlavorAndElementsSystem::getHostClass() const
{
    return static_cast<ClassObject*>(m_hostClass.get());
}

void FlavorAndElementsSystem::setTrigger(u32 index, bool met)
{
    ClassObject* owner = getClassObject();
    if (index >= kTriggerCount || !owner)
        return;
    // The lookup asks for SOT_TRIGGER because the cast below relies on that type; a trigger that
    // is not found is skipped.
    if (SceneObject* found = m_triggers[index].resolve(owner, SOT_TRIGGER))
        static_cast<TriggerObject*>(found)->setConditionMet(met);
}

void FlavorAndElementsSystem::update(u32)
{
    if (!getHostClass() || !m_manualUpdate || !getClassObject())
        return;
    // Cleared first, since the loop only ever turns entries on; otherwise a tag would stay present
    // after its last part lost it.
    m_present.fill(false);
    for (const SceneObjectHandle& handle : m_elementObjects) {
        SceneObject* object = handle.get();
        if (!object || !object->getVisibleFlag())
            continue;
        // One visible part with the tag is enough, and a tag already found is not looked up again.
        // SUPER_SAUCE is left out and stays false; no trigger below reads it.
        for (u32 t = 0; t < kTagCount; ++t)
            if (t != SUPER_SAUCE && !m_present[t])
                m_present[t] = object->hasTag(m_tags[t].get(kTagNames[t]));
    }
    const auto& has = m_present;
    auto set = [this](s32 id, bool met) { setTrigger(triggerIndex(id), met); };
    set(484, has[KETCHUP]);
    set(485, has[RANCH]);
    set(486, has[CHEESE]);
    set(487, has[HOT_SAUCE]);
    set(488, has[CHOCOLATE]);
    set(489, has[PEANUT_BUTTER]);
    set(478, !(has[RANCH] || has[CHEESE] || has[HOT_SAUCE] || has[CHOCOLATE] || has[PEANUT_BUTTER]));
    set(444, has[FIERY]);
    set(445, has[FROSTY]);
    set(446, has[STICKY]);
    set(448, has[WATERY]);
    set(449, has[FLAMMABLE]);
    set(420, has[STICKABLE]);
    set(406, has[ON_FIRE]);
    set(407, has[FROZEN]);
    set(408, has[WET]);
    set(619, has[STEAMED]);
    set(621, has[STUCK]);
    set(417, has[STICKABLE] && !(has[ON_FIRE] || has[FROZEN] || has[WET]));
    set(409, has[ON_FIRE] && !(has[FROZEN] || has[WET]));
    // The "only" triggers need one state without the other two. With FROZEN and WET both present,
    // 407 and 408 are met while 409, 410 and 412 are not.
    const bool frozenOnly = has[FROZEN] && !(has[ON_FIRE] || has[WET]);
    set(410, frozenOnly);
    set(412, has[WET] && !(has[ON_FIRE] || has[FROZEN]));
    // Frozen without the frosty look: only when both triggers it depends on exist.
    ClassObject* owner = getClassObject();
    // Both ids must be in kTriggerIds, because this indexes m_triggers without setTrigger's range
    // check. If either trigger is missing, 422 is not touched and keeps its last flag.
    if (m_triggers[triggerIndex(410)].resolve(owner, SOT_TRIGGER)
        && m_triggers[triggerIndex(445)].resolve(owner, SOT_TRIGGER))
        set(422, frozenOnly && !has[FROSTY]);
    set(450, !(has[STICKABLE] || has[WET] || has[ON_FIRE] || has[FROZEN]));
    set(466, has[ELEMENTS_TRANSITION]);
    set(411, has[IN_WATER]);
    set(447, has[IN_FROSTY]);
    set(452, has[IN_FIRE]);
    set(453, has[IN_STICKY]);
    set(464, has[IN_LAVA]);
    set(426, has[IN_HOT_WATER]);
    set(425, has[IN_WIND]);
    set(467, has[IN_ICE_BLOCK]);
    set(622, has[PIECE_IN_WATER]);
    set(623, has[PIECE_IN_LAVA]);
}
