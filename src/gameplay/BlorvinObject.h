#pragma once

// A resident: one of the island's inhabitants that the player talks to, gives quests for and
// feeds creatures to. It is a character with a body of fifteen exchangeable parts (slots 0 to
// 14; 15 means "no slot, let the resident choose"). Each fed creature replaces one part after a
// short digest, the part pops in, the resident reacts, and the feeding is recorded in the save
// (categories Blorvin, BlorvinHistory and BlorvinLimbs, keyed by the resident's name), from
// which the body is rebuilt when the level loads again.
//
// The resident's own limbs and the seam patches are merged into its skinned body mesh so that
// they deform as one skin. The engine cannot grow a finalized skinned mesh, so a merge builds a
// new mesh from the recorded unmerged body and the parts, finalizes it once and swaps it in;
// restoring swaps the original back.
//
// On top of the walking character it animates its face (blinks, eyes that follow a look target
// within a cone, lids that follow the eyes, an emotion pose blended from one frame of an emotion
// animation, a jaw that opens with the voice) and shows a quest sticker over its head while a
// quest wants it.
//
// Objects it points at across frames (look targets, cursor target, its class's variables, its
// "InScene" behaviour, thrown-off parts, mesh nodes attached to its bones) are held through
// handles or references of its own: one that goes is forgotten, never drawn or dereferenced.
//
// The members and operations are split over several files by concern:
//   BlorvinObject.cpp       the object: construction, set-up, per-frame step, interaction, sleep
//   BlorvinAttributes.cpp   attributes and what a write stores
//   BlorvinBody.cpp         body parts, attachments, model paths, mesh merge, pop, part change
//   BlorvinAccessories.cpp  accessories, patches, preloading, unique meshes, special cases
//   BlorvinPartChoice.cpp   which slot a creature replaces, limb locks, part queries
//   BlorvinFeeding.cpp      feeding, the transformation queue, losing, restoring, recording
//   BlorvinGaze.cpp         look target choice, joint look-ups, focus points, sticker creation
//   BlorvinFace.cpp         emotion pose, jaw and folds, eyes and lids, quest sticker update

#include "animators/FloatTween.h"
#include "characters/CharacterObject.h"
#include "gameplay/QuestServices.h"
#include "scene/SceneObjectHandle.h"
#include "scene/SceneObjectType.h"

#include <IReferenceCounted.h>
#include <irrArray.h>
#include <irrString.h>
#include <matrix4.h>
#include <quaternion.h>
#include <vector3d.h>

#include <array>
#include <utility>
#include <vector>

class AnchorSceneNode;
class AnimatorRoot;
class ClassObject;
class BillboardObject;
class TimedAnimator;
class VariableObject;

namespace irr::scene {
class IAnimatedMeshSceneNode;
class IBoneSceneNode;
class ISkinnedMesh;
class ISceneNodeAnimator;
} // namespace irr::scene

// The body-part slots; the names double as attribute names, locked-limb entries and the
// literals of NextBodyTransform.
enum BodyPartSlot : irr::s32
{
    BPS_NOSE = 0,
    BPS_TEETH_RIGHT = 1, // never chosen by itself: it always follows TeethLeft
    BPS_TEETH_LEFT = 2,
    BPS_UPPER_ARM_RIGHT = 3,
    BPS_UPPER_ARM_LEFT = 4,
    BPS_LOWER_ARM_RIGHT = 5,
    BPS_LOWER_ARM_LEFT = 6,
    BPS_UPPER_LEG_RIGHT = 7,
    BPS_UPPER_LEG_LEFT = 8,
    BPS_LOWER_LEG_RIGHT = 9,
    BPS_LOWER_LEG_LEFT = 10,
    BPS_HEAD = 11, // carries the hat
    BPS_HORN_RIGHT = 12,
    BPS_HORN_LEFT = 13,
    BPS_BODY = 14, // skin textures, no part object of its own
    BPS_INVALID = 15,
    BPS_COUNT = 15
};

