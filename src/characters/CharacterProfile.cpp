#include "characters/CharacterProfile.h"

#include "core/DeviceAccess.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/MathUtils.h"

#include <IAnimatedMeshSceneNode.h>
#include <IFileSystem.h>
#include <IMeshCache.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISkinnedMesh.h>
#include <IrrlichtDevice.h>
#include <SSkinMeshBuffer.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <string>

using namespace irr;

const c8* const CharacterTypeNames[CHARACTER_TYPE_COUNT + 1] = {
    "Family", "Stranger", "Scientist", "Exposed", "ExposedLogManiac", "Chef", "ZeroSuspicion", "None", nullptr,
};

namespace {

// Far above any profile; a larger file is refused, not read.
constexpr std::size_t kMaxFileBytes = 16u << 20;

// What a look-up without a clip answers; made before any look-up, so none allocates.
const core::stringc kNoText;

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

core::stringc withoutBlanks(std::string_view text)
{
    core::stringc out;
    for (char c : text)
        if (!isBlank(c))
            out.append(c);
    return out;
}

std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Calls piece(part) for every part of text between separators, empty parts included.
template <typename Piece>
void forEachPart(std::string_view text, char separator, Piece&& piece)
{
    for (;;) {
        const std::size_t at = text.find(separator);
        piece(text.substr(0, at));
        if (at == std::string_view::npos)
            return;
        text.remove_prefix(at + 1);
    }
}

// "3, 9,,12": the integers, saturated; empty and blank parts are skipped.
void readFrameList(std::string_view text, std::vector<s32>& out)
{
    forEachPart(text, ',', [&out](std::string_view part) {
        part = trimmed(part);
        if (!part.empty())
            out.push_back(parseIntSaturated(std::string(part).c_str()));
    });
}

s32 readInt(const XmlReader& reader, const char* name) { return parseIntSaturated(reader.getAttributeValue(name)); }

// A finite float attribute, or false when it is absent or no finite number.
bool readFloat(const XmlReader& reader, const char* name, f32& out)
{
    const char* text = reader.getAttributeValue(name);
    if (!text)
        return false;
    const float value = std::strtof(text, nullptr);
    if (!std::isfinite(value))
        return false;
    out = value;
    return true;
}

core::stringc readText(const XmlReader& reader, const char* name) { return reader.getAttributeValueSafe(name); }

scene::ISkinnedMesh* asSkinned(scene::IAnimatedMesh* mesh)
{
    return mesh && mesh->getMeshType() == scene::EAMT_SKINNED ? static_cast<scene::ISkinnedMesh*>(mesh) : nullptr;
}

} // namespace

// ---- reading ----------------------------------------------------------------------------------

CharacterProfile::CharacterProfile() { rebuildAnimationNames(); }

CharacterProfile::~CharacterProfile() { reset(); }

void CharacterProfile::reset()
{
    if (m_baseMesh)
        m_baseMesh->drop();
    m_baseMesh = nullptr;
    if (m_replacedBaseMesh)
        m_replacedBaseMesh->drop();
    m_replacedBaseMesh = nullptr;
    m_loaded = false;
    m_merged = false;
    m_mergedCustomPaths.clear();
    m_animationNameTexts.clear();
    m_animations.clear();
    m_sounds.clear();
    m_characterType = CT_STRANGER;
    m_baseAnimationPath = "";
    m_talkingAnimationPath = "";
    m_skipInterpJoints = "";
    rebuildAnimationNames();
}

void CharacterProfile::clear()
{
    reset();
    m_mergedCustomPaths.shrink_to_fit();
    m_animationNameTexts.shrink_to_fit();
    m_animationNames.shrink_to_fit();
    m_path = core::stringc();
    m_baseAnimationPath = core::stringc();
    m_talkingAnimationPath = core::stringc();
    m_skipInterpJoints = core::stringc();
}

void CharacterProfile::rebuildAnimationNames()
{
    m_animationNames.clear();
    m_animationNames.reserve(m_animationNameTexts.size() + 2);
    m_animationNames.push_back("");
    for (const core::stringc& name : m_animationNameTexts)
        m_animationNames.push_back(name.c_str());
    m_animationNames.push_back(nullptr);
}

