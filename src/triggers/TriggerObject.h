#pragma once

#include "core/Event.h"
#include "scene/ObjectReference.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectType.h"
#include "triggers/Expression.h"
#include "triggers/TriggerEventInfo.h"

#include <irrString.h>
#include <matrix4.h>
#include <vector3d.h>

#include <memory>
#include <utility>
#include <vector>

class Action;
class AnchorSceneNode;
class Condition;
class TriggerBody;
namespace px {
class PxRigidDynamic;
}
namespace irr::scene {
class IMeshSceneNode;
}
namespace irr::video {
class ITexture;
}

// The bound shapes of "BoundType".
enum TriggerBoundType : irr::s32
{
    TBT_BOX = 0,
    TBT_SPHERE,
    TBT_CYLINDER,
    TBT_CAPSULE,
    TBT_CONVEX,
};
extern const irr::c8* const triggerBoundTypeLiterals[];
// "ReweightCondTriggers".
extern const irr::c8* const reweightLiterals[];

// One object inside a trigger's shape, as physics reported it.
struct TriggerContact
{
    SceneObjectHandle object;
    const void* otherShape = nullptr; // compared, never followed
    irr::core::vector3df position{0.f, 0.f, 0.f};
    irr::core::vector3df normal{0.f, 0.f, 0.f};
    irr::s32 value = 0;
    // Lives for one evaluation only (the overlap check's finds).
    bool temporary = false;
};
using TriggerContactList = std::vector<TriggerContact>;

