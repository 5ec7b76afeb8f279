#include "content/scene/BinaryLevelFormat.h"

#include "animators/AnimatorRoot.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"
#include "scene/SceneObject.h"
#include "scene/SceneObjectTypes.h"
#include "scene/attributes/AttributeSet.h"
#include "scene/attributes/TextCodec.h"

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
    appendUtf16leWithZero(units, utf8);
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
    if (convert)
        outUtf8 = utf16leToUtf8(p, length - 2);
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
    AttributeSet* scratch; // null while only checking
    s32 loadCounter = -1;

    bool readNode(ByteReader& in, scene::ISceneNode* parent, bool top, int depth);
    bool readBlock(ByteReader& in, bool apply)
    {
        if (!apply || !scratch)
            return readAttributeBlock(in, nullptr);
        scratch->clear();
        if (!readAttributeBlock(in, scratch))
            return false;
        applyContentPathRule(*scratch, options.fileName);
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

    const bool creating = scratch != nullptr;
    scene::ISceneNode* node = nullptr;
    if (creating) {
        if (top) {
            node = rootNode ? rootNode : smgr->getRootSceneNode();
        } else if (parent) {
            ++loadCounter;
            const c8* name = smgr->getSceneNodeTypeName(static_cast<scene::ESCENE_NODE_TYPE>(type));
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
    if (!readBlock(in, node != nullptr))
        return false;
    if (node && node != rootNode) {
        const bool hasAttributes = in.offset() - blockStart > 4;
        if (!options.levelLoaderForm || hasAttributes) {
            boundEngineNodeAttributes(*scratch, node);
            node->deserializeAttributes(scratch);
        }
    }

    std::uint32_t materialCount = 0;
    if (!in.u32(materialCount))
        return false;
    if (materialCount > in.remaining() / 4)
        return in.fail("material count larger than the file");
    for (std::uint32_t i = 0; i < materialCount; ++i) {
        if (!readBlock(in, node != nullptr))
            return false;
        if (node && driver && i < node->getMaterialCount())
            driver->fillMaterialStructureFromAttributes(node->getMaterial(i), scratch);
    }

    std::uint32_t animatorCount = 0;
    if (!in.u32(animatorCount))
        return false;
    if (animatorCount > in.remaining() / 4)
        return in.fail("animator count larger than the file");
    for (std::uint32_t i = 0; i < animatorCount; ++i) {
        if (!readBlock(in, node != nullptr))
            return false;
        if (!node)
            continue;
        const core::stringc typeName = scratch->getAttributeAsString("Type");
        scene::ISceneNodeAnimator* animator = smgr->createSceneNodeAnimator(typeName.c_str(), node);
        if (!animator) {
            logFormat("Warning: \"%s\": unknown animator type \"%s\" skipped.", options.fileName, typeName.c_str());
            continue;
        }
        animator->deserializeAttributes(scratch);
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

void ByteWriter::u32(std::uint32_t v)
{
    const char b[4] = {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
    m_bytes.append(b, 4);
}

void ByteWriter::f32(float v)
{
    std::uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
}

const unsigned char* ByteReader::take(size_t size)
{
    if (m_error)
        return nullptr;
    if (size > m_size - m_pos) {
        fail("file ends early");
        return nullptr;
    }
    const unsigned char* p = m_data + m_pos;
    m_pos += size;
    return p;
}

bool ByteReader::fail(const char* reason)
{
    if (!m_error)
        m_error = reason;
    return false;
}

bool ByteReader::u32(std::uint32_t& v)
{
    const unsigned char* p = take(4);
    if (!p)
        return false;
    v = static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 | static_cast<std::uint32_t>(p[2]) << 16 |
        static_cast<std::uint32_t>(p[3]) << 24;
    return true;
}

bool ByteReader::s32(std::int32_t& v)
{
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    v = static_cast<std::int32_t>(u);
    return true;
}

bool ByteReader::f32(float& v)
{
    std::uint32_t u = 0;
    if (!u32(u))
        return false;
    std::memcpy(&v, &u, 4);
    return true;
}

bool ByteReader::byte(std::uint8_t& v)
{
    const unsigned char* p = take(1);
    if (!p)
        return false;
    v = *p;
    return true;
}

std::string utf16leToUtf8(const unsigned char* data, size_t bytes)
{
    std::wstring wide;
    wide.reserve(bytes / 2);
    for (size_t i = 0; i + 1 < bytes; i += 2) {
        std::uint32_t unit = data[i] | (static_cast<std::uint32_t>(data[i + 1]) << 8);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 3 < bytes) {
            const std::uint32_t low = data[i + 2] | (static_cast<std::uint32_t>(data[i + 3]) << 8);
            if (low >= 0xDC00 && low < 0xE000) {
                unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            } else {
                unit = 0xFFFD;
            }
        } else if (unit >= 0xD800 && unit < 0xE000) {
            unit = 0xFFFD;
        }
        wide.push_back(static_cast<wchar_t>(unit));
    }
    return text::wideToUtf8(wide);
}

void appendUtf16leWithZero(std::string& out, const std::string& utf8)
{
    text::appendUtf16le(out, utf8);
    out.push_back('\0');
    out.push_back('\0');
}

void writeAttributeBlock(ByteWriter& out, io::IAttributes& attributes)
{
    const s32 count = static_cast<s32>(attributes.getAttributeCount());
    out.s32(count);
    for (s32 i = 0; i < count; ++i) {
        const c8* name = attributes.getAttributeName(i);
        const size_t nameLength = name ? std::strlen(name) : 0;
        out.u32(static_cast<std::uint32_t>(nameLength + 1));
        out.raw(name ? name : "", nameLength);
        out.byte(0);
        const io::E_ATTRIBUTE_TYPE kind = attributes.getAttributeType(i);
        out.u32(static_cast<std::uint32_t>(kind));
        switch (kind) {
        case io::EAT_INT: out.s32(attributes.getAttributeAsInt(i)); break;
        case io::EAT_FLOAT: out.f32(attributes.getAttributeAsFloat(i)); break;
        case io::EAT_BOOL: out.byte(attributes.getAttributeAsBool(i) ? 1 : 0); break;
        case io::EAT_ENUM: {
            const c8* literal = attributes.getAttributeAsEnumeration(i);
            const size_t length = literal ? std::strlen(literal) : 0;
            out.u32(static_cast<std::uint32_t>(length + 1));
            out.raw(literal ? literal : "", length);
            out.byte(0);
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

bool readAttributeBlock(ByteReader& in, AttributeSet* out)
{
    std::int32_t count = 0;
    if (!in.s32(count))
        return false;
    if (count < 0 || static_cast<size_t>(count) > in.remaining() / kMinAttributeBytes)
        return in.fail("attribute count larger than the file");
    std::string name;
    std::string textValue;
    for (std::int32_t i = 0; i < count; ++i) {
        if (!readNarrow(in, kMaxNameBytes, "attribute name too long or not terminated", name))
            return false;
        std::uint32_t kind = 0;
        if (!in.u32(kind))
            return false;
        if (kind > kMaxKind)
            return in.fail("unknown attribute kind");
        const c8* n = name.c_str();
        f32 f[6] = {};
        switch (kind) {
        case io::EAT_INT: {
            std::int32_t v = 0;
            if (!in.s32(v))
                return false;
            if (out)
                out->addInt(n, v);
            break;
        }
        case io::EAT_FLOAT:
            if (!readFloats(in, f, 1))
                return false;
            if (out)
                out->addFloat(n, f[0]);
            break;
        case io::EAT_BOOL: {
            std::uint8_t v = 0;
            if (!in.byte(v))
                return false;
            if (out)
                out->addBool(n, v != 0);
            break;
        }
        case io::EAT_ENUM:
            if (!readNarrow(in, kMaxEnumBytes, "enumeration literal too long or not terminated", textValue))
                return false;
            if (out)
                out->addEnum(n, textValue.c_str(), nullptr);
            break;
        case io::EAT_COLOR: {
            std::uint32_t v = 0;
            if (!in.u32(v))
                return false;
            if (out)
                out->addColor(n, video::SColor(v));
            break;
        }
        case io::EAT_COLORF:
            if (!readFloats(in, f, 4))
                return false;
            if (out)
                out->addColorf(n, video::SColorf(f[0], f[1], f[2], f[3]));
            break;
        case io::EAT_VECTOR3D:
            if (!readFloats(in, f, 3))
                return false;
            if (out)
                out->addVector3d(n, core::vector3df(f[0], f[1], f[2]));
            break;
        case io::EAT_POSITION2D: {
            std::int32_t x = 0, y = 0;
            if (!in.s32(x) || !in.s32(y))
                return false;
            if (out)
                out->addPosition2d(n, core::position2di(x, y));
            break;
        }
        case io::EAT_VECTOR2D:
            if (!readFloats(in, f, 2))
                return false;
            if (out)
                out->addVector2d(n, core::vector2df(f[0], f[1]));
            break;
        case io::EAT_QUATERNION:
            if (!readFloats(in, f, 4))
                return false;
            if (out)
                out->addQuaternion(n, core::quaternion(f[0], f[1], f[2], f[3]));
            break;
        case io::EAT_BBOX:
            if (!readFloats(in, f, 6))
                return false;
            if (out)
                out->addBox3d(n, core::aabbox3df(f[0], f[1], f[2], f[3], f[4], f[5]));
            break;
        case io::EAT_DIMENSION2D: {
            std::uint32_t w = 0, h = 0;
            if (!in.u32(w) || !in.u32(h))
                return false;
            if (out)
                out->addDimension2d(n, core::dimension2du(w, h));
            break;
        }
        case io::EAT_TEXTURE:
            if (!readWide(in, kMaxTextureBytes, "texture name too long or not terminated", textValue, out != nullptr))
                return false;
            if (out)
                out->addTexture(n, nullptr, textValue.c_str());
            break;
        default:
            if (!readWide(in, kMaxTextBytes, "text value damaged", textValue, out != nullptr))
                return false;
            if (out)
                out->addString(n, textValue.c_str());
            break;
        }
    }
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
        NodeReader checker{smgr, nullptr, rootNode, nullptr, options, nullptr};
        if (!checker.readNode(check, nullptr, true, 0) || check.remaining() != 0) {
            logFormat("ERROR: binary level \"%s\" is damaged (%s at byte %zu of %zu); not loaded.", options.fileName,
                      check.failed() ? check.error() : "bytes after the root record", check.offset(), size);
            return false;
        }
    }
    AttributeSet* scratch = createAttributeSet(smgr->getVideoDriver());
    NodeReader reader{smgr, smgr->getVideoDriver(), rootNode, serializer, options, scratch};
    ByteReader in(data, size);
    const bool ok = reader.readNode(in, nullptr, true, 0);
    scratch->drop();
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
