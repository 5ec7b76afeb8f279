#pragma once

#include "scene/AttributeValue.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"

#include <irrString.h>

#include <utility>
#include <vector>

namespace irr::io {
class IAttributes;
}

// What a variable's value is.
enum VariableType : irr::s32
{
    VT_FLOAT = 0,
    VT_INTEGER,
    VT_OBJECT_ID,
    VT_STRING,
    VT_COLOR,
    VT_VECTOR3,
};

// Where a variable's value comes from.
enum VariableObjectType : irr::s32
{
    VOT_DEFAULT = 0,
    VOT_INVENTORY,
    VOT_OBJECT_ATTRIBUTE,
    VOT_SAVE_ATTRIBUTE,
    VOT_CLASS_DEFINITION,
    VOT_TIMER,
    VOT_CLOSEST_OBJECT,
    VOT_VISIBLE_OBJECT_COUNT,
    VOT_RANDOM_OBJECT_ID,
    VOT_RELATIVE_HEIGHT,
    VOT_EXPRESSION,
    VOT_REMOVE_OVER_TIME,
    VOT_NAV_DISTANCE,
};

// The save categories a variable can be stored in.
enum VariableSaveCategory : irr::s32
{
    SAVE_STATS = 0,
    SAVE_SAVE,
    SAVE_VARIABLES,
    SAVE_ACHIEVEMENTS,
    SAVE_INVENTORY,
    SAVE_SENSED,
    SAVE_SCANNED,
    SAVE_CAPTURED,
    SAVE_SELECTABLE,
    SAVE_NEW_INFO,
    SAVE_BLORVIN,
    SAVE_BLORVIN_HISTORY,
    SAVE_BLORVIN_LIMBS,
    SAVE_QUESTS,
    SAVE_DIALOGUE,
    SAVE_BARN_INVENTORY,
    SAVE_DECAY_RUNNING,
    SAVE_STORE,
};

// Where an Object Attribute variable's attribute lives.
enum ObjectAttributeCategory : irr::s32
{
    OAC_SCENE_NODE = 0,
    OAC_MATERIAL,
    OAC_ANIMATOR,
};

extern const irr::c8* const variableTypeLiterals[];
extern const irr::c8* const objectAttributeCategoryLiterals[];
extern const irr::c8* const variableObjectTypeLiterals[];
extern const irr::c8* const saveCategoryLiterals[];

// A list of objects held by handles: entries whose object is gone read as null.
using ObjectHandleList = std::vector<SceneObjectHandle>;

// The objects an expression text matches, seen from the variable. Trigger expressions
// evaluate it when they are present; otherwise the text is read as a comma-separated list
// of object references.
struct VariableExpression
{
    irr::core::stringc text;
    ObjectHandleList matched;

    void evaluate(SceneObject* context, bool includeHidden);
};

// The settings and working state of the computed kinds (ClosestObject, RandomObjectID,
// RemoveOverTime, NavDistance, Object Attribute, Class Definition).
struct ComputedVariableState
{
    irr::f32 maxCompareDistance = -1.f; // below 0: unlimited
    bool useBoundingRadius = false;
    bool allowZeroValue = true;
    bool useObjectIdCollisions = false;
    irr::f32 timeRequired = 5.f;
    irr::f32 distanceAdjustment = 0.f;
    ObjectReference excludedVariable;
    irr::core::stringc navMeshExpression;
    irr::core::stringc attributeName;
    irr::s32 attributeType = 1; // float
    // Object Attribute: where the attribute lives ("SceneNode", "Material", "Animator") and
    // the material index or animator id of the last two.
    irr::s32 attributeCategory = 0;
    irr::s32 attributeIndex = 0;
    AttributeValue materialValue; // scratch of the material read, kept for its storage
    bool classDefinitionRead = false;
    irr::f32 recheckCountdown = 0.f;
    std::vector<std::pair<SceneObjectHandle, bool>> reachable;
    std::vector<std::pair<SceneObjectHandle, irr::f32>> expiryTimes;
    // The compared objects' expression and what it matched, kept from frame to frame so that
    // an update that runs every frame reuses their storage.
    VariableExpression compare;
    std::vector<SceneObject*> compared;
    // The closest-object pick's scored candidates (the object, its score and its place in the
    // candidate list, which breaks ties) and their list.
    struct Scored
    {
        SceneObject* first = nullptr;
        irr::f32 second = 0.f;
        irr::u32 order = 0;
    };
    std::vector<Scored> scored;
    std::vector<SceneObject*> listed;
};

