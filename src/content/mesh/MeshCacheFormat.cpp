/*
 * Turns the bytes of a mesh cache into a MeshCacheData and back, one field at a time, so the
 * file's layout does not depend on that of the structs. decode drives a Reader and encode a
 * Writer; their material, buffer and joint methods mirror each other, so a change to a field's
 * order or width on one side needs the same change on the other. Buffers come before joints in the
 * file because joints are checked against buffers already decoded. Reader methods leave a failure
 * in the shared ByteReader, and decode logs it through Reader::fail.
 */
#include "content/mesh/MeshCacheFormat.h"

#include "content/mesh/MeshCacheData.h"
#include "core/log/Log.h"
#include "core/util/ByteReader.h"
#include "core/util/ByteWriter.h"
#include "core/util/FileUtils.h"

#include <EHardwareBufferFlags.h>

#include <cstring>

using namespace irr;

namespace meshcache {
namespace {

// Caps that no real mesh reaches; they bound what a header can make us allocate.
constexpr u32 kMaxBuffers = 4096;
constexpr u32 kMaxVertices = 0x10000; // 16-bit indices address no more
constexpr u32 kMaxIndices = 1u << 24;
constexpr u32 kMaxJoints = 4096;
constexpr u32 kMaxKeys = 1u << 20;
// The farthest frame a key may sit on (either side of 0): hours of animation, and every frame
// up to it a whole number that a float holds exactly and an int can count to.
constexpr f32 kMaxKeyFrame = 16777216.0f;

// Bytes of one vertex in the file, not sizeof: position 12, normal 12, colour 4 and texture
// coordinates 8 make 36; a second coordinate pair makes 44; tangent and binormal (24) with 4 of
// padding make 64.
constexpr std::size_t kStandardBytes = 36;
constexpr std::size_t kTwoCoordsBytes = 44;
constexpr std::size_t kTangentBytes = 64;

// Expects a type already checked by Reader::buffer; an unknown one would get the standard size.
std::size_t vertexBytes(u32 type)
{
    return type == video::EVT_TANGENTS ? kTangentBytes : type == video::EVT_2TCOORDS ? kTwoCoordsBytes : kStandardBytes;
}

// Keeps fileName as a bare pointer, so the name must outlive the Reader.
class Reader
{
public:
    Reader(const void* data, std::size_t size, const char* fileName) : in(data, size), m_file(fileName) {}

    bool boolean(bool& v)
    {
        u8 b = 0;
        const bool ok = in.u8(b);
        v = b != 0;
        return ok;
    }
    bool real(irr::f32& v) { return in.f32(v); }
    bool keyFrame(irr::f32& frame)
    {
        if (!in.f32(frame))
            return false;
        // Written as a negated in-range test so that NaN is refused too: both comparisons are
        // false for it.
        if (!(frame >= -kMaxKeyFrame && frame <= kMaxKeyFrame))
            return in.fail("key frame out of range");
        return true;
    }
    bool vec3(core::vector3df& v) { return in.f32(v.X) && in.f32(v.Y) && in.f32(v.Z); }
    bool vec2(core::vector2df& v) { return in.f32(v.X) && in.f32(v.Y); }
    bool matrix(core::matrix4& m)
    {
        for (int i = 0; i < 16; ++i)
            if (!in.f32(m[i]))
                return false;
        return true;
    }
    bool text(std::string& s, std::size_t maxLength)
    {
        u32 length = 0;
        if (!in.u32(length))
            return false;
        if (length > maxLength)
            return in.fail("name too long");
        const unsigned char* p = in.take(length);
        if (!p)
            return false;
        s.assign(reinterpret_cast<const char*>(p), length);
        // material passes the name on with c_str(), which ends at the first NUL, so the path
        // checked would differ from the one stored.
        if (s.find('\0') != std::string::npos)
            return in.fail("NUL inside a name");
        return true;
    }