s32 CharacterProfile::load(const c8* path)
{
    const core::stringc file = path && *path ? path : kDefaultPath;
    // Through the engine's file system when there is one, so that mounted archives count too.
    // A missing file is the caller's to report (once); the readers would log each try.
    std::string bytes;
    bool read = false;
    IrrlichtDevice* device = getGameDevice();
    if (io::IFileSystem* files = device ? device->getFileSystem() : nullptr) {
        if (files->existFile(file)) {
            if (io::IReadFile* opened = files->createAndOpenFile(file)) {
                read = readWholeFile(opened, bytes, kMaxFileBytes, "character profile");
                opened->drop();
            }
        }
    } else {
        std::error_code error;
        read = std::filesystem::is_regular_file(file.c_str(), error)
               && readWholeFile(file.c_str(), bytes, kMaxFileBytes, "character profile");
    }
    if (!read) {
        reset();
        m_path = file;
        return -1;
    }
    return loadFromBytes(bytes, file.c_str());
}

s32 CharacterProfile::loadFromBytes(std::string_view bytes, const c8* name)
{
    reset();
    m_path = name ? name : "";
    std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes, m_path.c_str());
    if (!reader)
        return -1;
    parse(*reader);
    return 0;
}

void CharacterProfile::parse(XmlReader& reader)
{
    // The first node is the declaration or the root element; the entries follow as empty
    // elements. Only elements count: an end tag named like an entry is no second entry.
    reader.read();
    while (reader.read()) {
        if (reader.getNodeType() != io::EXN_ELEMENT)
            continue;
        const char* name = reader.getNodeName();
        if (!std::strcmp(name, "Animation"))
            readAnimation(reader);
        else if (!std::strcmp(name, "Sound"))
            readSound(reader);
        else if (!std::strcmp(name, "PlayerStatus"))
            readPlayerStatus(reader);
        else if (!std::strcmp(name, "BaseAnimation") || !std::strcmp(name, "TalkingAnimation")) {
            const bool base = name[0] == 'B';
            core::stringc meshPath = readText(reader, "path");
            if (meshPath.empty())
                meshPath = base ? kDefaultBaseAnimationPath : kDefaultTalkingAnimationPath;
            if (!isAllowedContentPath(meshPath.c_str(), m_path.c_str(), name))
                meshPath = "";
            (base ? m_baseAnimationPath : m_talkingAnimationPath) = meshPath;
        } else if (!std::strcmp(name, "SkipInterp"))
            m_skipInterpJoints = withoutBlanks(reader.getAttributeValueSafe("jointNames"));
    }
    rebuildAnimationNames();
    m_loaded = true;
}

void CharacterProfile::readAnimation(XmlReader& reader)
{
    auto entry = std::make_unique<ProfileAnimation>();
    ProfileAnimation& a = *entry;
    a.name = readText(reader, "name");
    a.state = readText(reader, "state");
    a.startFrame = a.sourceStartFrame = readInt(reader, "startFrame");
    a.endFrame = a.sourceEndFrame = readInt(reader, "endFrame");
    if (readFloat(reader, "blendTime", a.blendTime))
        a.blendTime += 0.001f;
    a.footstepSound = readText(reader, "footstepSound");
    a.sound = readText(reader, "sound");
    a.nextAnimation = readText(reader, "nextAnimation");
    a.customPath = readText(reader, "customPath");
    if (!isAllowedContentPath(a.customPath.c_str(), m_path.c_str(), "customPath"))
        a.customPath = "";
    a.enableInterp = readText(reader, "enableInterp");
    a.disableInterp = readText(reader, "disableInterp");
    a.lockedBones = readText(reader, "lockedBones");
    a.interruptOffset = readInt(reader, "interruptOffset");
    a.eyelidOverride = readInt(reader, "eyelidOverride") != 0;
    a.lookOverride = readInt(reader, "lookOverride") != 0;
    a.mouthOverride = readInt(reader, "mouthOverride") != 0;
    readFloat(reader, "overrideFPS", a.overrideFPS);
    readFrameList(reader.getAttributeValueSafe("footstepFrames"), a.footstepFrames);
    forEachPart(reader.getAttributeValueSafe("footstepJoints"), ',', [&a](std::string_view group) {
        std::vector<core::stringc> names;
        forEachPart(group, ':', [&names](std::string_view joint) {
            core::stringc name = withoutBlanks(joint);
            if (!name.empty())
                names.push_back(std::move(name));
        });
        a.footstepJoints.push_back(std::move(names));
    });
    // An absent attribute splits into one empty group: no joints named.
    if (!reader.getAttributeValue("footstepJoints"))
        a.footstepJoints.clear();
    if (a.footstepJoints.size() > a.footstepFrames.size()) {
        // A group belongs to the footstep frame of its index; one past them has no frame.
        logFormat("Warning: Character profile \"%s\": animation \"%s\" has %u footstep joint groups for %u "
                  "footstep frames; the extra groups are ignored.",
                  m_path.c_str(), a.name.c_str(), static_cast<unsigned>(a.footstepJoints.size()),
                  static_cast<unsigned>(a.footstepFrames.size()));
        a.footstepJoints.resize(a.footstepFrames.size());
    }
    forEachPart(reader.getAttributeValueSafe("soundFrames"), ';', [&a](std::string_view entry) {
        const std::size_t colon = entry.find(':');
        // Without ":" the entry names no frames: it plays nowhere, so nothing is kept.
        if (colon == std::string_view::npos)
            return;
        const std::string_view sound = trimmed(entry.substr(0, colon));
        if (sound.empty())
            return;
        const core::stringc key(sound.data(), static_cast<u32>(sound.size()));
        if (a.soundFrames.find(key) != a.soundFrames.end())
            return; // the first list of a name stays
        readFrameList(entry.substr(colon + 1), a.soundFrames[key]);
    });
    if (reader.getAttributeValue("collisionFollowsAnimation"))
        a.collisionFollowsAnimation = readInt(reader, "collisionFollowsAnimation");
    m_animationNameTexts.push_back(a.name);
    m_animations[a.name] = std::move(entry);
}