// A level's named, typed variable: a number, an integer, an object or a list of objects, a
// text, a colour or a vector. Triggers, animators and saves read and write it by name or by
// reference. Save Attribute and Inventory variables keep their value in the save; class
// instances carry their own variables, found from the innermost class outward.
class VariableObject : public SceneObject
{
public:
    VariableObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1);
    ~VariableObject() override;

    // ---- engine node operations
    void OnRegisterSceneNode() override {}
    void OnAnimate(irr::u32 timeMs) override;
    void render() override {}
    SCENE_OBJECT_CLASS(SOT_VARIABLE);
    irr::s32 getEditorState() const override { return isTrueConst() ? 0 : 1; }
    void writeSpecialAttribute(const irr::c8* name, irr::io::IAttributes* out,
                               irr::io::SAttributeReadWriteOptions* options) const override;
    void chooseAttributesToRead(AttributeFilter& filter) const override;

    // ---- reading
    irr::f32 getValue();
    bool isTrue();
    const wchar_t* getValueText();
    const irr::video::SColorf& getColorValue() const { return m_value.colour; }
    const irr::core::vector3df& getVector3Value() const { return m_value.vector3; }
    bool containsObject(SceneObject* object);
    void refreshObjectList();
    // The live objects of an Object ID value.
    std::vector<SceneObject*> getObjectList() const;

    // ---- writing
    void setValue(irr::f32 value);
    void setValueFromText(const wchar_t* text);
    void setValueFromText(const irr::core::stringw& text) { setValueFromText(text.c_str()); }
    void setValueText(const irr::c8* text);
    void setValueText(const wchar_t* text);
    void setColorValue(const irr::video::SColorf& colour);
    void setVector3Value(const irr::core::vector3df& vector);
    void setObjectValue(SceneObject* object);
    void setObjectIdValue(irr::s32 id);
    void setObjectReferenceValue(const ObjectReference& reference);
    void setObjectListValue(const std::vector<SceneObject*>& objects);
    void removeObjectFromList(const irr::c8* referenceText);
    void setVariableType(irr::s32 type);

    // ---- state
    irr::s32 getVariableType() const { return m_variableType; }
    irr::s32 getVariableObjectType() const { return m_variableObjectType; }
    void setVariableObjectType(irr::s32 kind) { m_variableObjectType = kind; }
    PropertyValueKind getValueKind() const { return m_valueKind; }
    ObjectReference& getValueReference() { return m_valueReference; }
    // The object an Object Attribute variable reads its attribute from ("ObjectID").
    ObjectReference& getObjectIdReference() { return m_objectId; }
    const irr::c8* getValueExpressionText() const { return m_valueExpression.text.c_str(); }
    const irr::c8* getNarrowText() const { return m_value.text.c_str(); }
    void setRange(irr::f32 minimum, irr::f32 maximum)
    {
        m_rangeMin = minimum;
        m_rangeMax = maximum;
    }
    irr::f32 getRangeMin() const { return m_rangeMin; }
    irr::f32 getRangeMax() const { return m_rangeMax; }
    // How fast a timer value runs (0: it stands still).
    irr::f32 getTimerMultiplier() const { return m_timerMultiplier; }
    const irr::core::stringc& getSaveAttributeName() const { return m_saveAttributeName; }
    void setSaveAttributeName(const irr::c8* name);
    irr::s32 getSaveCategoryType() const { return m_saveCategoryType; }
    // Growth per game minute of a save-bound Float value; the level's variable decay sets it.
    // A "DecayRunning" entry of 0 under the save attribute's name pauses it.
    irr::f32 getDecayRate() const { return m_decayRate; }
    void setDecayRate(irr::f32 rate) { m_decayRate = rate; }
    bool isChanged() const { return m_changed; }
    bool wasChangedLastUpdate() const { return m_changedLastUpdate; }
    // Both flags together: the value changed during this update or the previous one.
    bool hasChangedRecently() const { return m_changed || m_changedLastUpdate; }
    void clearChanged() { m_changed = m_changedLastUpdate = false; }
    bool getAllowMultiple() const { return m_allowMultiple; }
    void setAllowMultiple(bool allow) { m_allowMultiple = allow; }
    bool getRandomizeValue() const { return m_randomizeValue; }
    // Setting it while running picks at once.
    void setRandomizeValue(bool randomize);
    // Runs the kind's computation once (run mode); Default, Inventory and Save Attribute
    // take their values elsewhere and do nothing here.
    void updateComputedValue();
    ComputedVariableState& computedState() { return m_computed; }
    const irr::c8* getCompareExpression() const { return m_compareObjectIds.c_str(); }
    void setCompareExpression(const irr::c8* text) { m_compareObjectIds = text ? text : ""; }
    const irr::c8* getSecondaryCompareExpression() const { return m_secondaryCompareObjectIds.c_str(); }
    void setSecondaryCompareExpression(const irr::c8* text) { m_secondaryCompareObjectIds = text ? text : ""; }
    const irr::c8* getTagExpression() const { return m_tagExpression.c_str(); }
    void setTagExpression(const irr::c8* text) { m_tagExpression = text ? text : ""; }

    // Sum of the (signed) character codes of the name's last 15 characters.
    static irr::s32 hashName(const irr::c8* name);
    irr::s32 getNameHash();
    // The save category set the variable uses now (null without a save manager, or where the
    // level may not write it); fetched again whenever the active slot or its progress changes.
    irr::io::IAttributes* getSaveAttributes();

