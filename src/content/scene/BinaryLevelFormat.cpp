/*
 * Stores a scene node tree as one binary record and reads it back. A record holds the node's type,
 * its attribute block, the material and animator blocks behind their counts, and then the child
 * records in the same form. Writing recurses through the live nodes. Reading walks the bytes twice
 * with the same walker: first without a step, so that damage is found before anything is made,
 * then with a step that receives each decoded part. The writer, the skipping code and the decoding
 * code each spell out the value layouts, so a change to one has to be made in all three.
 */
#include "content/scene/BinaryLevelFormat.h"

#include "content/scene/LevelAttributeRules.h"
#include "content/scene/LevelMaterial.h"
#include "content/scene/LevelNodeStep.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/log/Log.h"
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"
#include "core/util/FileUtils.h"
#include "core/util/TextUtils.h"

#include <IAttributes.h>
#include <IReadFile.h>
#include <ISceneManager.h>
#include <ISceneNode.h>
#include <ISceneNodeAnimator.h>
#include <ISceneUserDataSerializer.h>
#include <IVideoDriver.h>

#include <cstring>
#include <string>
#include <string_view>
#include <vector>

using namespace irr;

namespace binlevel {

namespace {

// The smallest node record: type, empty attribute block and three zero counts.
constexpr size_t kMinNodeRecordBytes = 20;
// The smallest attribute: name length, one zero byte, kind, one value byte.
constexpr size_t kMinAttributeBytes = 10;

std::string utf8Of(const core::stringw& wide) { return text::wideToUtf8(std::wstring_view(wide.c_str(), wide.size())); }

// The length counts bytes, not characters, and includes the two-byte terminator: "ab" is written
// as length 6 and an empty text as length 2, the least that readWide accepts.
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
    // A length of zero has to go here, since the terminator test below looks at p[length - 1].
    if (length == 0 || length > cap)
        return in.fail(what);
    const unsigned char* p = in.take(length);
    if (!p)
        return false;
    // The first zero must also be the last byte. Four bytes holding "a", zero, "b", zero are
    // refused, because the search stops at offset 1 and not at 3.
    if (p[length - 1] != 0 || std::memchr(p, 0, length) != p + length - 1)
        return in.fail(what);
    outText.assign(reinterpret_cast<const char*>(p), length - 1);
    return true;
}

// Reads a zero-terminated UTF-16 text whose length is given in bytes. With convert false the text
// is only checked and passed over, and outUtf8 stays as it was, which saves the conversion in the
// checking pass.
bool readWide(ByteReader& in, std::uint32_t cap, const char* what, std::string& outUtf8, bool convert)
{
    std::uint32_t length = 0;
    if (!in.u32(length))
        return false;
    // Two bytes are the terminator alone, so anything shorter cannot be a text, and an odd length
    // would split a 16-bit unit.
    if (length < 2 || (length & 1) != 0 || length > cap)
        return in.fail(what);
    const unsigned char* p = in.take(length);
    if (!p)
        return false;
    if (p[length - 2] != 0 || p[length - 1] != 0)
        return in.fail(what);
    if (convert) {
        // The conversion appends, and callers hand in the same string for one value after another,
        // so the previous text has to be emptied first.
        outUtf8.clear();
        text::appendUtf8FromUtf16le(outUtf8, std::string_view(reinterpret_cast<const char*>(p), length - 2));
    }
    return true;
}

// Bounded as they are read: no float of a level is NaN or out of the game's range.
bool readFloats(ByteReader& in, f32* values, int count)
{
    for (int i = 0; i < count; ++i) {
        if (!in.f32(values[i]))
            return false;
        values[i] = boundLevelNumber(values[i]);
    }
    return true;
}

} // namespace