void CharacterProfile::readSound(XmlReader& reader)
{
    auto sound = std::make_unique<ProfileSound>();
    ProfileSound& s = *sound;
    s.name = readText(reader, "name");
    s.path = readText(reader, "path");
    s.subtitleID = readInt(reader, "subtitleID");
    s.behavior = readText(reader, "behavior");
    s.startFrameOffset = readInt(reader, "startFrameOffset");
    s.repeatFrameOffset = readInt(reader, "repeatFrameOffset");
    f32 value = 0.0f;
    if (readFloat(reader, "frequentness", value) && value > 0.0f)
        s.frequentness = value;
    s.loop = core::stringc(reader.getAttributeValueSafe("loop")).equals_ignore_case("true");
    s.queue = core::stringc(reader.getAttributeValueSafe("queue")).equals_ignore_case("true");
    if (readFloat(reader, "volume", value) && value > 0.0f)
        s.volume = value;
    const core::stringc definition = readText(reader, "definition");
    m_sounds[s.name][definition] = std::move(sound);
}

void CharacterProfile::readPlayerStatus(XmlReader& reader)
{
    const char* type = reader.getAttributeValueSafe("characterType");
    if (!*type)
        return;
    m_characterType = -1;
    for (s32 i = 0; i < CHARACTER_TYPE_COUNT; ++i)
        if (!std::strcmp(type, CharacterTypeNames[i]))
            m_characterType = i;
    if (m_characterType < 0)
        logFormat("Warning: Character type: %s is not a valid type.", type);
}

// ---- look-ups ---------------------------------------------------------------------------------

const ProfileAnimation* CharacterProfile::findAnimation(const c8* name) const
{
    const auto found = m_animations.find(name ? name : "");
    return found == m_animations.end() ? nullptr : found->second.get();
}

const ProfileAnimation* CharacterProfile::getAnimationByIndex(s32 index) const
{
    if (index < 0 || static_cast<std::size_t>(index) >= m_animations.size())
        return nullptr;
    auto it = m_animations.begin();
    std::advance(it, index);
    return it->second.get();
}

ProfileFrameRange CharacterProfile::getAnimationFrameRange(const c8* name) const
{
    const ProfileAnimation* animation = findAnimation(name);
    return animation ? ProfileFrameRange{animation->startFrame, animation->endFrame} : ProfileFrameRange{};
}

const ProfileAnimation* CharacterProfile::getDefaultAnimation() const
{
    for (const auto& [name, animation] : m_animations)
        if (animation->startFrame == 1)
            return animation.get();
    return m_animations.empty() ? nullptr : m_animations.begin()->second.get();
}