// "Nose" .. "Body", "Invalid", null-terminated (the enum literals of NextBodyTransform).
extern const irr::c8* const bodyPartSlotNames[];
// "Tall", "Medium", "Small" and "Aligned", "Overbite", "Underbite", null-terminated.
extern const irr::c8* const limbSizeLiterals[];
extern const irr::c8* const biteTypeLiterals[];
// The seam patch names in the order of BlorvinObject's patches.
extern const irr::c8* const seamPatchNames[12];

// The named residents; any other node name is kResidentNone.
enum ResidentIndex : irr::s32
{
    RI_TAVRO = 0,
    RI_QUENDLE,
    RI_MARNETTA,
    RI_HODRICK,
    RI_PIMSEY,
    RI_LORABEL,
    RI_BASTOCK,
    RI_DURVAN,
    RI_KELPIN,
    RI_VIRNA,
    RI_OSWY,
    RI_PERRINET,
    RI_TOLLETH,
    RI_GRINDLE,
    RI_PLAYER,
    RI_NONE = 15
};
// Exact, case-sensitive; RI_NONE when nothing matches.
irr::s32 residentIndexForName(const irr::c8* name);

// One body-part slot.
struct BodyPart
{
    PhysicsObject* partObject = nullptr;    // the part's node under the joints anchor; null until built (never for 14)
    AnimatorRoot* boneAttacher = nullptr;   // keeps the part's anchor node on its joint (owned by that node)
    AnimatorRoot* boneController = nullptr; // limbs: drives the limb mesh's bones from the body (owned by the part)
    irr::core::array<irr::core::stringc> groups; // the current definition's "Groups"
    irr::core::stringc definitionPath;           // empty: own part; contains "Bugs": a creature part; or a model path
    irr::core::stringc attributeText;            // what the slot's attribute reads back
    bool isModelPath = false;                    // the definition text names an ".obj" model directly
};

// One transformation on its way to the animator that applies it. Reference-counted: each holder
// drops its reference; the record deletes itself at zero.
struct PartTransform : public irr::IReferenceCounted
{
    irr::s32 body = 0; // 1: the Body slot
    irr::core::stringc modelPath;
    irr::core::stringc textureOverride;
    irr::core::stringc source;                  // the definition path; in a queued feeding, the creature text
    irr::io::IAttributes* definition = nullptr; // shared with the definition cache, not owned
    irr::f32 rimShading = 1.0f;
    bool hasTransparency = false;
    bool backfaceCulling = true;
    bool animate = true; // false: apply without the feeding reaction
};

// What the gaze chooser decides for one frame.
struct LookChoice
{
    irr::core::vector3df position;
    SceneObject* target = nullptr;
    bool atDefault = false; // keep the default position (the player's)
    bool lookAway = false;  // do not turn to the position
};

// Keys of a part's pop (a scale-only move-spline animation).
struct PartPopKeys
{
    irr::core::array<irr::core::vector3df> points;
    irr::core::array<irr::core::vector3df> scales;
    irr::f32 speed = 1.0f;
};

class BlorvinObject : public CharacterObject, public QuestResident, public InteractiveResident
{
public:
    static constexpr irr::s32 kPopAnimatorId = 9999870;
    static constexpr irr::s32 kPartTimerId = 9999871;
    static constexpr irr::s32 kTransformTimerId = 9999872;
    static constexpr irr::s32 kCursorTargetId = 801;
    static constexpr irr::s32 kFaceJointCount = 14;
    static constexpr irr::s32 kPatchCount = 12;
    static constexpr const char* kUnstickTags = "@#Player || @#Blorvin || @#Bug || @#Trap";
    static constexpr const char* kSmallFootstepTexture = "Content/Particles/StepsBugSmall.dds";
    static constexpr const char* kFootstepTexture = "Content/Particles/Steps.dds";
    static constexpr const char* kQuestStickerPath = "Content/Screens/HUD/QuestAvailSticker_128x128.xml";
    static constexpr const char* kSidequestStickerPath = "Content/Screens/HUD/SidequestAvailSticker_128x128.xml";
    static constexpr const char* kResidentDefinitionFolder = "Content/Definitions/Blorvins/";
    static constexpr const char* kCreatureDefinitionFolder = "Content/Definitions/Bugs/";
    static constexpr const char* kModelFolder = "Content/Models/Blorvin/";

    BlorvinObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager, irr::s32 id = -1,
                  irr::s32 typeId = SOT_BLORVIN);
    ~BlorvinObject() override;
    BlorvinObject(const BlorvinObject&) = delete;
    BlorvinObject& operator=(const BlorvinObject&) = delete;

    // ---- base operations the resident overrides, in slot order (BlorvinObject.cpp) ----
    void OnRegisterSceneNode() override;
    void OnAnimate(irr::u32 timeMs) override;
    SCENE_OBJECT_TYPE(SOT_BLORVIN);
    void onLevelLoaded() override;
    // The data object's definition path, else "Content/Definitions/Blorvins/" + name + ".xml".
    irr::core::stringc getDefinitionPath() override;
    // Mesh nodes attached to the resident's bones (each kept once, by a reference of its own).
    void onMeshNodeAttached(irr::scene::ISceneNode* meshNode) override;
    // Sleep: run by the character each time it starts a state animation.
    void refresh() override;
    void deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options = 0) override;

    // ---- attributes (BlorvinAttributes.cpp) ----
    OWN_PROPERTY_TABLE;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = 0) const override;
    void chooseAttributesToWrite(AttributeFilter& filter, irr::io::SAttributeReadWriteOptions* options) const override;
    irr::s32 getUpperLegSize() const { return m_upperLegSize; }
    irr::s32 getLowerLegSize() const { return m_lowerLegSize; }
    irr::s32 getUpperArmSize() const { return m_upperArmSize; }
    irr::s32 getLowerArmSize() const { return m_lowerArmSize; }
    irr::s32 getBiteSize() const { return m_biteSize; }
    // The size setters rebuild a built body when the value changes.
    void setUpperLegSize(irr::s32 size);
    void setLowerLegSize(irr::s32 size);
    void setUpperArmSize(irr::s32 size);
    void setLowerArmSize(irr::s32 size);
    void setBiteSize(irr::s32 size);
    const irr::core::stringc& getEmotionAnimName() const { return m_emotionAnimName; }
    const irr::core::stringc& getLimbsLocked() const { return m_limbsLocked; }
    // The slot attributes: the getter reads attributeText; the setter is setPartDefinition(slot,
    // text, false), TeethLeft setting slot 2 then slot 1.
    const irr::c8* getSlotAttribute(irr::s32 slot) const;
    void setSlotAttribute(irr::s32 slot, const irr::c8* text);
    // RandomPart: transformWith; reads back empty. ForceLosePart: true loses one part and queues
    // a save; reads back false.
    void setRandomPart(const irr::c8* creature);
    void setForceLosePart(bool lose);
    const irr::c8* getRandomPart() const { return ""; }
    bool getForceLosePart() const { return false; }
    const irr::c8* getEmotionAnimNameText() const { return m_emotionAnimName.c_str(); }
    const irr::c8* getLimbsLockedText() const { return m_limbsLocked.c_str(); }
    // The attribute accessors of one slot.
    template <irr::s32 Slot>
    const irr::c8* getSlotAttributeOf() const
    {
        return getSlotAttribute(Slot);
    }
    template <irr::s32 Slot>
    void setSlotAttributeOf(const irr::c8* text)
    {
        setSlotAttribute(Slot, text);
    }
    // While the unstick rule's tags are appended, a write stores the collision tags from before.
    void writeSpecialAttribute(const irr::c8* name, irr::io::IAttributes* out,
                               irr::io::SAttributeReadWriteOptions* options) const override;

    // ---- the object (BlorvinObject.cpp) ----
    // One-time set-up once the level is live (again whenever the body was removed).
    void setUp();
    void loadTransformState();
    bool isFeedable() override;
    bool isTalkable() override;
    bool canBeFedNow() override;
    bool canOfferFeeding() override;
    bool isUnresponsive() override;
    bool isInSceneBehaviorActive() override;
    const wchar_t* getFirstName() override;
    bool isTalkingBehaviorActive() const;
    static bool isReactionAnimationName(const irr::c8* name);
    bool isFeedingInProgress() const;
    bool isDigesting() const;
    void cancelFeedingAnimators();
    void resetLosePartQueue();
    // Appends "Tall", "Medium" or "Short" for the limb slots 3 to 10; others leave out alone.
    void getLimbSizeText(irr::s32 slot, irr::core::stringc& out) const;
    irr::s32 getResidentIndex() const { return m_residentIndex; }
    bool isSleeping() const { return m_sleeping; }
    bool areLidsFree() const { return m_lidsFree; }
    bool isBodyBuilt() const { return m_jointsAnchor != nullptr; }
    irr::s32 getFramesSinceLoad() const { return m_framesSinceLoad; }
    ClassObject* getClassObject() const { return m_classObject; }
    bool isHodrickWhileFeedable();
    // The unstick rule of the frame: tags that let a blocked resident walk through others for
    // a while, taken back afterwards.
    void applyUnstickRule();
    // Letters, digits, "_" and "-" only, at least one character.
    static bool isPlainName(const irr::c8* text);
    // A creature text or model path taken from a level, a save or a definition: a plain stem,
    // or a text with "." that the content-path rule accepts. A refused text logs one warning
    // naming the resident and the text, and the caller changes nothing.
    bool acceptPartText(const irr::c8* text, const irr::c8* what) const;
    // The node name when it is plain (it builds paths); "" with one warning otherwise.
    irr::core::stringc getPathSafeName() const;
    // QuestResident
    const char* getName() const override { return irr::scene::ISceneNode::getName(); }

    // ---- body parts (BlorvinBody.cpp) ----
    // Attachment of a slot: joint, part name, offset and rotation (degrees) on the joint.
    void getPartAttachment(irr::s32 slot, irr::core::vector3df& position, irr::core::vector3df& rotation,
                           irr::core::stringc& jointName, irr::core::stringc& partName) const;
    irr::core::stringw getPartModelPath(irr::s32 slot) const;
    irr::core::stringw getPatchModelPath(irr::s32 patch) const;
    static PartPopKeys buildPartPopKeys(irr::s32 slot);
    void buildBodyParts();
    void removeBodyParts();
    PhysicsObject* getPartNode(irr::s32 slot) const;
    void collectPartNodes(irr::core::array<PhysicsObject*>& out) const;
    const irr::core::stringc& getPartDefinition(irr::s32 slot) const;
    PhysicsObject* getPatch(irr::s32 patch) const;
    void mergePartMeshes();
    void recordBodyMeshCounts(irr::scene::ISkinnedMesh* mesh);
    void restoreBodyMesh();
    bool isBodyMeshMerged() const;
    void startPartPopAnimation(irr::s32 slot, PhysicsObject* partObject);
    // The stop handler of every part transform timer (kPartTimerId). The payload travels on
    // the timer's userData1 as a PartTransform*: the animator holds one reference in
    // userData1; whoever replaces or finishes it drops it (this handler finishes it and
    // clears userData1).
    void onPartTransformFinished(TimedAnimator* timer);
    AnimatorRoot* attachLimbBoneController(PhysicsObject* object);
    // Draws the resident with its parts, worn nodes and thrown parts: solid pass, then transparent.
    void renderWithParts();
    bool isReacting() const { return m_reacting; }
    bool isReactionDone() const { return m_reactionDone; }

    // ---- accessories, patches and special cases (BlorvinAccessories.cpp) ----
    void applyAccessories();
    void loadPartModel(PhysicsObject* partObject, irr::s32 slot);
    void updatePatchVisibility();
    void updateSideHair(const PartTransform* record, irr::s32 slot);
    void preloadModels();
    void makeMeshesUnique();
    // The physics object's switch, then the Nose part follows.
    void setAltShaderVariant(bool on) override;
    bool hasHeadwear() const;
    // A model counts as present when its file or its binary cache ("cache" appended) exists.
    bool isModelPresent(const irr::c8* path) const;

    // ---- part choice and limb progression (BlorvinPartChoice.cpp) ----
    irr::s32 choosePartFor(const irr::c8* creature, bool onlyUnlocked);
    static bool isSlotEligibleInTier(irr::s32 slot, irr::s32 tier);
    bool isLimbUnlocked(irr::s32 slot);
    void lockLimb(irr::s32 slot);
    irr::s32 getUnlockTier();
    bool canTransformPart(irr::s32 slot);
    irr::s32 getSubstitutePart(irr::s32 slot) const;
    static bool isLimbSlot(irr::s32 slot) { return slot >= 3 && slot <= 10; }
    bool hasPartDefinition(irr::s32 slot) const;
    bool isPartTransformed(int slot) override;
    bool isPartTransformedTo(int slot, const char* definition) override;
    bool hasAnyTransformedPart() const;
    bool isFullyTransformed() const;
    int countPartsWithDefinition(const char* definition) override;
    int countPartsInGroup(const char* group) override;
    bool isPartInGroup(int slot, const char* group) override;
    bool isCreatureRequestedForPart(irr::s32 slot, const irr::c8* creature);

    // ---- feeding and transformation (BlorvinFeeding.cpp) ----
    void feed(const irr::c8* creature, bool withDelay, bool animate);
    // 1 is stored as 2 (the teeth go together).
    void setNextFeedPart(irr::s32 slot);
    irr::s32 getNextFeedPart() const { return m_nextFeedPart; }
    void queueTransformation(irr::s32 slot, const irr::c8* creature, irr::f32 delay, bool animate);
    void onDigestFinished(TimedAnimator* timer);
    void setPartDefinition(irr::s32 slot, const irr::c8* text, bool animate);
    void setPartDefinitionPath(irr::s32 slot, const irr::c8* path);
    void transformWith(const irr::c8* creature);
    void loseOnePart();
    void randomiseFromHistory(bool onlySome);
    void restoreTransforms();
    void recordFeedingState();
    void setLimbsLocked(const irr::c8* text);
    void unlockLimb(irr::s32 slot);
    void unlockRandomLimb();
    void spawnOldPart(PhysicsObject* node, irr::s32 slot);
    void applyPoopTime();
    void countTransformedParts();
    void lockUntransformedLimbs();
    bool playReaction(const irr::c8* animation);
    void playFootstepSound(irr::s32 foot, const irr::core::vector3df& position,
                           const irr::core::vector3df& groundNormal, bool force) override;
    irr::s32 getBugsFed() const { return m_bugsFed; }
    const irr::core::stringc& getBugsFedList() const { return m_bugsFedList; }
    const irr::core::stringc& getBugsHistoryList() const { return m_bugsHistoryList; }
    // Replaces the remembered feeding history in memory (the save is the caller's to write).
    void setBugsHistoryList(const irr::c8* text) { m_bugsHistoryList = text ? text : ""; }
    const irr::core::stringc& getSavedTransform() const { return m_savedTransform; }
    irr::s32 getPendingFeedCount() const { return m_pendingFeedCount; }
    const irr::core::array<irr::s32>& getPendingParts() const { return m_pendingParts; }
    bool isBeingFed() const { return m_isBeingFed; }
    void setBeingFed(bool fed) { m_isBeingFed = fed; }

    // ---- gaze, focus points and sticker creation (BlorvinGaze.cpp) ----
    void chooseLookTarget(LookChoice& out);
    void bindFaceJoints();
    irr::scene::IBoneSceneNode* getJointNode(const irr::c8* jointName) const;
    irr::core::vector3df getJointPosition(const irr::c8* jointName) const;
    irr::core::matrix4 getJointTransform(const irr::c8* jointName) const;
    irr::core::vector3df getPartAttachPosition(irr::s32 slot) const;
    irr::core::vector3df getUpperFocusPosition() const;
    irr::core::vector3df getCenterFocusPosition() const;
    CharacterObject* findTalkingCharacter() const;
    void createQuestSticker();
    void setLookAtTarget(SceneObject* target) override;
    SceneObject* getLookAtTarget() const override;
    void setForcedLookPosition(const irr::core::vector3df& position) { m_forcedLookPosition = position; }
    irr::s32 getFaceJointIndex(irr::s32 face) const { return m_faceJoints[static_cast<size_t>(face)]; }

    // ---- face animation and quest sticker (BlorvinFace.cpp) ----
    void setEmotionAnimName(const irr::c8* name) override;
    void updateFaceJoints() override;
    void updateMouthJoints() override;
    void updateEyelidJoints() override;
    // The skeleton's update, then the frame-hook counter (the eyes start once it reaches 5).
    void animateSkeleton(bool force = false) override;
    void updateQuestSticker();
    void setQuestSticker(const char* file) override;
    void setQuestStickerWanted(bool wanted) override;
    bool isQuestStickerWanted() const { return m_questStickerWanted; }
    BillboardObject* getQuestStickerBillboard() const;
    irr::f32 getQuestStickerValue() const { return m_stickerValue; }