// The level's unit of scripting: a scene object that owns one condition and one action, tests
// the condition at every running update (from the level's third on) and runs the action on the
// rising edge, reverting it on the falling edge when asked. Its attributes are one flat block:
// its own, "TriggerCondition" with the condition's, "OnTriggerEvent" with the action's.
class TriggerObject : public SceneObject
{
public:
    TriggerObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                  irr::s32 typeId = SOT_TRIGGER);
    ~TriggerObject() override;

    // ---- engine node operations
    // The trigger draws nothing of its own; only its editor debug mesh, while there is one.
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    irr::scene::ESCENE_NODE_TYPE getType() const override
    {
        return static_cast<irr::scene::ESCENE_NODE_TYPE>(m_typeId);
    }
    irr::scene::ISceneNode* clone(irr::scene::ISceneNode* newParent = 0,
                                  irr::scene::ISceneManager* newManager = 0) override;
    SCENE_OBJECT_FILE_FORM;
    OWN_PROPERTY_TABLE;
    PropertyRef getAttribute(const irr::c8* name) override;
    void getAttributeNames(irr::core::array<const irr::c8*>& names) const override;
    void resetToLoadedState() override;
    irr::s32 getEditorState() const override;

    // ---- firing
    // One update (a conditional trigger is driven by its parent instead).
    virtual void updateTrigger();
    // The running frame's step: the first update (once) or the edge bookkeeping, then
    // updateTrigger. The trigger's own frame runs it, unless an object steps the trigger
    // itself (below).
    void stepRunning();
    // The object steps this trigger in its own frame, where it reads the outcome (a
    // creature's spawn gate): while the object lives, the trigger's frame leaves the step to
    // it, so that the trigger is stepped once a tick. Null gives the step back.
    void setSteppedBy(SceneObject* stepper) { m_steppedBy.set(stepper); }
    // Fires for the event: the action, then the children.
    void runTriggerEvent(TriggerEventInfo& event);
    // Fires with an empty event.
    void runTrigger();
    void revertEvent(TriggerEventInfo& event);
    void resetTrigger(bool refreshContacts);
    // The action of that type this trigger would run: its own, else that of an event-object
    // child, else that of an event-object child of an active conditional child; null for none.
    Action* findEventAction(irr::s32 typeIndex);

    // ---- contacts
    TriggerContact* addContact(SceneObject* object, const irr::core::vector3df& position, bool skin = false,
                               const void* otherShape = nullptr);
    void removeContact(SceneObject* object, bool skin = false, const void* otherShape = nullptr);
    // The object is being destroyed: its first entry leaves every list.
    void forgetObject(SceneObject* object);
    const TriggerContactList& getContactList() const;
    // Whether the bound shape exists in the physics scene.
    bool hasPhysicsShape() const;
    // The actor of the bound shape; null while there is none.
    px::PxRigidDynamic* getShapeActor() const;
    // Builds the bound shape again for the node's present scale (the shape is baked at its
    // size when built) and empties the contact lists, whose entries the old shape reported.
    // A trigger whose condition reads no contacts keeps having no shape.
    void rebuildShape();
    // Whether the physics actor is the skin around the bound shape ("CreateSkin").
    bool isSkinActor(const void* actor) const;
    const TriggerContactList& getPreviousContactList() const;
    // Where the trigger's events happen when they carry no position of their own (the last
    // contact's, or what a condition without contacts sets).
    const irr::core::vector3df& getLastContactPosition() const { return m_lastContactPosition; }
    void setLastContactPosition(const irr::core::vector3df& position) { m_lastContactPosition = position; }
    bool passesObjectLimits(SceneObject* object);
    bool passesRequiredTags(SceneObject* object);
    const irr::c8* getRequiredTagsText() const { return m_requiredTags.getText(); }
    // Whether the surface of "SurfaceRaycastID" lies at most 10 units (50 over an ocean) above
    // the object's foot; true without a surface or for an object that is no physics object.
    bool passesSurfaceTest(SceneObject* object);
    // "RequiredTags" and the surface test together: what the presence conditions ask.
    bool passesFilters(SceneObject* object) { return passesRequiredTags(object) && passesSurfaceTest(object); }
    // The objects overlapping the bound shape now join the contacts for one evaluation (an
    // "On Object Inside" trigger with a shape only); the condition updates when any joined.
    // Answers how many joined.
    irr::s32 checkOverlapObjects();
    SceneObject* getSurfaceObject() const { return m_surfaceObject.get(); }
    bool isApplyEventPerObject() const;
    // "GetAccurateContacts": events carry the contact's own point and normal.
    bool getAccurateContacts() const { return m_getAccurateContacts; }
    // Empties the list, then, for an "On Object Inside" condition, fills it with the objects
    // inside (as its last update found them).
    void collectInsideObjects(std::vector<SceneObject*>& out) const;
    // Takes the object out of the inside condition's list and the contact lists, so that the
    // next update sees it gone (an object that is taken away while inside).
    void removeInsideObject(SceneObject* object);

    // ---- state
    void setActive(bool active);
    bool isActive() const { return m_isActive; }
    bool isConditionMet() const { return m_conditionMet; }
    // The met flag's own storage, which expression operands bound to this trigger read.
    const bool& getConditionMetFlag() const { return m_conditionMet; }
    bool wasMetLastFrame() const { return m_metLastFrame; }
    // Sets the met flag from outside (a gameplay system that drives the trigger): the previous
    // value becomes the met-last-frame flag, kept through the trigger's next tick, so that the
    // tick sees the change as a rising or falling edge. Several calls before that tick keep the
    // value from before the first one.
    void setConditionMet(bool met);
    // Sets the met flag as one that was met already: the next tick sees no rising edge. For a
    // caller that runs the trigger itself and leaves it met.
    void latchConditionMet();
    void holdTimers(bool hold);
    void advanceTimers(irr::f32 seconds);
    bool getSupressLogOutput() const { return m_supressLogOutput; }
    irr::core::stringc* getLogCollection() const { return m_logCollection; }
    // A set collection is not replaced by another one.
    void setLogCollection(irr::core::stringc* collection);
    Condition* getCondition() const { return m_condition.get(); }
    Action* getAction() const { return m_action.get(); }
    irr::s32 getTriggerCondition() const { return m_triggerCondition; }
    irr::s32 getOnTriggerEvent() const { return m_onTriggerEvent; }
    // Replaces the condition / action with a new one of the type (when it differs).
    void setTriggerCondition(irr::s32 type);
    void setOnTriggerEvent(irr::s32 type);
    Expression& getStartExpression() { return m_startExpression; }
    bool isDebugMeshHidden() const { return m_debugMeshHidden; }
    // "ExposeInDebugMenu": the developer's debug page lists the trigger while a level runs.
    bool isExposedInDebugMenu() const { return m_exposeInDebugMenu; }
    void setExposedInDebugMenu(bool exposed) { m_exposeInDebugMenu = exposed; }
    void setDebugMeshHidden(bool hidden) { m_debugMeshHidden = hidden; }

    // ---- editor geometry: a see-through mesh of the bound shape, tinted by the met state.
    // It exists only while the editor-geometry switch is on; in the running game it comes when
    // the switch goes on and goes when it goes off.
    // The mesh node ("DebugMeshNode", under an anchor "IgnoreTransform"), null when none.
    irr::scene::IMeshSceneNode* getDebugMeshNode() const { return m_debugMeshNode; }
    // Places and sizes the mesh node for the bound shape and sets its visibility; the mesh
    // node when there is one. The navigation bake reads its mesh after this.
    irr::scene::IMeshSceneNode* updateBoundShapeNode();
    virtual const irr::c8* getMetTexturePath() const { return "Content/Models/Editor/TransGreen.dds"; }
    virtual const irr::c8* getUnmetTexturePath() const { return "Content/Models/Editor/TransRed.dds"; }
    irr::f32 getPreCondTimer() const { return m_preCondTimer; }
    irr::f32 getRetriggerTimer() const { return m_retriggerTimer; }
    irr::s32 getHoldCount() const { return m_holdCount; }
    bool getOnceCondMetAlwaysMet() const { return m_onceCondMetAlwaysMet; }
    irr::f32 getMinimumTimeUntilMet() const { return m_minimumTimeUntilMet; }
    bool getResetTimerIfUnmet() const { return m_resetTimerIfUnmet; }
    irr::s32 getAnimatingChildren() const { return m_animatingChildren; }
    irr::s32 getReweightCondTriggers() const { return m_reweightCondTriggers; }
    void setReweightCondTriggers(irr::s32 mode) { m_reweightCondTriggers = mode; }

    // ---- children: one animation request per delayed event or running window
    virtual void addAnimatingChild() { ++m_animatingChildren; }
    virtual void removeAnimatingChild()
    {
        if (m_animatingChildren > 0)
            --m_animatingChildren;
    }
    // The child runner: event objects and conditional branches below the trigger (plain scene
    // objects act as folders). A stop ends the pass under way after the current child.
    void runChildren(TriggerEventInfo& event);
    void reverseChildren(TriggerEventInfo& event);
    void resetChildren();
    void stopAndResetChildren();
    // The listeners' cancel notice: marks the trigger cancelled (a pass over its children under
    // way stops) and cancels what it has running: its action's work and its children's delayed
    // events and windows. Its met state is left as it is.
    void notifyCancel();
    void stopAndResetChildrenAfter(irr::scene::ISceneNode* child);
    void completeChildren();

    // Raised after the action and children ran (not for class-tag firings).
    Event<> fired;

    // Every trigger made while the game runs, for the debug menu and destroyed physics objects.
    static const std::vector<TriggerObject*>& getTriggers();

