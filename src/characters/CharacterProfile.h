#pragma once

// The animations and sounds of one kind of character, read from its profile XML: named clips
// (frame ranges of the character's skinned mesh) with their blend time, follow-up clip,
// footstep frames and joints, frame-timed sounds and facial overrides; the base and talking
// meshes; the joints kept out of interpolation; the character type of the progress statistics;
// and named sounds with their playback rules. Profiles are cached and shared by every character
// that names them (CharacterProfileCache) and never change after loading, except for the one
// merge of the custom clip meshes into a fresh base mesh.

#include <irrString.h>
#include <irrTypes.h>

#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <vector>

namespace irr::scene {
class IAnimatedMesh;
class IAnimatedMeshSceneNode;
class ISceneManager;
class ISkinnedMesh;
} // namespace irr::scene

// Orders profile texts by their bytes; looks up by a plain C text without making a key.
struct ProfileTextLess
{
    using is_transparent = void;
    static const irr::c8* text(const irr::core::stringc& s) { return s.c_str(); }
    static const irr::c8* text(const irr::c8* s) { return s ? s : ""; }
    template <typename A, typename B>
    bool operator()(const A& a, const B& b) const
    {
        return std::strcmp(text(a), text(b)) < 0;
    }
};

// The character types of the progress statistics; a profile's characterType indexes this list.
enum CharacterType : irr::s32
{
    CT_FAMILY = 0,
    CT_STRANGER,
    CT_SCIENTIST,
    CT_EXPOSED,
    CT_EXPOSED_LOG_MANIAC,
    CT_CHEF,
    CT_ZERO_SUSPICION,
    CT_NONE,
    CHARACTER_TYPE_COUNT
};
// "Family" to "None", then a null terminator (usable as attribute literals).
extern const irr::c8* const CharacterTypeNames[CHARACTER_TYPE_COUNT + 1];

// One "Animation" element.
struct ProfileAnimation
{
    irr::core::stringc name;
    // The character state the clip belongs to.
    irr::core::stringc state;
    // The frame range in the base mesh; a custom clip's range after the merge.
    irr::s32 startFrame = 0, endFrame = 0;
    // The range as read (frames of the custom mesh for a custom clip).
    irr::s32 sourceStartFrame = 0, sourceEndFrame = 0;
    // Played when this one ends; a clip with a follow-up never loops.
    irr::core::stringc nextAnimation;
    // The skinned mesh holding this clip's frames, merged into the base mesh once.
    irr::core::stringc customPath;
    // Seconds; a value from the file is stored plus 0.001.
    irr::f32 blendTime = 0.25f;
    // Playback speed factor (0: the speed is left alone).
    irr::f32 overrideFPS = 1.0f;
    irr::s32 interruptOffset = 0;
    irr::core::stringc footstepSound;
    // Frames at which a foot lands.
    std::vector<irr::s32> footstepFrames;
    // Joint-name groups, one per footstep frame in order (a group may be empty; groups past
    // the last footstep frame are dropped when read).
    std::vector<std::vector<irr::core::stringc>> footstepJoints;
    // Started with the clip.
    irr::core::stringc sound;
    // Sound name to the frames at which it plays.
    std::map<irr::core::stringc, std::vector<irr::s32>, ProfileTextLess> soundFrames;
    // Comma-separated joint names for the animation code.
    irr::core::stringc enableInterp, disableInterp, lockedBones;
    // Mesh-controlled collision while the clip plays.
    irr::s32 collisionFollowsAnimation = 0;
    // The facial systems are overridden while the clip plays.
    bool eyelidOverride = false, lookOverride = false, mouthOverride = false;
};

// One "Sound" element.
struct ProfileSound
{
    irr::core::stringc name;
    irr::core::stringc behavior;
    irr::s32 startFrameOffset = 0;
    irr::s32 repeatFrameOffset = 0;
    // Play probability, 0 to 1.
    irr::f32 frequentness = 1.0f;
    irr::s32 subtitleID = 0;
    bool loop = false;
    bool queue = false;
    // 0 to 1.
    irr::f32 volume = 1.0f;
    // The sound event's path.
    irr::core::stringc path;
};

struct ProfileFrameRange
{
    irr::s32 start = 0;
    irr::s32 end = 0;
};

class CharacterProfile
{
public:
    using AnimationMap = std::map<irr::core::stringc, std::unique_ptr<ProfileAnimation>, ProfileTextLess>;
    // By definition name ("" for the default).
    using SoundVariants = std::map<irr::core::stringc, std::unique_ptr<ProfileSound>, ProfileTextLess>;
    using SoundMap = std::map<irr::core::stringc, SoundVariants, ProfileTextLess>;

    static constexpr const irr::c8* kDefaultPath = "Content/Models/Characters/EverymanProfile.xml";
    static constexpr const irr::c8* kDefaultBaseAnimationPath = "Content/Models/Characters/AniEveryBody.x";
    static constexpr const irr::c8* kDefaultTalkingAnimationPath = "Content/Models/Characters/AniEveryBodyLipLoop.x";

