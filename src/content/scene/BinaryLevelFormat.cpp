#include "content/scene/BinaryLevelFormat.h"

#include "animators/AnimatorRoot.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"

#include <IAttributes.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneUserDataSerializer.h>
#include <IVideoDriver.h>

#include <cstring>

using namespace irr;

namespace binlevel {

namespace {

SubLevelLoadedFn subLevelLoaded = nullptr;

constexpr u32 kUnknownCode = MAKE_IRR_ID('u', 'n', 'k', 'n');
constexpr u32 kEmptyCode = MAKE_IRR_ID('e', 'm', 't', 'y');
// The smallest node record: type, empty attribute block and three zero counts.
constexpr size_t kMinNodeRecordBytes = 20;
// The smallest attribute: name length, one zero byte, kind, one value byte.
constexpr size_t kMinAttributeBytes = 10;

std::string utf8Of(const core::stringw& wide)
{
    return text::wideToUtf8(std::wstring_view(wide.c_str(), wide.size()));
}

void writeText(ByteWriter& out, const std::string& utf8)
{
    std::string units;
    text::appendUtf16le(units, utf8);
    units.append(2, '\0');
    out.u32(static_cast<std::uint32_t>(units.size()));
    out.raw(units.data(), units.size());
}

// Reads a zero-terminated 8-bit text of at most cap bytes (the zero included).
bool readNarrow(ByteReader& in, std::uint32_t cap, const char* what, std::string& outText)
{
    std::uint32_t length = 0;
    if (!in.u32(length))
        return false;
    if (length == 0 || length > cap)
        return in.fail(what);
    const unsigned char* p = in.take(length);
    if (!p)
        return false;
    if (p[length - 1] != 0 || std::memchr(p, 0, length) != p + length - 1)
        return in.fail(what);
    outText.assign(reinterpret_cast<const char*>(p), length - 1);
    return true;
}

bool readWide(ByteReader& in, std::uint32_t cap, const char* what, std::string& outUtf8, bool convert)
{
    std::uint32_t length = 0;
    if (!in.u32(length))
        return false;
    if (length < 2 || (length & 1) != 0 || length > cap)
        return in.fail(what);
    const unsigned char* p = in.take(length);
    if (!p)
        return false;
    if (p[length - 2] != 0 || p[length - 1] != 0)
        return in.fail(what);
    if (convert) {
        outUtf8.clear();
        text::appendUtf8FromUtf16le(outUtf8, std::string_view(reinterpret_cast<const char*>(p), length - 2));
    }
    return true;
}

bool readFloats(ByteReader& in, f32* values, int count)
{
    for (int i = 0; i < count; ++i)
        if (!in.f32(values[i]))
            return false;
    return true;
}

struct NodeReader
{
    scene::ISceneManager* smgr;
    video::IVideoDriver* driver;
    scene::ISceneNode* rootNode;
    scene::ISceneUserDataSerializer* serializer;
    const ReadOptions& options;
    // Scratch sets for node, material and animator blocks, so that each keeps its layout
    // from one record to the next; all null while only checking.
    AttributeSet* nodeSet = nullptr;
    AttributeSet* materialSet = nullptr;
    AttributeSet* animatorSet = nullptr;
    s32 loadCounter = -1;