protected:
    void firstUpdate();
    void refreshActivity();
    void evaluate();
    void runTimers();
    void storeTriggeringObject(SceneObject* object);
    void moveContactsToList(TriggerContactList& list, TriggerContactList& from);
    void replaceCondition(irr::s32 type);
    void replaceAction(irr::s32 type);
    void copyTriggerSettings(const TriggerObject& from);
    void addShapeContactsToSkin();
    void reweightConditionalChildren();
    bool runChildrenOf(irr::scene::ISceneNode* node, TriggerEventInfo& event);
    // For the ready-made volumes: a new volume is a 10 x 10 x 10 box.
    void makeVolumeScale();
    // Makes (or gives a new mesh to) the debug mesh node while editor geometry is on, then
    // refreshes it.
    void buildDebugMesh();
    void refreshDebugMesh();
    // Each frame: follows the switch, the node's pose and the met state.
    void updateDebugMesh();
    // Lets go of the debug nodes; with remove, takes them out of the scene as well.
    void releaseDebugMesh(bool remove);
    // For a copy: the debug children it copied and the debug mesh it made go, a new one comes.
    void renewDebugMesh();
    void setDebugTexture(irr::video::ITexture* texture);
    // A ready-made volume's block: the scene-object attributes, the shape, then the action's
    // (reverting on leaving).
    void writeVolumeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const;
    // A trigger copy's settings and a clone of the action; the copy keeps its own condition.
    void copyVolumeSettings(const TriggerObject& from);

    // Accessors of the bound attributes.
    const irr::c8* getStartExpressionText() const { return m_startExpression.getText(); }
    void setStartExpressionText(const irr::c8* text) { m_startExpression.setText(text); }
    // A command: setting it true runs the overlap check; it always reads false.
    bool getCheckOverlapObjects() const { return false; }
    void setCheckOverlapObjects(bool check)
    {
        if (check)
            checkOverlapObjects();
    }

    bool m_isActive = true;
    bool m_conditionMet = false;
    bool m_metLastFrame = false;
    bool m_metSetOutside = false; // the next tick keeps m_metLastFrame
    bool m_onceCondMetAlwaysMet = false;
    bool m_firstUpdatePending = true;
    bool m_hasWork = true;
    bool m_revertOnFall = false;
    bool m_tickInactiveCondition = false;
    bool m_waitingForStart = false;
    bool m_resetTimerIfUnmet = false;
    bool m_evaluationEnabled = false;
    bool m_debugMeshHidden = false;
    bool m_supressLogOutput = false;
    bool m_contactsChanged = false;
    bool m_allowStaticObjects = false;
    bool m_createSkin = false;
    bool m_getAccurateContacts = false;
    bool m_activeInEditorOnly = false;
    bool m_exposeInDebugMenu = false;
    bool m_pauseOnTrigger = false;
    bool m_registered = false;
    bool m_stopChildren = false;
    irr::s32 m_triggerCondition = 1;
    irr::s32 m_onTriggerEvent = 0;
    std::unique_ptr<Condition> m_condition;
    std::unique_ptr<Action> m_action;
    std::unique_ptr<TriggerBody> m_body; // the bound shape in the physics scene, while running
    irr::s32 m_reweightCondTriggers = 0;
    irr::s32 m_animatingChildren = 0;
    irr::s32 m_childAnimations = 0; // the part of m_animatingChildren the first update counted
    irr::s32 m_holdCount = 0;
    irr::f32 m_minimumTimeUntilMet = 0.f;
    irr::f32 m_preCondTimer = 0.f;
    irr::f32 m_limitTimePerRetrigger = 0.f;
    irr::f32 m_retriggerTimer = 0.f;
    Expression m_startExpression;
    PrecompiledExpression m_requiredTags;
    PrecompiledExpression m_classTagExpression;
    ObjectReference m_triggeredObjectStoreVar;
    ObjectReference m_triggeredClassStoreVar;
    irr::core::stringc m_storeValue;
    ObjectReference m_surfaceRaycast;
    SceneObjectHandle m_surfaceObject; // what m_surfaceRaycast named at the first update
    SceneObjectHandle m_steppedBy;     // the object that steps this trigger, when not itself
    irr::s32 m_limitPerObjectCount = 0;
    irr::f32 m_limitPerObjectDuration = 0.f;
    // Per-object limits, by handle so that a new object at a freed address starts afresh.
    std::vector<std::pair<SceneObjectHandle, irr::s32>> m_objectCounts;
    std::vector<std::pair<SceneObjectHandle, irr::u32>> m_objectTimes;
    irr::core::stringc* m_logCollection = nullptr; // not owned; set only while an action gathers
    // Contacts and the bound shape's settings.
    TriggerContactList m_contacts;
    TriggerContactList m_previousContacts;
    TriggerContactList m_skinContacts;
    TriggerContactList m_previousSkinContacts;
    TriggerContactList m_pendingContacts;
    irr::core::stringc m_colMeshFileName;
    irr::s32 m_boundType = TBT_BOX;
    irr::f32 m_radius = 5.f;
    irr::f32 m_height = 5.f;
    irr::core::vector3df m_lastContactPosition{0.f, 0.f, 0.f};
    // Editor geometry; both nodes grabbed, so that a node taken away by others never dangles.
    AnchorSceneNode* m_debugAnchor = nullptr;
    irr::scene::IMeshSceneNode* m_debugMeshNode = nullptr;
    irr::video::ITexture* m_metTexture = nullptr; // the driver's cache owns both
    irr::video::ITexture* m_unmetTexture = nullptr;
    irr::video::ITexture* m_shownTexture = nullptr; // what the mesh wears now
    bool m_debugTexturesLoaded = false;
    irr::core::matrix4 m_lastTransform;
};

irr::scene::ISceneNode* createTriggerObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