// Writes a signed attribute count, then for each attribute the name length, the name with its
// zero, the kind and the value. A bool named "On" takes 12 bytes: 4 for the length 3, 3 for the
// name, 4 for the kind and 1 for the value.
void writeAttributeBlock(ByteWriter& out, io::IAttributes& attributes)
{
    const s32 count = static_cast<s32>(attributes.getAttributeCount());
    out.s32(count);
    for (s32 i = 0; i < count; ++i) {
        const c8* name = attributes.getAttributeName(i);
        // A missing name is written like an empty one, as length 1 and a single zero byte, so that
        // readHead still finds a terminator.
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
            out.f32(c.r);
            out.f32(c.g);
            out.f32(c.b);
            out.f32(c.a);
            break;
        }
        case io::EAT_VECTOR3D: {
            const core::vector3df v = attributes.getAttributeAsVector3d(i);
            out.f32(v.X);
            out.f32(v.Y);
            out.f32(v.Z);
            break;
        }
        case io::EAT_POSITION2D: {
            const core::position2di p = attributes.getAttributeAsPosition2d(i);
            out.s32(p.X);
            out.s32(p.Y);
            break;
        }
        case io::EAT_VECTOR2D: {
            const core::vector2df v = attributes.getAttributeAsVector2d(i);
            out.f32(v.X);
            out.f32(v.Y);
            break;
        }
        case io::EAT_QUATERNION: {
            const core::quaternion q = attributes.getAttributeAsQuaternion(i);
            out.f32(q.X);
            out.f32(q.Y);
            out.f32(q.Z);
            out.f32(q.W);
            break;
        }
        case io::EAT_BBOX: {
            const core::aabbox3df b = attributes.getAttributeAsBox3d(i);
            out.f32(b.MinEdge.X);
            out.f32(b.MinEdge.Y);
            out.f32(b.MinEdge.Z);
            out.f32(b.MaxEdge.X);
            out.f32(b.MaxEdge.Y);
            out.f32(b.MaxEdge.Z);
            break;
        }
        case io::EAT_DIMENSION2D: {
            const core::dimension2du d = attributes.getAttributeAsDimension2d(i);
            out.u32(d.Width);
            out.u32(d.Height);
            break;
        }
        case io::EAT_TEXTURE: {
            core::stringw textureName = attributes.getAttributeAsStringW(i);
            // The engine's own material attributes name an empty texture layer "0": an empty
            // layer is written as no name, which reads back as an empty layer.
            if (textureName == L"0" && !attributes.getAttributeAsTexture(i))
                textureName = L"";
            // Only names that begin with a slash go through the conversion to a content path;
            // other names are written as they are.
            if (!textureName.empty() && textureName[0] == L'/')
                textureName = getContentRelativePath(textureName);
            writeText(out, utf8Of(textureName));
            break;
        }
        // Kinds without a case of their own are written as text under their own kind number. They
        // come back as strings, as storedKind states.
        default: writeText(out, utf8Of(attributes.getAttributeAsStringW(i))); break;
        }
    }
}