    CharacterProfile();
    ~CharacterProfile();
    CharacterProfile(const CharacterProfile&) = delete;
    CharacterProfile& operator=(const CharacterProfile&) = delete;

    // Reads a profile file (empty: the default file) after a reset. 0, or -1 when the file
    // cannot be read (the profile then stays reset).
    irr::s32 load(const irr::c8* path);
    // Reads a profile from bytes; name stands for the file in log lines and is stored as path.
    irr::s32 loadFromBytes(std::string_view bytes, const irr::c8* name);
    // Drops the base mesh and every entry: the state of a new profile.
    void reset();
    // reset, and gives the lists' storage back.
    void clear();
    bool isLoaded() const { return m_loaded; }

    // ---- look-ups (no allocation) ----
    const ProfileAnimation* findAnimation(const irr::c8* name) const;
    // The index-th clip in name order, or null.
    const ProfileAnimation* getAnimationByIndex(irr::s32 index) const;
    // "", then the clip names in file order, then a null terminator: an attribute's literals.
    const irr::c8* const* getAnimationNames() const { return m_animationNames.data(); }
    // The clip's frame range; (0, 0) without such a clip.
    ProfileFrameRange getAnimationFrameRange(const irr::c8* name) const;
    // The first clip in name order that starts at frame 1, else the first one; null for none.
    const ProfileAnimation* getDefaultAnimation() const;
    // The clip's follow-up; empty without such a clip.
    const irr::core::stringc& getNextAnimation(const irr::c8* name) const;
    // sounds[name][definition], else sounds[name][""], else null.
    const ProfileSound* findSound(const irr::c8* name, const irr::c8* definition) const;

    const AnimationMap& getAnimations() const { return m_animations; }
    const SoundMap& getSounds() const { return m_sounds; }
    const irr::core::stringc& getPath() const { return m_path; }
    // Index in CharacterTypeNames; -1 after a type not in the list.
    irr::s32 getCharacterType() const { return m_characterType; }
    const irr::core::stringc& getBaseAnimationPath() const { return m_baseAnimationPath; }
    const irr::core::stringc& getTalkingAnimationPath() const { return m_talkingAnimationPath; }
    // Joint names, blanks removed, comma-separated.
    const irr::core::stringc& getSkipInterpJoints() const { return m_skipInterpJoints; }
    const std::vector<irr::core::stringc>& getMergedCustomPaths() const { return m_mergedCustomPaths; }
    // The base mesh once merged (the fresh one when custom clips were merged), or null.
    irr::scene::IAnimatedMesh* getBaseMesh() const { return m_baseMesh; }
    bool isMerged() const { return m_merged; }

    // ---- meshes (main thread) ----
    // Once per profile, when the first character takes it: the custom clips' keys are appended,
    // renumbered, to a fresh copy of the base mesh, which is finalized once and replaces the old
    // base mesh in the scene manager's mesh cache (under the base path) and in every animated
    // mesh node that showed the old one. A base mesh that is not skinned is left alone.
    void mergeCustomAnimations(irr::scene::ISceneManager* smgr);
    // Readies a node's mesh after the merge: a node still showing the base mesh the merge
    // replaced takes the fresh one. A skinned mesh is never finalized twice (a second finalize
    // reallocates the buffers the weights point into).
    void finalizeNodeMesh(irr::scene::IAnimatedMeshSceneNode* node) const;
    // A profile read again finds its clips in the merged mesh the cache still holds and appends
    // nothing; this lets go of the merged meshes kept for that (at shutdown, before the device).
    static void releaseMergedMeshes();

private:
    void parse(class XmlReader& reader);
    void readAnimation(class XmlReader& reader);
    void readSound(class XmlReader& reader);
    void readPlayerStatus(class XmlReader& reader);
    void rebuildAnimationNames();

    AnimationMap m_animations;
    irr::core::stringc m_path;
    irr::s32 m_characterType = CT_STRANGER;
    SoundMap m_sounds;
    irr::core::stringc m_baseAnimationPath;
    irr::core::stringc m_talkingAnimationPath;
    irr::core::stringc m_skipInterpJoints;
    // Owns the texts m_animationNames points at ("" first).
    std::vector<irr::core::stringc> m_animationNameTexts;
    std::vector<const irr::c8*> m_animationNames;
    std::vector<irr::core::stringc> m_mergedCustomPaths;
    irr::scene::IAnimatedMesh* m_baseMesh = nullptr; // grabbed; dropped by reset and the destructor
    // The base mesh the merge replaced, kept grabbed so that a node that still shows it is known
    // as such (its address cannot be reused meanwhile); dropped by reset and the destructor.
    irr::scene::IAnimatedMesh* m_replacedBaseMesh = nullptr;
    bool m_loaded = false;
    bool m_merged = false;
};