protected:
    friend struct BlorvinTestAccess;
    friend struct BlorvinBodyTestAccess;
    friend struct BlorvinFeedingTestAccess;
    friend struct BlorvinFaceTestAccess;

    // ---- object ----
    ClassObject* m_classObject = nullptr;      // the object itself or its nearest ClassObject ancestor
    AnchorSceneNode* m_jointsAnchor = nullptr; // "BlorvinJoints"; non-null exactly while the body is built
    irr::s32 m_upperLegSize = 1, m_lowerLegSize = 1, m_upperArmSize = 1, m_lowerArmSize = 1;
    irr::s32 m_biteSize = 0;
    SceneObjectHandle m_cursorTarget; // object 801 of the class: hovering it counts as hovering the resident
    std::array<BodyPart, BPS_COUNT> m_parts;
    std::array<PhysicsObject*, kPatchCount> m_patches{};
    struct AccessoryEntry
    {
        irr::core::stringc path;
        irr::s32 slot = BPS_INVALID;
    };
    irr::core::array<AccessoryEntry> m_accessories;
    irr::core::stringw m_modelBaseName;
    irr::s32 m_residentIndex = RI_NONE;
    std::vector<irr::scene::ISceneNode*> m_attachedMeshNodes; // one reference each, dropped in the destructor
    std::vector<SceneObjectHandle> m_thrownParts;
    irr::core::array<irr::s32> m_pendingParts;
    irr::core::array<irr::s32> m_partDeck;
    irr::core::array<irr::s32> m_partOrder; // 0, 2 .. 14 in an order fixed at construction
    irr::s32 m_nextFeedPart = BPS_INVALID;
    irr::core::stringc m_savedTransform;
    irr::s32 m_bugsFed = 0;
    irr::core::stringc m_bugsFedList;
    irr::core::stringc m_bugsHistoryList;
    irr::core::stringc m_smallFootstepTexture;
    irr::core::stringc m_limbsLocked;
    // The CollideIDsTags text before the unstick rule appended its tags: restored and saved.
    irr::core::stringc m_collideTagsBeforeUnstick;
    bool m_unstickAppended = false;
    irr::core::stringw m_firstName; // what getFirstName last answered

    // ---- reaction ----
    irr::s32 m_reactionStartFrame = 0, m_reactionEndFrame = 0;
    bool m_reacting = false;
    bool m_reactionDone = true;

    // ---- body mesh record (unmerged counts) and the merge ----
    irr::core::array<irr::u32> m_bodyVertexCounts;
    irr::core::array<irr::u32> m_bodyIndexCounts;
    irr::core::array<irr::u32> m_bodyWeightCounts;
    // One reference of a skinned mesh, dropped when replaced and when the resident goes.
    struct HeldMesh
    {
        HeldMesh() = default;
        HeldMesh(const HeldMesh&) = delete;
        HeldMesh& operator=(const HeldMesh&) = delete;
        ~HeldMesh();
        // Takes over one reference the caller already holds (null drops the current one).
        void adopt(irr::scene::ISkinnedMesh* taken);
        irr::scene::ISkinnedMesh* get() const { return mesh; }
        explicit operator bool() const { return mesh != nullptr; }

    private:
        irr::scene::ISkinnedMesh* mesh = nullptr;
    };
    HeldMesh m_mergedBodyMesh;   // the built merge
    HeldMesh m_originalBodyMesh; // the unmerged body, kept while a merge shows
    // modelBaseName from MeshFileName (folder and extension cut); empty unless plain.
    void updateModelBaseName();
    // The body-skin half and the part-model half of a finished part transform.
    void applyBodySkin(const PartTransform& payload);
    void applyPartModel(const PartTransform& payload, PhysicsObject& node, irr::s32 slot);

    // ---- sticker ----
    SceneObjectHandle m_stickerAnchor;
    SceneObjectHandle m_stickerBillboard;
    irr::scene::ISceneNodeAnimator* m_stickerTextureAnimator = nullptr; // owned by the billboard
    bool m_questStickerWanted = false;
    irr::f32 m_stickerValue = 0.0f;
    // The game frame the sticker last moved in: extra draws of one frame (reflections, effect
    // passes) register the resident again and must not move it again.
    irr::s64 m_stickerFrame = -1;

    // ---- gaze ----
    irr::core::vector3df m_forcedLookPosition;
    SceneObjectHandle m_lookAtTarget;
    SceneObjectHandle m_talkingCharacter;
    SceneObjectHandle m_heldLookTarget;
    irr::f32 m_lookHoldTimer = -1.0f;
    irr::f32 m_glanceTimer = 0.0f;
    irr::s32 m_glanceDirection = 0;
    irr::f32 m_glanceTime = 0.0f;
    irr::core::vector3df m_glanceBase;
    irr::core::vector3df m_headForward{0.0f, 0.0f, 1.0f};
    irr::core::vector3df m_headUp{0.0f, 1.0f, 0.0f};
    bool m_lookSuppressed = false;
    SceneObjectHandle m_talkAbleVar, m_questAbleVar, m_feedAbleVar;
    SceneObjectHandle m_inSceneBehavior;
    // "Blorvin_UpperJaw_AuxSHJnt" and "Blorvin_Spine_01SHJnt" of the mesh node, kept as joint
    // indices (-1: none) and resolved through the current mesh node each time, so that a joint
    // node that went with its mesh is never reached.
    irr::s32 m_upperJawJointIndex = -1;
    irr::s32 m_spineJointIndex = -1;
    irr::scene::IBoneSceneNode* upperJawJointNode() const;
    irr::scene::IBoneSceneNode* spineJointNode() const;
    irr::scene::IBoneSceneNode* resolveJoint(irr::s32 index, const irr::c8* name) const;
    // The mesh node when it is animated and shows a skinned mesh with joints, else null.
    irr::scene::IAnimatedMeshSceneNode* skinnedMeshNode() const;

    // ---- face ----
    std::array<irr::s32, kFaceJointCount> m_faceJoints{};
    struct FacePose
    {
        std::array<irr::core::vector3df, kFaceJointCount> positions{};
        std::array<irr::core::quaternion, kFaceJointCount> rotations{};
    };
    FacePose m_capturedPose, m_lastPose;
    bool m_poseCaptured = false;
    bool m_poseApplied = false;
    irr::core::stringc m_emotionAnimName;
    irr::core::stringc m_previousEmotionAnimName;
    FloatTween m_emotionTween;
    FloatTween m_mouthTween;
    irr::s32 m_frameHookCount = 0;
    irr::f32 m_blinkTimer = 0.0f;
    irr::f32 m_blinkInterval = 3.0f;
    bool m_eyelidOverride = false;
    irr::f32 m_lidOverrideWeight = 0.0f;
    std::array<irr::core::vector3df, 2> m_eyeDirection{};
    std::array<irr::core::vector3df, 2> m_eyeLidAngle{};
    std::array<irr::f32, 2> m_eyeVerticalAngle{};
    irr::f32 m_jawOpenness = 0.0f, m_jawTarget = 0.0f, m_jawDirection = -1.0f, m_jawWeight = 0.0f, m_jawHold = 0.0f;
    irr::u32 m_lastEyeUpdateFrame = 0xffffffffu;
    std::vector<irr::s32> m_touchedJoints; // scratch of the face update, kept between frames
    // The mesh the face joints and the jaw and fold lists were found on (compared, never used).
    const void* m_faceJointsMesh = nullptr;
    std::vector<irr::s32> m_upperJawJoints, m_lowerJawJoints;
    // Fold joints with their kind (0 top, 1 middle, 2 low).
    std::vector<std::pair<irr::s32, irr::s32>> m_foldJoints;
    void bindFaceJointsIfNeeded();
    // One step of the jaw's weight, openness and hold: speaking (the voice playing, past its
    // first 0.2 s, at that lip-sync level) or not, dt clamped and rawDelta unclamped seconds.
    void stepJaw(bool speaking, bool pastOpening, irr::f32 lipSync, irr::f32 dt, irr::f32 rawDelta);

    // ---- feeding ----
    struct QueuedTransform
    {
        irr::s32 slot = BPS_INVALID;
        irr::core::stringc creature;
    };
    irr::core::array<QueuedTransform> m_transformQueue;
    irr::s32 m_pendingFeedCount = 0;
    irr::s32 m_framesSinceLoad = 0;
    irr::u32 m_lastFeedingSoundTime = 0xffffffffu;
    bool m_deferMeshMerge = false;
    bool m_playTransformSound = true;
    bool m_spawnTransformAsObject = false;
    bool m_isBeingFed = false;
    bool m_sleeping = false;
    bool m_lidsFree = true;
    bool m_sensed = false;
    // The body's change timer was zeroed once: later body changes apply at once as well.
    bool m_bodyTimerInstant = false;
    // What one slot change did: a part timer took it (the timer finishes the feeding), nothing
    // will finish it (no part node, a one-material body), or it changed nothing.
    enum class PartChange
    {
        Applied,
        NoTimer,
        Failed
    };
    PartChange changePartDefinition(irr::s32 slot, const irr::c8* text, bool animate);
    // A feeding that no part timer will finish: lowers pendingFeedCount and drops the slot's
    // first pending entry (none for BPS_INVALID).
    void releaseFeeding(irr::s32 slot);
    // The node's part timer (kPartTimerId), made (disabled, kept on the node) when missing.
    TimedAnimator* findOrMakePartTimer(irr::scene::ISceneNode* node, irr::f32 seconds);
    // Drops the PartTransform reference a timer still holds in userData1.
    static void dropTimerPayload(TimedAnimator* timer);
    // The records the resident's own waiting timers hold (transform delay, body change); for
    // the destructor, since a timer that never stops never hands its record on.
    void releaseFeedingPayloads();
    static void updateSubtreePositions(irr::scene::ISceneNode* node);
};

// Registers "BlorvinObject" (2028) with the scene-object factory.
void registerBlorvinType();
irr::scene::ISceneNode* createBlorvinObject(irr::scene::ISceneNode* parent, irr::scene::ISceneManager* manager);
// The node as a resident (type 2028 or derived), or null.
BlorvinObject* asBlorvin(irr::scene::ISceneNode* node);