private:
    bool isTrueConst() const;
    bool isSaveBound() const
    {
        return m_variableObjectType == VOT_SAVE_ATTRIBUTE || m_variableObjectType == VOT_INVENTORY;
    }
    // The index of the save attribute, checked against its name; -1 when the set lacks it.
    irr::s32 findSaveAttribute(irr::io::IAttributes* set);
    bool mayWriteInventory() const;
    void storeTextInSave(const irr::c8* text);
    void setObjectKinds();
    void setNumberFromId(irr::s32 id);
    // "VariableValue" is bound to the member of the value's type, one form per type; the form
    // follows the type as the last read left it.
    void chooseValueForm();
    enum ValueForm : irr::u8
    {
        VF_NUMBER = 0,
        VF_WIDE_TEXT,
        VF_COLOUR,
        VF_VECTOR3
    };
    static const PropertyTable& valueForms();
    static const PropertyDescriptor& valueFormOf(const PropertyDescriptor& declared, const void* owner);
    void readDefaultValue(irr::io::IAttributes* in);
    void readComputedSettings(irr::io::IAttributes* in);
    void writeComputedSettings(irr::io::IAttributes* out) const;
    void updateTimer();
    void updateClosestObject();
    // The objects the compared-objects text names now (kept storage, valid until the next call).
    const std::vector<SceneObject*>& comparedObjects();
    void updateVisibleObjectCount();
    void updateRandomObject();
    void updateRelativeHeight();
    void updateExpression();
    void updateRemoveOverTime();
    void updateNavDistance();
    void updateObjectAttribute();
    // Copies the material field read into the scratch value, of the given kind (-1: none).
    void copyMaterialField(irr::s32 kind);
    void updateClassDefinition();
    void updateDecay();
    bool passesCandidateFilters(SceneObject* candidate);
    void joinRegistry();
    void leaveRegistry();
    void queueSave();

    irr::s32 m_variableType = VT_FLOAT;
    irr::s32 m_variableObjectType = VOT_DEFAULT;
    PropertyValueKind m_valueKind = PVK_FLOAT;
    AttributeValue m_value;
    VariableExpression m_valueExpression;
    ObjectReference m_valueReference;
    // Settings of the computed kinds.
    ObjectReference m_objectId;
    irr::core::stringc m_compareObjectIds;
    irr::core::stringc m_secondaryCompareObjectIds;
    irr::core::stringc m_tagExpression;
    AttributeValue m_defaultValue;

    irr::s32 m_nameHash = -1;
    irr::f32 m_rangeMin = 0.f;
    irr::f32 m_rangeMax = 0.f;
    irr::io::IAttributes* m_saveAttributes = nullptr; // valid while m_saveGeneration is current
    irr::u32 m_saveGeneration = 0;
    bool m_saveAttributesFetched = false;
    bool m_warnedUserLevelCategory = false;
    irr::s32 m_boundCategory = SAVE_SAVE;
    irr::core::stringc m_saveAttributeName;
    irr::s32 m_saveAttributeIndex = -1;
    bool m_generateNameForObject = false;
    bool m_keepValueOnClassReset = false;
    ObjectHandleList m_objectList;
    ObjectHandleList m_assignedList;
    irr::s32 m_saveCategoryType = SAVE_SAVE;
    bool m_allowMultiple = false;
    bool m_ignoreVisibility = false;
    bool m_prioritizeAwayFromPlayer = false;
    bool m_randomizeValue = true;
    irr::f32 m_timerMultiplier = 1.f;
    bool m_needsRegistration = true;
    bool m_changed = false;
    bool m_changedLastUpdate = false;
    ValueForm m_valueForm = VF_NUMBER;
    // Where the variable entered a variable list: a class instance (by handle) or the level.
    SceneObjectHandle m_registeredClass;
    bool m_registeredInLevel = false;
    ComputedVariableState m_computed;
    irr::f32 m_decayRate = 0.f;
    irr::s32 m_decayIndex = -1; // a hint into the "DecayRunning" set, checked by name
};

irr::scene::ISceneNode* createVariableObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);

// Variables by name, from the context's innermost class instance outward, then level-wide
// (only Object ID variables there).
VariableObject* findVariableByName(const irr::c8* name, irr::scene::ISceneNode* context);
// The same search; the found variable's value reference, and the variable through out.
ObjectReference* findVariableReferenceByName(const irr::c8* name, irr::scene::ISceneNode* context,
                                             VariableObject** variable);