    bool material(CachedMaterial& out);
    bool buffer(CachedBuffer& out, bool skinned);
    bool joint(CachedJoint& out, u32 index, u32 jointCount, const std::vector<CachedBuffer>& buffers);

    // Logs the first failure once, naming the file.
    bool fail()
    {
        logFormat("ERROR: Could not read mesh cache %s: %s at byte %zu", m_file, in.error(), in.offset());
        return false;
    }

    ByteReader in;

private:
    const char* m_file;
};

// The plain fields are read without testing each result; the failed() test at the end reports a
// short read among them. The layers are tested as they go, because a layer's present byte decides
// what follows it.
bool Reader::material(CachedMaterial& out)
{
    video::SMaterial& m = out.material;
    in.u32(m.AmbientColor.color);
    in.u32(m.DiffuseColor.color);
    in.u32(m.EmissiveColor.color);
    in.u32(m.SpecularColor.color);
    in.f32(m.Shininess);
    in.f32(m.MaterialTypeParam);
    in.f32(m.MaterialTypeParam2);
    in.f32(m.Thickness);
    for (CachedTextureLayer& layer : out.layers) {
        if (!boolean(layer.present))
            return false;
        if (!layer.present)
            continue;
        u8 lodBias = 0;
        if (!text(layer.name, kMaxTextureName) || !in.u8(layer.wrapU) || !in.u8(layer.wrapV) || !boolean(layer.bilinear)
            || !boolean(layer.trilinear) || !in.u8(layer.anisotropic) || !in.u8(lodBias))
            return false;
        layer.lodBias = static_cast<s8>(lodBias);
        // Names come from a file: only paths inside the content folder are looked up.
        if (layer.name.empty() || !isAllowedContentPath(layer.name.c_str(), m_file, "texture")) {
            // The layer's bytes are already consumed, so dropping it keeps the reader in step and
            // costs the mesh only this texture.
            layer.present = false;
            layer.name.clear();
        }
    }
    // The material's own flags are bit-fields, which a bool& cannot bind to, hence the array. Its
    // order is that of the list in Writer::material.
    bool flags[9] = {};
    for (bool& flag : flags)
        boolean(flag);
    m.Wireframe = flags[0];
    m.PointCloud = flags[1];
    m.GouraudShading = flags[2];
    m.Lighting = flags[3];
    m.ZWriteEnable = flags[4];
    m.BackfaceCulling = flags[5];
    m.FrontfaceCulling = flags[6];
    m.FogEnable = flags[7];
    m.NormalizeNormals = flags[8];
    u8 zBuffer = 0, antiAliasing = 0, colorMask = 0, colorMaterial = 0, offsetFactor = 0;
    u32 blendOperation = 0, offsetDirection = 0;
    bool mipMaps = true;
    in.u8(zBuffer);
    in.u8(antiAliasing);
    in.u8(colorMask);
    in.u8(colorMaterial);
    in.u32(blendOperation);
    in.u8(offsetFactor);
    in.u32(offsetDirection);
    boolean(mipMaps);
    m.ZBuffer = zBuffer;
    m.AntiAliasing = antiAliasing;
    // The masks cut values to the width of the material's bit-fields: four bits for colour mask
    // and blend operation, three for colour material and offset factor, one for offset direction.
    m.ColorMask = colorMask & 0xF;
    m.ColorMaterial = colorMaterial & 0x7;
    m.BlendOperation = static_cast<video::E_BLEND_OPERATION>(blendOperation & 0xF);
    m.PolygonOffsetFactor = offsetFactor & 0x7;
    m.PolygonOffsetDirection = static_cast<video::E_POLYGON_OFFSET>(offsetDirection & 1);
    m.UseMipMaps = mipMaps;
    vec2(out.textureScale);
    real(out.textureRotation);
    vec2(out.textureTranslation);
    return !in.failed();
}

// Two-coordinate vertices are refused in a static cache, where encode does not write them. A
// buffer with no vertices passes only if it has no indices either, since index 0 is already out of
// range.
bool Reader::buffer(CachedBuffer& out, bool skinned)
{
    u32 type = 0;
    if (!in.u32(type))
        return false;
    if (type != video::EVT_STANDARD && type != video::EVT_TANGENTS && !(skinned && type == video::EVT_2TCOORDS))
        return in.fail("unknown vertex type");
    out.vertexType = static_cast<video::E_VERTEX_TYPE>(type);
    in.u32(out.mappingHintVertex);
    in.u32(out.mappingHintIndex);
    if (!in.failed() && (out.mappingHintVertex > scene::EHM_STREAM || out.mappingHintIndex > scene::EHM_STREAM))
        return in.fail("unknown mapping hint");
    vec3(out.box.MinEdge);
    vec3(out.box.MaxEdge);
    if (!material(out.material))
        return false;
    if (skinned && !matrix(out.transform))
        return false;

    u32 vertexCount = 0;
    // The count is held against the bytes left before the list is allocated: 1000 standard
    // vertices need 36000 bytes to follow.
    if (!in.count(vertexCount, vertexBytes(type), kMaxVertices, "vertex count beyond the file"))
        return false;
    // Serves all three types: the larger vertex classes derive from S3DVertex, and their records
    // begin with the same 36 bytes.
    auto readStandard = [this](video::S3DVertex& v) {
        u32 colour = 0;
        vec3(v.Pos);
        vec3(v.Normal);
        in.u32(colour);
        v.Color.color = colour;
        vec2(v.TCoords);
    };
    if (type == video::EVT_STANDARD) {
        out.standard.resize(vertexCount);
        for (video::S3DVertex& v : out.standard)
            readStandard(v);
    } else if (type == video::EVT_2TCOORDS) {
        out.twoCoords.resize(vertexCount);
        for (video::S3DVertex2TCoords& v : out.twoCoords) {
            readStandard(v);
            vec2(v.TCoords2);
        }
    } else {
        out.tangents.resize(vertexCount);
        for (video::S3DVertexTangents& v : out.tangents) {
            readStandard(v);
            vec3(v.Tangent);
            vec3(v.Binormal);
            in.skip(4); // padding to the 64-byte record
        }
    }
    u32 indexCount = 0;
    if (!in.count(indexCount, 2, kMaxIndices, "index count beyond the file"))
        return false;
    out.indices.resize(indexCount);
    for (u16& index : out.indices) {
        if (!in.u16(index))
            return false;
        if (index >= vertexCount)
            return in.fail("index past the buffer's vertices");
    }
    return !in.failed();
}

// Reads joint number index. Children must have higher numbers, which rules out cycles: in a list
// of 5, joint 3 may name only joint 4, and joint 4 none. The buffers must be complete by now, as
// weights are checked against their vertex counts.
bool Reader::joint(CachedJoint& out, u32 index, u32 jointCount, const std::vector<CachedBuffer>& buffers)
{
    if (!text(out.name, 1024) || !matrix(out.local) || !matrix(out.globalInversed))
        return false;
    u32 n = 0;
    if (!in.count(n, 4, kMaxJoints, "child count beyond the file"))
        return false;
    out.children.resize(n);
    for (u32& child : out.children) {
        if (!in.u32(child))
            return false;
        if (child <= index || child >= jointCount)
            return in.fail("joint child out of order");
    }
    if (!in.count(n, 4, kMaxBuffers, "attached buffer count beyond the file"))
        return false;
    out.attachedBuffers.resize(n);
    for (u32& buffer : out.attachedBuffers) {
        if (!in.u32(buffer))
            return false;
        if (buffer >= buffers.size())
            return in.fail("attached buffer out of range");
    }
    // The sizes given to count are those in the file: a position or scale key is a frame and three
    // floats, 16 bytes; a rotation key has four floats, 20; a weight is 2 + 4 + 4 = 10.
    if (!in.count(n, 16, kMaxKeys, "position key count beyond the file"))
        return false;
    out.positionKeys.resize(n);
    for (auto& key : out.positionKeys)
        if (!keyFrame(key.first) || !vec3(key.second))
            return false;
    if (!in.count(n, 16, kMaxKeys, "scale key count beyond the file"))
        return false;
    out.scaleKeys.resize(n);
    for (auto& key : out.scaleKeys)
        if (!keyFrame(key.first) || !vec3(key.second))
            return false;
    if (!in.count(n, 20, kMaxKeys, "rotation key count beyond the file"))
        return false;
    out.rotationKeys.resize(n);
    for (auto& key : out.rotationKeys)
        if (!keyFrame(key.first) || !real(key.second.X) || !real(key.second.Y) || !real(key.second.Z)
            || !real(key.second.W))
            return false;
    if (!in.count(n, 10, kMaxKeys, "weight count beyond the file"))
        return false;
    out.weights.resize(n);
    for (CachedWeight& weight : out.weights) {
        if (!in.u16(weight.buffer) || !in.u32(weight.vertex) || !in.f32(weight.strength))
            return false;
        // The buffer number must be tested first, since the second test indexes buffers with it.
        if (weight.buffer >= buffers.size() || weight.vertex >= buffers[weight.buffer].vertexCount())
            return in.fail("weight out of range");
    }
    return !in.failed();
}

// Appends fields in the order Reader takes them. Where calls are joined by commas, the comma
// operator's left-to-right order fixes the field order.
class Writer
{
public:
    explicit Writer(ByteWriter& out) : out(out) {}