namespace {

// The kind an attribute of the file's kind has in the set once read.
io::E_ATTRIBUTE_TYPE storedKind(std::uint32_t kind)
{
    // This list has to match the cases of decodeValue. If a kind read as text were reported as
    // itself, decodeBlock would compare it with the string in the set, never find a match, and
    // start over on every block that holds one.
    switch (kind) {
    case io::EAT_INT:
    case io::EAT_FLOAT:
    case io::EAT_BOOL:
    case io::EAT_ENUM:
    case io::EAT_COLOR:
    case io::EAT_COLORF:
    case io::EAT_VECTOR3D:
    case io::EAT_POSITION2D:
    case io::EAT_VECTOR2D:
    case io::EAT_QUATERNION:
    case io::EAT_BBOX:
    case io::EAT_DIMENSION2D:
    case io::EAT_TEXTURE: return static_cast<io::E_ATTRIBUTE_TYPE>(kind);
    default: return io::EAT_STRING;
    }
}

// Moves past one value without storing it. The sizes must equal what writeAttributeBlock writes
// and decodeValue reads, such as 24 bytes for the six floats of a box; one wrong size would make
// the reader take the following bytes for the next name. Texts are still tested for length and
// terminator.
bool skipValue(ByteReader& in, std::uint32_t kind, std::string& scratch)
{
    switch (kind) {
    case io::EAT_BOOL: return in.skip(1);
    case io::EAT_INT:
    case io::EAT_FLOAT:
    case io::EAT_COLOR: return in.skip(4);
    case io::EAT_POSITION2D:
    case io::EAT_VECTOR2D:
    case io::EAT_DIMENSION2D: return in.skip(8);
    case io::EAT_VECTOR3D: return in.skip(12);
    case io::EAT_COLORF:
    case io::EAT_QUATERNION: return in.skip(16);
    case io::EAT_BBOX: return in.skip(24);
    case io::EAT_ENUM: return readNarrow(in, kMaxEnumBytes, "enumeration literal too long or not terminated", scratch);
    case io::EAT_TEXTURE:
        return readWide(in, kMaxTextureBytes, "texture name too long or not terminated", scratch, false);
    default: return readWide(in, kMaxTextBytes, "text value damaged", scratch, false);
    }
}

// Reads one attribute's name and kind; the name stays inside the reader's bytes.
bool readHead(ByteReader& in, const c8*& name, std::uint32_t& kind)
{
    std::uint32_t nameLength = 0;
    if (!in.u32(nameLength))
        return false;
    if (nameLength == 0 || nameLength > kMaxNameBytes)
        return in.fail("attribute name too long or not terminated");
    const unsigned char* p = in.take(nameLength);
    if (!p)
        return false;
    // The only zero has to be the last byte, because the name is used in place as a C string. No
    // copy is made, so the level's bytes must outlive the use of the name.
    if (std::memchr(p, 0, nameLength) != p + nameLength - 1)
        return in.fail("attribute name too long or not terminated");
    name = reinterpret_cast<const c8*>(p);
    if (!in.u32(kind))
        return false;
    // Passing this limit does not mean that the kind has a case of its own: those without one are
    // read as wide text by skipValue and decodeValue.
    if (kind > kMaxKind)
        return in.fail("unknown attribute kind");
    return true;
}

// Refuses a count that the bytes left cannot hold, before a loop runs on it. With 95 bytes left
// and at least 10 per attribute, 9 passes and 10 fails. The sign is tested first, as a negative
// count would turn into a huge size_t.
bool readCount(ByteReader& in, std::int32_t& count)
{
    if (!in.s32(count))
        return false;
    if (count < 0 || static_cast<size_t>(count) > in.remaining() / kMinAttributeBytes)
        return in.fail("attribute count larger than the file");
    return true;
}

// Checks one attribute block and reads past it.
bool checkBlock(ByteReader& in, std::string& scratch)
{
    std::int32_t count = 0;
    if (!readCount(in, count))
        return false;
    for (std::int32_t i = 0; i < count; ++i) {
        const c8* name = nullptr;
        std::uint32_t kind = 0;
        if (!readHead(in, name, kind) || !skipValue(in, kind, scratch))
            return false;
    }
    return true;
}

// Reads one value into the set: in place at index, or appended when index is -1.
bool decodeValue(ByteReader& in, const c8* n, std::uint32_t kind, AttributeSet& out, s32 index, std::string& text)
{
    // Six floats are room for the largest value, the box. Each case reads its whole value before
    // it touches the set, so a failed read leaves the attribute at index unchanged. An index of 0
    // or more is only valid when that attribute already has the kind being read, which decodeBlock
    // makes sure of.
    f32 f[6] = {};
    std::int32_t a = 0, b = 0;
    std::uint32_t u = 0, v = 0;
    std::uint8_t flag = 0;
    switch (kind) {
    case io::EAT_INT:
        if (!in.s32(a))
            return false;
        index < 0 ? out.addInt(n, a) : out.setAttribute(index, static_cast<s32>(a));
        return true;
    case io::EAT_FLOAT:
        if (!readFloats(in, f, 1))
            return false;
        index < 0 ? out.addFloat(n, f[0]) : out.setAttribute(index, f[0]);
        return true;
    case io::EAT_BOOL:
        if (!in.u8(flag))
            return false;
        index < 0 ? out.addBool(n, flag != 0) : out.setAttribute(index, flag != 0);
        return true;
    case io::EAT_ENUM:
        if (!readNarrow(in, kMaxEnumBytes, "enumeration literal too long or not terminated", text))
            return false;
        index < 0 ? out.addEnum(n, text.c_str(), nullptr) : out.setAttribute(index, text.c_str(), nullptr);
        return true;
    case io::EAT_COLOR:
        if (!in.u32(u))
            return false;
        index < 0 ? out.addColor(n, video::SColor(u)) : out.setAttribute(index, video::SColor(u));
        return true;
    case io::EAT_COLORF: {
        if (!readFloats(in, f, 4))
            return false;
        const video::SColorf c(f[0], f[1], f[2], f[3]);
        index < 0 ? out.addColorf(n, c) : out.setAttribute(index, c);
        return true;
    }
    case io::EAT_VECTOR3D: {
        if (!readFloats(in, f, 3))
            return false;
        const core::vector3df value(f[0], f[1], f[2]);
        index < 0 ? out.addVector3d(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_POSITION2D: {
        if (!in.s32(a) || !in.s32(b))
            return false;
        const core::position2di value(a, b);
        index < 0 ? out.addPosition2d(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_VECTOR2D: {
        if (!readFloats(in, f, 2))
            return false;
        const core::vector2df value(f[0], f[1]);
        index < 0 ? out.addVector2d(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_QUATERNION: {
        if (!readFloats(in, f, 4))
            return false;
        const core::quaternion value(f[0], f[1], f[2], f[3]);
        index < 0 ? out.addQuaternion(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_BBOX: {
        if (!readFloats(in, f, 6))
            return false;
        const core::aabbox3df value(f[0], f[1], f[2], f[3], f[4], f[5]);
        index < 0 ? out.addBox3d(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_DIMENSION2D: {
        if (!in.u32(u) || !in.u32(v))
            return false;
        // The attribute set holds sizes as signed integers; past that they have no meaning.
        constexpr std::uint32_t kMaxSize = 0x7fffffffu;
        // A stored width of 3000000000 becomes 2147483647, while sizes up to that limit stay as
        // they are.
        const core::dimension2du value(u > kMaxSize ? kMaxSize : u, v > kMaxSize ? kMaxSize : v);
        index < 0 ? out.addDimension2d(n, value) : out.setAttribute(index, value);
        return true;
    }
    case io::EAT_TEXTURE:
        if (!readWide(in, kMaxTextureBytes, "texture name too long or not terminated", text, true))
            return false;
        // Only the name is handed over, with a null texture, so no texture is looked up at this
        // point.
        index < 0 ? out.addTexture(n, nullptr, text.c_str())
                  : out.setAttribute(index, static_cast<video::ITexture*>(nullptr), text.c_str());
        return true;
    default:
        if (!readWide(in, kMaxTextBytes, "text value damaged", text, true))
            return false;
        index < 0 ? out.addString(n, text.c_str()) : out.setAttribute(index, text.c_str());
        return true;
    }
}

// Decodes one block in a single pass. Consecutive objects of one class write the same
// attributes: then the set's own attributes take the new values in place, with nothing made
// or freed; at the first attribute that differs the set is emptied and the block read again
// from its start.
bool decodeBlock(ByteReader& in, AttributeSet& out, std::string& text)
{
    // Taken before the count is read, since a restart goes back here and reads the count again.
    const size_t start = in.offset();
    std::int32_t count = 0;
    if (!readCount(in, count))
        return false;
    // Equal counts are only the first condition for reusing the attributes; names and kinds are
    // compared one by one in the loop. A set of another size is emptied at once and filled by
    // appending.
    bool inPlace = out.getAttributeCount() == static_cast<u32>(count);
    if (!inPlace)
        out.clear();
    for (std::int32_t i = 0; i < count; ++i) {
        const c8* name = nullptr;
        std::uint32_t kind = 0;
        if (!readHead(in, name, kind))
            return false;
        // Attributes are matched by position, so the same names in another order do not count as
        // equal. The kind is compared as it would be stored, because a text kind of the file sits
        // in the set as a string.
        if (inPlace
            && !(out.getAttributeType(i) == storedKind(kind) && out.getTextKind(i) == TextKind::Plain
                 && std::strcmp(out.getAttributeName(i), name) == 0)) {
            // If the fourth attribute differs, the first three have already been overwritten, so
            // the set is cleared and all of them are read again. Setting i to -1 lets the loop's
            // increment start at 0. This happens at most once per block, as inPlace stays false
            // from then on.
            inPlace = false;
            out.clear();
            if (!in.seek(start) || !readCount(in, count))
                return false;
            i = -1;
            continue;
        }
        // After a restart, or when the counts differed, the index is -1 and the value is appended,
        // which keeps the order of the file.
        if (!decodeValue(in, name, kind, out, inPlace ? i : -1, text))
            return false;
    }
    return true;
}

// Walks one node record and its children: only checking when step is null, else handing
// every part to the step.
class RecordWalker
{
public:
    // One walk serves both passes, so the check and the decoding follow the same record layout.
    // The step is only borrowed and must outlive the walker.
    explicit RecordWalker(LevelNodeStep* step) : m_step(step) {}

    // Reads the parts in the order writeNodeRecord writes them. A parent's attributes, materials
    // and animators reach the step before its first child does, and finish comes after its last
    // child.
    bool record(ByteReader& in, const LevelNodeStep::Node* parent, int depth)
    {
        // Bounds the recursion, and with it the stack a file can use. The root is at depth 0, so a
        // node at exactly kMaxLevelNodeDepth is still accepted.
        if (depth > kMaxLevelNodeDepth)
            return in.fail("nodes nested too deeply");
        std::uint32_t type = 0;
        if (!in.u32(type))
            return false;
        LevelNodeStep::Node node;
        // Only children are made by type. For the root the type is read to move past it, but top()
        // is asked for the node without it. While checking, node stays default-made and is not
        // used.
        if (m_step)
            node = parent ? m_step->child(*parent, type) : m_step->top();

        if (!block(in, node, LevelNodeStep::Part::Attributes, 0))
            return false;
        std::uint32_t materialCount = 0;
        // Four bytes are the smallest block, the count of an empty one. The animator count uses
        // the same figure, and the child count uses the 20 bytes of the smallest node record.
        if (!in.count(materialCount, 4, UINT32_MAX, "material count larger than the file"))
            return false;
        for (std::uint32_t i = 0; i < materialCount; ++i)
            if (!block(in, node, LevelNodeStep::Part::Material, i))
                return false;
        std::uint32_t animatorCount = 0;
        if (!in.count(animatorCount, 4, UINT32_MAX, "animator count larger than the file"))
            return false;
        for (std::uint32_t i = 0; i < animatorCount; ++i)
            if (!block(in, node, LevelNodeStep::Part::Animator, i))
                return false;
        std::uint32_t childCount = 0;
        if (!in.count(childCount, kMinNodeRecordBytes, UINT32_MAX, "child count larger than the file"))
            return false;
        // The child gets a pointer to this call's local node, which stays valid because the call
        // does not return before its children are done.
        for (std::uint32_t i = 0; i < childCount; ++i)
            if (!record(in, &node, depth + 1))
                return false;
        // Not reached when any part or child fails, so after an error neither this node nor those
        // above it are finished.
        if (m_step)
            m_step->finish(node);
        return true;
    }

private:
    // Handles one attribute block. When there is no step, or the step gives no set for the part,
    // the block is still checked and passed over, so the reader stands at the next part either
    // way. Whatever the set holds from an earlier block is reused or cleared by decodeBlock.
    bool block(ByteReader& in, const LevelNodeStep::Node& node, LevelNodeStep::Part part, std::uint32_t index)
    {
        AttributeSet* set = m_step ? m_step->setFor(node, part) : nullptr;
        if (!set)
            return checkBlock(in, m_text);
        if (!decodeBlock(in, *set, m_text))
            return false;
        switch (part) {
        case LevelNodeStep::Part::Attributes: m_step->attributes(node, set); break;
        case LevelNodeStep::Part::Material: m_step->material(node, index, set); break;
        case LevelNodeStep::Part::Animator: m_step->animator(node, set); break;
        case LevelNodeStep::Part::UserData: m_step->userData(node, set); break;
        }
        return true;
    }

    LevelNodeStep* m_step;
    std::string m_text; // the current text value, its room kept from one value to the next
};

} // namespace

// Reads one block into out, or only checks it and moves past it when out is null. Returns false
// for a damaged block.
bool readAttributeBlock(ByteReader& in, AttributeSet* out)
{
    std::string text;
    // Checked first, so that a damaged block leaves the set as it was.
    ByteReader checked = in;
    // The check runs on a copy of the reader. On damage, or without a set, the copy is assigned
    // back, so the caller's reader gets its position and its error. Otherwise the caller's reader
    // is still at the start of the block and decodes it from there.
    if (!checkBlock(checked, text) || !out) {
        in = checked;
        return !checked.failed();
    }
    return decodeBlock(in, *out, text);
}

// Returns true only when the whole level has been checked and then decoded. The step is not given
// any part until the check has passed, so a damaged file makes no nodes.
bool readLevel(const void* data, size_t size, LevelNodeStep& step)
{
    {
        ByteReader check(data, size);
        RecordWalker checker(nullptr);
        // Bytes left after the root record count as damage too: a 500-byte file whose record ends
        // at byte 496 is refused. In that case the reader itself has not failed, which is why the
        // message below supplies its own reason.
        if (!checker.record(check, nullptr, 0) || check.remaining() != 0) {
            logFormat("ERROR: binary level \"%s\" is damaged (%s at byte %zu of %zu); not loaded.", step.fileName(),
                      check.failed() ? check.error() : "bytes after the root record", check.offset(), size);
            return false;
        }
    }
    // A fresh reader starts again at the first byte. Leftover bytes need no second test, since the
    // data is the same as in the check.
    ByteReader in(data, size);
    RecordWalker reader(&step);
    if (!reader.record(in, nullptr, 0)) {
        logFormat("ERROR: binary level \"%s\" could not be decoded (%s at byte %zu).", step.fileName(), in.error(),
                  in.offset());
        return false;
    }
    return true;
}

// Loads the file into memory, since the bytes are walked twice, and decodes it below rootNode.
// Returns false for a null file or scene manager, and when the file cannot be read whole within
// kMaxLevelFileBytes.
bool readLevelFile(io::IReadFile* file, scene::ISceneManager* smgr, scene::ISceneNode* rootNode,
                   scene::ISceneUserDataSerializer* serializer, bool levelLoader)
{
    std::string bytes;
    if (!file || !smgr || !readWholeFile(file, bytes, kMaxLevelFileBytes, "level"))
        return false;
    // The options hold a bare pointer into this string, so it has to stay alive for as long as the
    // step is in use.
    const std::string name = file->getFileName().c_str();
    LevelNodeOptions options;
    options.fileName = name.c_str();
    options.levelLoader = levelLoader;
    LevelNodeStep step(smgr, rootNode, serializer, options);
    return readLevel(bytes.data(), bytes.size(), step);
}

// Writes the parts in the order RecordWalker::record reads them, then calls itself for the
// children. The record has no end mark, so every count must agree exactly with the blocks or
// records that follow it.
void writeNodeRecord(ByteWriter& out, scene::ISceneManager* smgr, scene::ISceneNode* node,
                     scene::ISceneUserDataSerializer* serializer)
{
    out.u32(static_cast<std::uint32_t>(node->getType()));
    AttributeSet* set = createAttributeSet(smgr->getVideoDriver());
    node->serializeAttributes(set, nullptr);
    writeAttributeBlock(out, *set);

    video::IVideoDriver* driver = smgr->getVideoDriver();
    // Without a driver the count is written as 0 and no material blocks follow, which keeps the
    // record readable.
    const u32 materialCount = driver ? node->getMaterialCount() : 0;
    out.u32(materialCount);
    for (u32 i = 0; i < materialCount; ++i) {
        io::IAttributes* material = createLevelMaterialAttributes(driver, node->getMaterial(i));
        if (material) {
            writeAttributeBlock(out, *material);
            material->drop();
        } else {
            // An empty block, just the count 0, stands in for a material that gave no attributes.
            // It keeps the number of blocks equal to materialCount and the later materials at
            // their own index.
            out.s32(0);
        }
    }

    // An animator whose type no factory names could not be made again on reading: only the
    // named ones are written.
    u32 namedAnimators = 0;
    // The count comes before the blocks, so the named animators are counted in a pass of their
    // own. Both loops must use the same test: of three animators with one unnamed, 2 is written
    // and two blocks follow.
    for (scene::ISceneNodeAnimator* animator : node->getAnimators())
        if (const c8* typeName = smgr->getAnimatorTypeName(animator->getType()); typeName && *typeName)
            ++namedAnimators;
    out.u32(namedAnimators);
    for (scene::ISceneNodeAnimator* animator : node->getAnimators()) {
        const c8* typeName = smgr->getAnimatorTypeName(animator->getType());
        if (!typeName || !*typeName)
            continue;
        // The set still holds the node's attributes or those of the animator before, which would
        // otherwise be written into this block as well.
        set->clear();
        // An animator's record has no type number as a node's does, so its type travels as this
        // text attribute, placed first in the block.
        set->addString("Type", typeName);
        animator->serializeAttributes(set, nullptr);
        writeAttributeBlock(out, *set);
    }
    // Released before the children are written, so a deep tree does not keep one set alive per
    // level.
    set->drop();

    // Counted with the same test as the loop below uses. A debug object is left out together with
    // everything beneath it, as the recursion never enters it.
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

} // namespace binlevel