    bool readNode(ByteReader& in, scene::ISceneNode* parent, bool top, int depth);
    // Reads a block into the set when the node exists, else only checks it.
    bool readBlock(ByteReader& in, AttributeSet* set, bool apply)
    {
        if (!apply || !set)
            return readAttributeBlock(in, nullptr);
        if (!readAttributeBlock(in, set))
            return false;
        applyContentPathRule(*set, options.fileName);
        return true;
    }
};

bool NodeReader::readNode(ByteReader& in, scene::ISceneNode* parent, bool top, int depth)
{
    if (depth > kMaxDepth)
        return in.fail("nodes nested too deeply");
    std::uint32_t type = 0;
    if (!in.u32(type))
        return false;
    if (type == kUnknownCode)
        type = kEmptyCode;

    const bool creating = nodeSet != nullptr;
    scene::ISceneNode* node = nullptr;
    if (creating) {
        if (top) {
            node = rootNode ? rootNode : smgr->getRootSceneNode();
        } else if (parent) {
            ++loadCounter;
            // Type codes are four characters or small ids; anything past 31 bits names no type.
            const c8* name = type <= 0x7fffffffu ? smgr->getSceneNodeTypeName(static_cast<scene::ESCENE_NODE_TYPE>(type)) : nullptr;
            node = name ? smgr->addSceneNode(name, parent) : nullptr;
            if (!node)
                logFormat("Warning: \"%s\": could not create scene node of type %s (code %u); its subtree is skipped.",
                          options.fileName, name ? name : "(unknown)", type);
            else if (options.levelLoaderForm)
                if (SceneObject* object = isSceneObjectType(node))
                    object->setLoadIndex(loadCounter);
        }
    }

    // The node's own attributes; a given root keeps its own.
    const size_t blockStart = in.offset();
    if (!readBlock(in, nodeSet, node != nullptr))
        return false;
    if (node && node != rootNode) {
        const bool hasAttributes = in.offset() - blockStart > 4;
        if (!options.levelLoaderForm || hasAttributes) {
            boundEngineNodeAttributes(*nodeSet, node);
            node->deserializeAttributes(nodeSet);
        }
    }

    std::uint32_t materialCount = 0;
    if (!in.u32(materialCount))
        return false;
    if (materialCount > in.remaining() / 4)
        return in.fail("material count larger than the file");
    for (std::uint32_t i = 0; i < materialCount; ++i) {
        if (!readBlock(in, materialSet, node != nullptr))
            return false;
        if (node && driver && i < node->getMaterialCount())
            driver->fillMaterialStructureFromAttributes(node->getMaterial(i), materialSet);
    }

    std::uint32_t animatorCount = 0;
    if (!in.u32(animatorCount))
        return false;
    if (animatorCount > in.remaining() / 4)
        return in.fail("animator count larger than the file");
    for (std::uint32_t i = 0; i < animatorCount; ++i) {
        if (!readBlock(in, animatorSet, node != nullptr))
            return false;
        if (!node)
            continue;
        const core::stringc typeName = animatorSet->getAttributeAsString("Type");
        scene::ISceneNodeAnimator* animator = smgr->createSceneNodeAnimator(typeName.c_str(), node);
        if (!animator) {
            logFormat("Warning: \"%s\": unknown animator type \"%s\" skipped.", options.fileName, typeName.c_str());
            continue;
        }
        animator->deserializeAttributes(animatorSet);
        animator->drop(); // the node keeps it
    }

    std::uint32_t childCount = 0;
    if (!in.u32(childCount))
        return false;
    if (childCount > in.remaining() / kMinNodeRecordBytes)
        return in.fail("child count larger than the file");
    for (std::uint32_t i = 0; i < childCount; ++i)
        if (!readNode(in, node, false, depth + 1))
            return false;

    if (node && options.levelLoaderForm && node->getType() == static_cast<scene::ESCENE_NODE_TYPE>(SOT_SUB_LEVEL))
        notifySubLevelLoaded(node);
    if (node && serializer)
        serializer->OnCreateNode(node);
    return true;
}

} // namespace

void writeAttributeBlock(ByteWriter& out, io::IAttributes& attributes)
{
    const s32 count = static_cast<s32>(attributes.getAttributeCount());
    out.s32(count);
    for (s32 i = 0; i < count; ++i) {
        const c8* name = attributes.getAttributeName(i);
        const size_t nameLength = name ? std::strlen(name) : 0;
        out.u32(static_cast<std::uint32_t>(nameLength + 1));
        out.raw(name ? name : "", nameLength);
        out.u8(0);
        const io::E_ATTRIBUTE_TYPE kind = attributes.getAttributeType(i);
        out.u32(static_cast<std::uint32_t>(kind));
        switch (kind) {
        case io::EAT_INT: out.s32(attributes.getAttributeAsInt(i)); break;
        case io::EAT_FLOAT: out.f32(attributes.getAttributeAsFloat(i)); break;
        case io::EAT_BOOL: out.u8(attributes.getAttributeAsBool(i) ? 1 : 0); break;
        case io::EAT_ENUM: {
            const c8* literal = attributes.getAttributeAsEnumeration(i);
            const size_t length = literal ? std::strlen(literal) : 0;
            out.u32(static_cast<std::uint32_t>(length + 1));
            out.raw(literal ? literal : "", length);
            out.u8(0);
            break;
        }
        case io::EAT_COLOR: out.u32(attributes.getAttributeAsColor(i).color); break;
        case io::EAT_COLORF: {
            const video::SColorf c = attributes.getAttributeAsColorf(i);
            out.f32(c.r); out.f32(c.g); out.f32(c.b); out.f32(c.a);
            break;
        }
        case io::EAT_VECTOR3D: {
            const core::vector3df v = attributes.getAttributeAsVector3d(i);
            out.f32(v.X); out.f32(v.Y); out.f32(v.Z);
            break;
        }
        case io::EAT_POSITION2D: {
            const core::position2di p = attributes.getAttributeAsPosition2d(i);
            out.s32(p.X); out.s32(p.Y);
            break;
        }
        case io::EAT_VECTOR2D: {
            const core::vector2df v = attributes.getAttributeAsVector2d(i);
            out.f32(v.X); out.f32(v.Y);
            break;
        }
        case io::EAT_QUATERNION: {
            const core::quaternion q = attributes.getAttributeAsQuaternion(i);
            out.f32(q.X); out.f32(q.Y); out.f32(q.Z); out.f32(q.W);
            break;
        }
        case io::EAT_BBOX: {
            const core::aabbox3df b = attributes.getAttributeAsBox3d(i);
            out.f32(b.MinEdge.X); out.f32(b.MinEdge.Y); out.f32(b.MinEdge.Z);
            out.f32(b.MaxEdge.X); out.f32(b.MaxEdge.Y); out.f32(b.MaxEdge.Z);
            break;
        }
        case io::EAT_DIMENSION2D: {
            const core::dimension2du d = attributes.getAttributeAsDimension2d(i);
            out.u32(d.Width); out.u32(d.Height);
            break;
        }
        case io::EAT_TEXTURE: {
            core::stringw textureName = attributes.getAttributeAsStringW(i);
            if (!textureName.empty() && textureName[0] == L'/')
                textureName = getContentRelativePath(textureName);
            writeText(out, utf8Of(textureName));
            break;
        }
        default: writeText(out, utf8Of(attributes.getAttributeAsStringW(i))); break;
        }
    }
}

namespace {

// One attribute of a checked block: its name (zero-terminated, inside the file's bytes), its
// kind and where its value starts.
struct AttributeSlot
{
    const c8* name;
    std::uint32_t kind;
    size_t valueOffset;
};

// The kind an attribute of the file's kind has in the set once read.
io::E_ATTRIBUTE_TYPE storedKind(std::uint32_t kind)
{
    switch (kind) {
    case io::EAT_INT: case io::EAT_FLOAT: case io::EAT_BOOL: case io::EAT_ENUM: case io::EAT_COLOR:
    case io::EAT_COLORF: case io::EAT_VECTOR3D: case io::EAT_POSITION2D: case io::EAT_VECTOR2D:
    case io::EAT_QUATERNION: case io::EAT_BBOX: case io::EAT_DIMENSION2D: case io::EAT_TEXTURE:
        return static_cast<io::E_ATTRIBUTE_TYPE>(kind);
    default: return io::EAT_STRING;
    }
}

bool skipValue(ByteReader& in, std::uint32_t kind)
{
    std::string unused;
    switch (kind) {
    case io::EAT_BOOL: return in.take(1) != nullptr;
    case io::EAT_INT: case io::EAT_FLOAT: case io::EAT_COLOR: return in.take(4) != nullptr;
    case io::EAT_POSITION2D: case io::EAT_VECTOR2D: case io::EAT_DIMENSION2D: return in.take(8) != nullptr;
    case io::EAT_VECTOR3D: return in.take(12) != nullptr;
    case io::EAT_COLORF: case io::EAT_QUATERNION: return in.take(16) != nullptr;
    case io::EAT_BBOX: return in.take(24) != nullptr;
    case io::EAT_ENUM: return readNarrow(in, kMaxEnumBytes, "enumeration literal too long or not terminated", unused);
    case io::EAT_TEXTURE: return readWide(in, kMaxTextureBytes, "texture name too long or not terminated", unused, false);
    default: return readWide(in, kMaxTextBytes, "text value damaged", unused, false);
    }
}

// Reads one checked value into the set: in place at index, or appended when index is -1.
void applyValue(ByteReader in, const AttributeSlot& slot, AttributeSet& out, s32 index, std::string& text)
{
    const c8* n = slot.name;
    f32 f[6] = {};
    std::int32_t a = 0, b = 0;
    std::uint32_t u = 0, v = 0;
    std::uint8_t flag = 0;
    switch (slot.kind) {
    case io::EAT_INT:
        in.s32(a);
        index < 0 ? out.addInt(n, a) : out.setAttribute(index, static_cast<s32>(a));
        break;
    case io::EAT_FLOAT:
        readFloats(in, f, 1);
        index < 0 ? out.addFloat(n, f[0]) : out.setAttribute(index, f[0]);
        break;
    case io::EAT_BOOL:
        in.u8(flag);
        index < 0 ? out.addBool(n, flag != 0) : out.setAttribute(index, flag != 0);
        break;
    case io::EAT_ENUM:
        readNarrow(in, kMaxEnumBytes, "", text);
        index < 0 ? out.addEnum(n, text.c_str(), nullptr) : out.setAttribute(index, text.c_str(), nullptr);
        break;
    case io::EAT_COLOR:
        in.u32(u);
        index < 0 ? out.addColor(n, video::SColor(u)) : out.setAttribute(index, video::SColor(u));
        break;
    case io::EAT_COLORF: {
        readFloats(in, f, 4);
        const video::SColorf c(f[0], f[1], f[2], f[3]);
        index < 0 ? out.addColorf(n, c) : out.setAttribute(index, c);
        break;
    }
    case io::EAT_VECTOR3D: {
        readFloats(in, f, 3);
        const core::vector3df value(f[0], f[1], f[2]);
        index < 0 ? out.addVector3d(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_POSITION2D: {
        in.s32(a);
        in.s32(b);
        const core::position2di value(a, b);
        index < 0 ? out.addPosition2d(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_VECTOR2D: {
        readFloats(in, f, 2);
        const core::vector2df value(f[0], f[1]);
        index < 0 ? out.addVector2d(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_QUATERNION: {
        readFloats(in, f, 4);
        const core::quaternion value(f[0], f[1], f[2], f[3]);
        index < 0 ? out.addQuaternion(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_BBOX: {
        readFloats(in, f, 6);
        const core::aabbox3df value(f[0], f[1], f[2], f[3], f[4], f[5]);
        index < 0 ? out.addBox3d(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_DIMENSION2D: {
        in.u32(u);
        in.u32(v);
        const core::dimension2du value(u, v);
        index < 0 ? out.addDimension2d(n, value) : out.setAttribute(index, value);
        break;
    }
    case io::EAT_TEXTURE:
        readWide(in, kMaxTextureBytes, "", text, true);
        index < 0 ? out.addTexture(n, nullptr, text.c_str())
                  : out.setAttribute(index, static_cast<video::ITexture*>(nullptr), text.c_str());
        break;
    default:
        readWide(in, kMaxTextBytes, "", text, true);
        index < 0 ? out.addString(n, text.c_str()) : out.setAttribute(index, text.c_str());
        break;
    }
}

} // namespace

bool readAttributeBlock(ByteReader& in, AttributeSet* out)
{
    std::int32_t count = 0;
    if (!in.s32(count))
        return false;
    if (count < 0 || static_cast<size_t>(count) > in.remaining() / kMinAttributeBytes)
        return in.fail("attribute count larger than the file");
    // First the whole block is checked and its attributes noted; the set is touched only after.
    thread_local std::vector<AttributeSlot> slots;
    thread_local std::string text;
    slots.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        std::uint32_t nameLength = 0;
        if (!in.u32(nameLength))
            return false;
        if (nameLength == 0 || nameLength > kMaxNameBytes)
            return in.fail("attribute name too long or not terminated");
        const unsigned char* name = in.take(nameLength);
        if (!name)
            return false;
        if (std::memchr(name, 0, nameLength) != name + nameLength - 1)
            return in.fail("attribute name too long or not terminated");
        std::uint32_t kind = 0;
        if (!in.u32(kind))
            return false;
        if (kind > kMaxKind)
            return in.fail("unknown attribute kind");
        slots.push_back({reinterpret_cast<const c8*>(name), kind, in.offset()});
        if (!skipValue(in, kind))
            return false;
    }
    if (!out)
        return true;

    // Consecutive objects of one class write the same attributes: then the set's own
    // attributes take the new values in place, with nothing made or freed.
    bool sameLayout = out->getAttributeCount() == static_cast<u32>(count);
    for (std::int32_t i = 0; sameLayout && i < count; ++i)
        sameLayout = out->getAttributeType(i) == storedKind(slots[i].kind) &&
                     out->getTextKind(i) == TextKind::Plain &&
                     std::strcmp(out->getAttributeName(i), slots[i].name) == 0;
    if (!sameLayout)
        out->clear();
    for (std::int32_t i = 0; i < count; ++i)
        applyValue(in.from(slots[i].valueOffset), slots[i], *out, sameLayout ? i : -1, text);
    return true;
}

bool readBinaryScene(const void* data, size_t size, scene::ISceneManager* smgr, scene::ISceneNode* rootNode,
                     scene::ISceneUserDataSerializer* serializer, const ReadOptions& options)
{
    if (!smgr)
        return false;
    // Check the whole record first, so that a damaged file creates nothing at all.
    {
        ByteReader check(data, size);
        NodeReader checker{smgr, nullptr, rootNode, nullptr, options};
        if (!checker.readNode(check, nullptr, true, 0) || check.remaining() != 0) {
            logFormat("ERROR: binary level \"%s\" is damaged (%s at byte %zu of %zu); not loaded.", options.fileName,
                      check.failed() ? check.error() : "bytes after the root record", check.offset(), size);
            return false;
        }
    }
    video::IVideoDriver* driver = smgr->getVideoDriver();
    NodeReader reader{smgr, driver, rootNode, serializer, options};
    reader.nodeSet = createAttributeSet(driver);
    reader.materialSet = createAttributeSet(driver);
    reader.animatorSet = createAttributeSet(driver);
    ByteReader in(data, size);
    const bool ok = reader.readNode(in, nullptr, true, 0);
    reader.nodeSet->drop();
    reader.materialSet->drop();
    reader.animatorSet->drop();
    return ok;
}

void writeNodeRecord(ByteWriter& out, scene::ISceneManager* smgr, scene::ISceneNode* node,
                     scene::ISceneUserDataSerializer* serializer)
{
    out.u32(static_cast<std::uint32_t>(node->getType()));
    AttributeSet* set = createAttributeSet(smgr->getVideoDriver());
    node->serializeAttributes(set, nullptr);
    writeAttributeBlock(out, *set);

    video::IVideoDriver* driver = smgr->getVideoDriver();
    const u32 materialCount = driver ? node->getMaterialCount() : 0;
    out.u32(materialCount);
    for (u32 i = 0; i < materialCount; ++i) {
        io::IAttributes* material = driver->createAttributesFromMaterial(node->getMaterial(i), nullptr);
        if (material) {
            writeAttributeBlock(out, *material);
            material->drop();
        } else {
            out.s32(0);
        }
    }

    const auto& animators = node->getAnimators();
    out.u32(animators.getSize());
    for (scene::ISceneNodeAnimator* animator : animators) {
        set->clear();
        const c8* typeName = smgr->getAnimatorTypeName(animator->getType());
        set->addString("Type", typeName ? typeName : "");
        animator->serializeAttributes(set, nullptr);
        writeAttributeBlock(out, *set);
    }
    set->drop();

    u32 childCount = 0;
    for (scene::ISceneNode* child : node->getChildren())
        if (!child->isDebugObject())
            ++childCount;
    out.u32(childCount);
    for (scene::ISceneNode* child : node->getChildren())
        if (!child->isDebugObject())
            writeNodeRecord(out, smgr, child, serializer);

    // Binary levels carry no user data; the call lets the serializer keep a loading screen alive.
    if (serializer)
        if (io::IAttributes* userData = serializer->createUserData(node))
            userData->drop();
}

void setSubLevelLoadedHandler(SubLevelLoadedFn handler) { subLevelLoaded = handler; }

void notifySubLevelLoaded(scene::ISceneNode* node)
{
    if (subLevelLoaded && node)
        subLevelLoaded(node);
}

void applyContentPathRule(AttributeSet& set, const char* fileName)
{
    const s32 count = static_cast<s32>(set.getAttributeCount());
    for (s32 i = 0; i < count; ++i) {
        const io::E_ATTRIBUTE_TYPE kind = set.getAttributeType(i);
        const bool isTexture = kind == io::EAT_TEXTURE;
        const bool isPath = kind == io::EAT_STRING &&
                            (set.getTextKind(i) == TextKind::Path || std::strcmp(set.getAttributeName(i), "Mesh") == 0);
        if (!isTexture && !isPath)
            continue;
        const char* path = set.getStoredText(i);
        if (isAllowedContentPath(path, fileName, set.getAttributeName(i)))
            continue;
        if (isTexture)
            set.setAttribute(i, static_cast<video::ITexture*>(nullptr), "");
        else
            set.setAttribute(i, "");
    }
}

void boundEngineNodeAttributes(AttributeSet& set, scene::ISceneNode* node)
{
    if (!node || node->getType() != scene::ESNT_SPHERE)
        return;
    // The sphere's mesh holds about PolyCountX * PolyCountY vertices.
    constexpr s32 kMaxPolyCount = 1024;
    for (const c8* name : {"PolyCountX", "PolyCountY"}) {
        const s32 index = set.findAttribute(name);
        if (index < 0)
            continue;
        const s32 value = set.getAttributeAsInt(index);
        if (value > kMaxPolyCount || value < 0)
            set.setAttribute(index, value < 0 ? 0 : kMaxPolyCount);
    }
}

} // namespace binlevel