const core::stringc& CharacterProfile::getNextAnimation(const c8* name) const
{
    const ProfileAnimation* animation = findAnimation(name);
    return animation ? animation->nextAnimation : kNoText;
}

const ProfileSound* CharacterProfile::findSound(const c8* name, const c8* definition) const
{
    const auto variants = m_sounds.find(name ? name : "");
    if (variants == m_sounds.end())
        return nullptr;
    auto found = variants->second.find(definition ? definition : "");
    if (found == variants->second.end())
        found = variants->second.find("");
    return found == variants->second.end() ? nullptr : found->second.get();
}

// ---- meshes -----------------------------------------------------------------------------------

namespace {

// A fresh, unfinalized skinned mesh with the buffers, joints, keys and weights of the source.
// The source's buffers hold whatever pose it was last skinned to; switching its hardware
// skinning on puts the static pose back first (the engine's own way to a static mesh), and the
// source's flag is put back after the copy by the caller's choice of what replaces it.
scene::ISkinnedMesh* copySkinnedMesh(scene::ISceneManager* smgr, scene::ISkinnedMesh* source)
{
    scene::ISkinnedMesh* copy = smgr->createSkinnedMesh();
    if (!copy)
        return nullptr;
    source->setHardwareSkinning(true);
    const core::array<scene::SSkinMeshBuffer*>& buffers = source->getMeshBuffers();
    for (u32 b = 0; b < buffers.size(); ++b) {
        const scene::SSkinMeshBuffer* from = buffers[b];
        scene::SSkinMeshBuffer* to = copy->addMeshBuffer();
        to->Vertices_Tangents = from->Vertices_Tangents;
        to->Vertices_2TCoords = from->Vertices_2TCoords;
        to->Vertices_Standard = from->Vertices_Standard;
        to->Indices = from->Indices;
        to->Transformation = from->Transformation;
        to->Material = from->Material;
        to->VertexType = from->VertexType;
        to->BoundingBox = from->getBoundingBox();
        to->setHardwareMappingHint(from->getHardwareMappingHint_Vertex(), scene::EBT_VERTEX);
        to->setHardwareMappingHint(from->getHardwareMappingHint_Index(), scene::EBT_INDEX);
    }
    const core::array<scene::ISkinnedMesh::SJoint*>& joints = source->getAllJoints();
    // Roots are found again by finalize; children are linked by index.
    for (u32 i = 0; i < joints.size(); ++i)
        copy->addJoint(nullptr);
    core::array<scene::ISkinnedMesh::SJoint*>& copied = copy->getAllJoints();
    for (u32 i = 0; i < joints.size(); ++i) {
        const scene::ISkinnedMesh::SJoint* from = joints[i];
        scene::ISkinnedMesh::SJoint* to = copied[i];
        to->Name = from->Name;
        to->LocalMatrix = from->LocalMatrix;
        to->GlobalInversedMatrix = from->GlobalInversedMatrix;
        to->AttachedMeshes = from->AttachedMeshes;
        to->PositionKeys = from->PositionKeys;
        to->ScaleKeys = from->ScaleKeys;
        to->RotationKeys = from->RotationKeys;
        for (u32 c = 0; c < from->Children.size(); ++c) {
            const s32 index = joints.linear_search(from->Children[c]);
            if (index >= 0)
                to->Children.push_back(copied[static_cast<u32>(index)]);
        }
        for (u32 w = 0; w < from->Weights.size(); ++w) {
            const scene::ISkinnedMesh::SWeight& weight = from->Weights[w];
            scene::ISkinnedMesh::SWeight* added = copy->addWeight(to);
            added->buffer_id = weight.buffer_id;
            added->vertex_id = weight.vertex_id;
            added->strength = weight.strength;
        }
    }
    return copy;
}

// The keys of one kind whose frames lie in [first, last], examined at the indices first - 1 to
// last - 1 (a mesh keyed on every frame holds frame n near index n), appended from frame start.
template <typename Key>
void appendKeys(core::array<Key>& to, const core::array<Key>& from, s32 first, s32 last, s32 start)
{
    const s64 begin = std::max<s64>(0, static_cast<s64>(first) - 1);
    const s64 end = std::min<s64>(static_cast<s64>(from.size()) - 1, static_cast<s64>(last) - 1);
    s32 frame = start;
    for (s64 i = begin; i <= end; ++i) {
        const Key& key = from[static_cast<u32>(i)];
        if (key.frame < static_cast<f32>(first) || key.frame > static_cast<f32>(last))
            continue;
        Key appended = key;
        appended.frame = static_cast<f32>(frame++);
        to.push_back(appended);
    }
}

// Shows to in place of from on the node, keeping its clip, frame, speed, loop mode and
// materials.
void repointNode(scene::IAnimatedMeshSceneNode* animated, scene::IAnimatedMesh* from, scene::IAnimatedMesh* to)
{
    if (animated->getMesh() == from) {
        const s32 start = animated->getStartFrame(), end = animated->getEndFrame();
        const f32 frame = animated->getFrameNr(), speed = animated->getAnimationSpeed();
        const bool loop = animated->getLoopMode();
        core::array<video::SMaterial> materials;
        for (u32 i = 0; i < animated->getMaterialCount(); ++i)
            materials.push_back(animated->getMaterial(i));
        animated->setMesh(to);
        if (materials.size() == animated->getMaterialCount())
            for (u32 i = 0; i < materials.size(); ++i)
                animated->getMaterial(i) = materials[i];
        animated->setFrameLoop(start, end);
        animated->setCurrentFrame(frame);
        animated->setAnimationSpeed(speed);
        animated->setLoopMode(loop);
    }
}

// Every animated mesh node under node that shows from.
void repointNodes(scene::ISceneNode* node, scene::IAnimatedMesh* from, scene::IAnimatedMesh* to)
{
    if (!node)
        return;
    if (node->getType() == scene::ESNT_ANIMATED_MESH)
        repointNode(static_cast<scene::IAnimatedMeshSceneNode*>(node), from, to);
    for (scene::ISceneNode* child : node->getChildren())
        repointNodes(child, from, to);
}

// What the merges put into the mesh cached under a base path, so that a profile read again
// (the cache is emptied at every level unload, the meshes often stay) finds its clips in the
// merged mesh instead of appending them once more each level. The mesh is held, so a record
// never matches another mesh that took its address.
struct MergedClip
{
    core::stringc customPath;
    s32 sourceStart, sourceEnd, start, end;
};
struct MergedBase
{
    scene::IAnimatedMesh* mesh = nullptr; // grabbed
    std::vector<MergedClip> clips;
    // The frame count the next clip follows (one past the last clip's end, which the mesh's
    // own count does not remember).
    s64 frames = 0;
};
// Never destroyed: meshes are let go by releaseMergedMeshes while their device lives.
std::map<core::stringc, MergedBase, ProfileTextLess>& mergedBases()
{
    static auto* bases = new std::map<core::stringc, MergedBase, ProfileTextLess>();
    return *bases;
}

} // namespace