    void boolean(bool v) { out.u8(v ? 1 : 0); }
    void vec3(const core::vector3df& v) { out.f32(v.X), out.f32(v.Y), out.f32(v.Z); }
    void vec2(const core::vector2df& v) { out.f32(v.X), out.f32(v.Y); }
    void matrix(const core::matrix4& m)
    {
        for (int i = 0; i < 16; ++i)
            out.f32(m[i]);
    }
    void text(const std::string& s)
    {
        out.u32(static_cast<u32>(s.size()));
        out.raw(s.data(), s.size());
    }
    void material(const CachedMaterial& in);
    void buffer(const CachedBuffer& in, bool skinned);
    void joint(const CachedJoint& in);

    ByteWriter& out;
};

void Writer::material(const CachedMaterial& in)
{
    const video::SMaterial& m = in.material;
    out.u32(m.AmbientColor.color);
    out.u32(m.DiffuseColor.color);
    out.u32(m.EmissiveColor.color);
    out.u32(m.SpecularColor.color);
    out.f32(m.Shininess);
    out.f32(m.MaterialTypeParam);
    out.f32(m.MaterialTypeParam2);
    out.f32(m.Thickness);
    for (const CachedTextureLayer& layer : in.layers) {
        // A layer with an empty name or one over 255 bytes is stored as absent, a single 0 byte.
        // Written as it is, a 256-byte name would make Reader::text refuse the whole cache.
        const bool present = layer.present && !layer.name.empty() && layer.name.size() <= kMaxTextureName;
        boolean(present);
        if (!present)
            continue;
        text(layer.name);
        out.u8(layer.wrapU);
        out.u8(layer.wrapV);
        boolean(layer.bilinear);
        boolean(layer.trilinear);
        out.u8(layer.anisotropic);
        // The signed bias travels as its raw byte: -1 is written as 255, and Reader::material
        // casts it back.
        out.u8(static_cast<u8>(layer.lodBias));
    }
    for (bool flag : {m.Wireframe, m.PointCloud, m.GouraudShading, m.Lighting, m.ZWriteEnable, m.BackfaceCulling,
                      m.FrontfaceCulling, m.FogEnable, m.NormalizeNormals})
        boolean(flag);
    out.u8(m.ZBuffer);
    out.u8(m.AntiAliasing);
    out.u8(m.ColorMask & 0xF);
    out.u8(m.ColorMaterial & 0x7);
    out.u32(static_cast<u32>(m.BlendOperation) & 0xF);
    out.u8(m.PolygonOffsetFactor & 0x7);
    // Any nonzero direction is written as all ones; the reader keeps the lowest bit, so it comes
    // back as 1.
    out.u32(m.PolygonOffsetDirection ? 0xFFFFFFFFu : 0u);
    boolean(m.UseMipMaps);
    vec2(in.textureScale);
    out.f32(in.textureRotation);
    vec2(in.textureTranslation);
}

// Relies on encode to hold back buffers the format cannot represent. The count and the list
// written agree because both are chosen by vertexType.
void Writer::buffer(const CachedBuffer& in, bool skinned)
{
    out.u32(in.vertexType);
    out.u32(in.mappingHintVertex);
    out.u32(in.mappingHintIndex);
    vec3(in.box.MinEdge);
    vec3(in.box.MaxEdge);
    material(in.material);
    if (skinned)
        matrix(in.transform);
    out.u32(static_cast<u32>(in.vertexCount()));
    auto writeStandard = [this](const video::S3DVertex& v) {
        vec3(v.Pos);
        vec3(v.Normal);
        out.u32(v.Color.color);
        vec2(v.TCoords);
    };
    if (in.vertexType == video::EVT_STANDARD) {
        for (const video::S3DVertex& v : in.standard)
            writeStandard(v);
    } else if (in.vertexType == video::EVT_2TCOORDS) {
        for (const video::S3DVertex2TCoords& v : in.twoCoords)
            writeStandard(v), vec2(v.TCoords2);
    } else {
        // The zero word is the padding that Reader::buffer skips.
        for (const video::S3DVertexTangents& v : in.tangents)
            writeStandard(v), vec3(v.Tangent), vec3(v.Binormal), out.u32(0);
    }
    out.u32(static_cast<u32>(in.indices.size()));
    for (u16 index : in.indices)
        out.u16(index);
}

// Child and buffer numbers go out unchecked, so the joints must already be listed parents first or
// decode will refuse the file.
void Writer::joint(const CachedJoint& in)
{
    text(in.name);
    matrix(in.local);
    matrix(in.globalInversed);
    out.u32(static_cast<u32>(in.children.size()));
    for (u32 child : in.children)
        out.u32(child);
    out.u32(static_cast<u32>(in.attachedBuffers.size()));
    for (u32 buffer : in.attachedBuffers)
        out.u32(buffer);
    out.u32(static_cast<u32>(in.positionKeys.size()));
    for (const auto& key : in.positionKeys)
        out.f32(key.first), vec3(key.second);
    out.u32(static_cast<u32>(in.scaleKeys.size()));
    for (const auto& key : in.scaleKeys)
        out.f32(key.first), vec3(key.second);
    out.u32(static_cast<u32>(in.rotationKeys.size()));
    for (const auto& key : in.rotationKeys)
        out.f32(key.first), out.f32(key.second.X), out.f32(key.second.Y), out.f32(key.second.Z), out.f32(key.second.W);
    out.u32(static_cast<u32>(in.weights.size()));
    for (const CachedWeight& weight : in.weights)
        out.u16(weight.buffer), out.u32(weight.vertex), out.f32(weight.strength);
}

} // namespace

// Compares the last seven characters, case included: "a.xcache" matches, "a.XCACHE" does not. The
// size test comes first because the unsigned subtraction would wrap for a shorter name.
bool isSkinnedCacheName(const std::string& name)
{
    // The extension alone: a folder such as "Props.xmas/" names no kind.
    static const std::string extension = ".xcache";
    return name.size() >= extension.size()
           && name.compare(name.size() - extension.size(), extension.size(), extension) == 0;
}

// The caller says which kind it expects, and the magic word must agree. A null fileName only
// leaves the name blank in the log.
bool decode(const void* data, std::size_t size, const char* fileName, bool skinned, MeshCacheData& out)
{
    out = MeshCacheData();
    out.skinned = skinned;
    Reader r(data, size, fileName ? fileName : "");
    u32 magic = 0, reserved = 0, bufferCount = 0;
    r.in.u32(magic);
    r.in.u32(reserved);
    if (skinned) {
        r.in.f32(out.animationSpeed);
    } else {
        u32 reserved2 = 0;
        r.in.u32(reserved2);
        // OR-ing the words lets one test below require both to be zero. This word sits where a
        // skinned cache has its speed, so the buffer count is at byte 12 in both kinds.
        reserved |= reserved2;
    }
    if (r.in.failed())
        return r.fail();
    if (magic != (skinned ? kSkinnedMagic : kStaticMagic) || reserved != 0) {
        r.in.fail(skinned ? "not a skinned mesh cache" : "not a static mesh cache");
        return r.fail();
    }
    // 16 bytes is a lower bound, well under a real record; it limits the resize, and
    // Reader::buffer does the exact checks.
    if (!r.in.count(bufferCount, 16, kMaxBuffers, "buffer count beyond the file"))
        return r.fail();
    out.buffers.resize(bufferCount);
    for (CachedBuffer& buffer : out.buffers)
        if (!r.buffer(buffer, skinned))
            return r.fail();
    if (skinned) {
        u32 jointCount = 0;
        // Again a lower bound: a name length, two 64-byte matrices and list counts.
        if (!r.in.count(jointCount, 4 + 128 + 20, kMaxJoints, "joint count beyond the file"))
            return r.fail();
        out.joints.resize(jointCount);
        // Reader::joint sees one joint at a time, so a child claimed twice is caught here, even
        // when the same joint lists it twice.
        std::vector<bool> hasParent(jointCount, false);
        for (u32 i = 0; i < jointCount; ++i) {
            if (!r.joint(out.joints[i], i, jointCount, out.buffers))
                return r.fail();
            for (u32 child : out.joints[i].children) {
                if (hasParent[child]) {
                    r.in.fail("joint with two parents");
                    return r.fail();
                }
                hasParent[child] = true;
            }
        }
    }
    // The records must fill the data exactly; a longer file is refused even if all its records
    // were readable.
    if (r.in.remaining() != 0) {
        r.in.fail("bytes after the last record");
        return r.fail();
    }
    return true;
}

// On false, out keeps the header and the buffers written so far, with the buffer count still zero,
// so the caller must discard it.
bool encode(const MeshCacheData& data, const char* fileName, ByteWriter& out)
{
    Writer w(out);
    out.u32(data.skinned ? kSkinnedMagic : kStaticMagic);
    out.u32(0);
    if (data.skinned)
        out.f32(data.animationSpeed);
    else
        out.u32(0);
    // The count is known only once unwritable buffers are left out, so a zero holds its place
    // until patchU32: three buffers with one left out give 2.
    const std::size_t countAt = out.size();
    out.u32(0);
    u32 written = 0;
    for (const CachedBuffer& buffer : data.buffers) {
        // Exactly 65536 vertices still pass, the highest index being 65535.
        if (buffer.vertexCount() > kMaxVertices) {
            logFormat("ERROR: Could not write mesh cache %s: a buffer has more vertices than 16-bit indices reach",
                      fileName ? fileName : "");
            return false;
        }
        if (!data.skinned && buffer.vertexType == video::EVT_2TCOORDS) {
            // The static record has no form for them; counting them would put the reader out of step.
            logFormat("Warning: mesh cache %s leaves out a buffer with two texture coordinates",
                      fileName ? fileName : "");
            continue;
        }
        w.buffer(buffer, data.skinned);
        ++written;
    }
    out.patchU32(countAt, written);
    if (data.skinned) {
        out.u32(static_cast<u32>(data.joints.size()));
        for (const CachedJoint& joint : data.joints)
            w.joint(joint);
    }
    return true;
}

} // namespace meshcache