void CharacterProfile::releaseMergedMeshes()
{
    for (auto& [path, record] : mergedBases())
        if (record.mesh)
            record.mesh->drop();
    mergedBases().clear();
}

void CharacterProfile::mergeCustomAnimations(scene::ISceneManager* smgr)
{
    if (m_merged)
        return;
    m_merged = true;
    if (!smgr || m_baseAnimationPath.empty())
        return;
    scene::IAnimatedMesh* base = smgr->getMesh(m_baseAnimationPath);
    if (!base)
        return;
    base->grab(); // held by m_baseMesh
    m_baseMesh = base;
    scene::ISkinnedMesh* skinned = asSkinned(base);
    if (!skinned)
        return;

    MergedBase& record = mergedBases()[m_baseAnimationPath];
    if (record.mesh != base) {
        // The cache holds a mesh no merge made (it was emptied and loaded again).
        if (record.mesh)
            record.mesh->drop();
        record.mesh = nullptr;
        record.clips.clear();
        record.frames = 0;
    }

    struct Clip
    {
        ProfileAnimation* animation;
        scene::ISkinnedMesh* mesh;
    };
    std::vector<Clip> clips;
    s64 frames = std::max<s64>(base->getFrameCount(), record.frames);
    for (auto& [name, animation] : m_animations) {
        ProfileAnimation& a = *animation;
        if (a.customPath.empty())
            continue;
        bool done = false;
        for (const core::stringc& merged : m_mergedCustomPaths)
            done = done || merged == a.customPath;
        if (done)
            continue;
        const s64 first = a.sourceStartFrame, last = a.sourceEndFrame;
        if (last < first) {
            logFormat("Warning: Character profile \"%s\": animation \"%s\" ends (%d) before it starts (%d); its "
                      "frames are not merged.",
                      m_path.c_str(), a.name.c_str(), a.sourceEndFrame, a.sourceStartFrame);
            continue;
        }
        if (frames + (last - first) + 1 > std::numeric_limits<s32>::max()) {
            logFormat("Warning: Character profile \"%s\": animation \"%s\" has too many frames to merge.",
                      m_path.c_str(), a.name.c_str());
            continue;
        }
        const MergedClip* earlier = nullptr;
        for (const MergedClip& clip : record.clips)
            if (clip.customPath == a.customPath && clip.sourceStart == a.sourceStartFrame
                && clip.sourceEnd == a.sourceEndFrame)
                earlier = &clip;
        if (earlier) {
            m_mergedCustomPaths.push_back(a.customPath);
            a.startFrame = earlier->start;
            a.endFrame = earlier->end;
            continue;
        }
        scene::ISkinnedMesh* custom = asSkinned(smgr->getMesh(a.customPath));
        if (!custom)
            continue;
        m_mergedCustomPaths.push_back(a.customPath);
        a.startFrame = static_cast<s32>(frames + 1);
        a.endFrame = static_cast<s32>(frames + last - first);
        frames += last - first + 1;
        clips.push_back({&a, custom});
    }
    if (clips.empty())
        return;

    // A finalized mesh is never appended to: finalizing it again would reallocate the arrays
    // its weights point into. The merged mesh is a fresh one, finalized once.
    scene::ISkinnedMesh* fresh = copySkinnedMesh(smgr, skinned);
    if (!fresh)
        return;
    core::array<scene::ISkinnedMesh::SJoint*>& joints = fresh->getAllJoints();
    for (const Clip& clip : clips) {
        const core::array<scene::ISkinnedMesh::SJoint*>& from = clip.mesh->getAllJoints();
        const s32 first = clip.animation->sourceStartFrame, last = clip.animation->sourceEndFrame;
        // Joints match by index; every list's keys start at the clip's first frame, so that the
        // clip plays exactly its own keys whatever the lists held before.
        const u32 count = std::min(joints.size(), from.size());
        for (u32 i = 0; i < count; ++i) {
            appendKeys(joints[i]->PositionKeys, from[i]->PositionKeys, first, last, clip.animation->startFrame);
            appendKeys(joints[i]->RotationKeys, from[i]->RotationKeys, first, last, clip.animation->startFrame);
            appendKeys(joints[i]->ScaleKeys, from[i]->ScaleKeys, first, last, clip.animation->startFrame);
        }
    }
    fresh->finalize();
    // The old mesh was put back to its static pose for the copy; it keeps drawing through its
    // holders until they let go, so it is skinned on the processor again.
    skinned->setHardwareSkinning(false);

    scene::IMeshCache* cache = smgr->getMeshCache();
    io::path cachedName = cache->getMeshName(base).getPath();
    if (cachedName.empty())
        cachedName = m_baseAnimationPath;
    repointNodes(smgr->getRootSceneNode(), base, fresh);
    cache->removeMesh(base);
    cache->addMesh(cachedName, fresh);
    // The old mesh stays held so that a node made from it later is known (and its address is
    // not reused meanwhile); the creation reference of the fresh one passes to m_baseMesh.
    m_replacedBaseMesh = base;
    m_baseMesh = fresh;
    if (record.mesh)
        record.mesh->drop();
    record.mesh = fresh;
    record.frames = frames;
    fresh->grab();
    for (const Clip& clip : clips)
        record.clips.push_back({clip.animation->customPath, clip.animation->sourceStartFrame,
                                clip.animation->sourceEndFrame, clip.animation->startFrame, clip.animation->endFrame});
}

void CharacterProfile::finalizeNodeMesh(scene::IAnimatedMeshSceneNode* node) const
{
    // The merged mesh is finalized already and loaded meshes come finalized from their loader:
    // what is left is a node that still shows the mesh the merge replaced.
    if (node && m_replacedBaseMesh && m_baseMesh && node->getMesh() == m_replacedBaseMesh)
        repointNode(node, m_replacedBaseMesh, m_baseMesh);
}
