#include "content/mesh/SourceMeshCheck.h"

#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/util/FileUtils.h"

#include <IFileSystem.h>
#include <IReadFile.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstring>
#include <deque>
#include <filesystem>
#include <limits>
#include <vector>

namespace {

// Far above any mesh the game ships; a larger source is refused unread.
constexpr std::size_t kMaxSourceMeshBytes = std::size_t(64) << 20;
// Far above any line of a real ".obj".
constexpr std::size_t kMaxObjLineBytes = 4096;
// The engine's ".obj" and ".mtl" readers copy a word into a buffer of 512 bytes, cutting it.
constexpr std::size_t kMaxEngineWord = 512;
// The engine's readers recurse once per nesting level.
constexpr int kMaxNesting = 64;
// The engine's ".x" reader keeps a triangle's material index in 16 signed bits.
constexpr std::uint32_t kMaxXMaterials = 0x7fff;
// A count or index in a source mesh; the readers reserve arrays of the counts they read.
constexpr std::uint64_t kMaxCount = std::uint64_t(1) << 24;

std::string lowerExtension(const std::string& name)
{
    const std::size_t dot = name.find_last_of('.');
    if (dot == std::string::npos || name.find('/', dot) != std::string::npos)
        return "";
    std::string extension = name.substr(dot);
    for (char& c : extension)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return extension;
}

bool refuse(const std::string& name, const char* why)
{
    logFormat("ERROR: Source mesh %s refused: %s", name.c_str(), why);
    return false;
}

bool isChecked(const std::string& extension)
{
    return extension == ".dae" || extension == ".x" || extension == ".obj" || extension == ".b3d";
}

bool hasNul(std::string_view bytes) { return bytes.find('\0') != std::string_view::npos; }

// The engine's own idea of white space.
bool isEngineSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// ---- ".dae": one well-formed XML document with a COLLADA root.

const char* daeFault(std::string_view bytes)
{
    if (hasNul(bytes))
        return "not UTF-8 text";
    const std::unique_ptr<XmlReader> reader = XmlReader::fromBytes(bytes);
    if (!reader || !reader->isWellFormed("COLLADA"))
        return "not a well-formed COLLADA document";
    return nullptr;
}

// ---- ".x": "xof 03mm" + "txt " or "bin " + "0032" or "0064", then a balanced text or a
// token stream that ends where the file ends.

const char* xTextFault(std::string_view body)
{
    if (hasNul(body))
        return "a NUL byte in a text file";
    int depth = 0;
    for (std::size_t i = 0; i < body.size(); ++i) {
        const char c = body[i];
        if (c == '/' && i + 1 < body.size() && body[i + 1] == '/') {
            i = std::min(body.find('\n', i), body.size());
            continue;
        }
        if (c == '#') {
            i = std::min(body.find('\n', i), body.size());
            continue;
        }
        if (c == '{' && ++depth > kMaxNesting)
            return "nested too deeply";
        if (c == '}' && --depth < 0)
            return "a closing brace without its opening one";
        // A plain integer is a count or an index; one past any real mesh is refused.
        if (std::isdigit(static_cast<unsigned char>(c))
            && (i == 0 || !std::strchr("0123456789.eE+-_", body[i - 1]) || body[i - 1] == '-')) {
            std::size_t end = i;
            std::uint64_t value = 0;
            while (end < body.size() && std::isdigit(static_cast<unsigned char>(body[end]))) {
                value = std::min<std::uint64_t>(value * 10 + static_cast<unsigned>(body[end] - '0'), kMaxCount * 16);
                ++end;
            }
            const bool isFloat = end < body.size() && std::strchr(".eE", body[end]);
            const bool inName =
                end < body.size() && (std::isalpha(static_cast<unsigned char>(body[end])) || body[end] == '_');
            if (!isFloat && !inName && value > kMaxCount)
                return "a count or index past the limit";
            i = end - 1;
        }
    }
    if (depth != 0)
        return "a brace left open";
    return nullptr;
}

const char* xBinaryFault(std::string_view body, bool doubles)
{
    auto u16 = [&](std::size_t at) {
        return static_cast<std::uint32_t>(static_cast<unsigned char>(body[at]))
               | static_cast<std::uint32_t>(static_cast<unsigned char>(body[at + 1])) << 8;
    };
    auto u32 = [&](std::size_t at) { return u16(at) | u16(at + 2) << 16; };
    int depth = 0;
    std::size_t at = 0;
    while (at < body.size()) {
        if (body.size() - at < 2)
            return "a token cut off";
        const std::uint32_t token = u16(at);
        at += 2;
        std::size_t payload = 0;
        switch (token) {
        case 1: // name: count, characters
        case 2: // string: count, characters, terminator
            if (body.size() - at < 4)
                return "a token cut off";
            payload = std::size_t(4) + u32(at) + (token == 2 ? 2 : 0);
            break;
        case 3: // integer
            payload = 4;
            break;
        case 5: // GUID
            payload = 16;
            break;
        case 6: // integer list
        case 7: // float list
            if (body.size() - at < 4)
                return "a token cut off";
            if (u32(at) > kMaxCount)
                return "a list past the limit";
            payload = std::size_t(4) + std::size_t(u32(at)) * (token == 7 && doubles ? 8 : 4);
            break;
        case 10: // "{"
            if (++depth > kMaxNesting)
                return "nested too deeply";
            break;
        case 11: // "}"
            if (--depth < 0)
                return "a closing brace without its opening one";
            break;
        default:
            if (token < 12 || token > 0x3c)
                return "an unknown token";
            break;
        }
        if (payload > body.size() - at)
            return "a token longer than the file";
        at += payload;
    }
    if (depth != 0)
        return "a brace left open";
    return nullptr;
}

// The engine's ".x" reader trusts every count and index it reads: it reads numbers past the end
// of the file, indexes vertices, normals and materials with what the file says and leaves arrays
// half filled when it gives up inside a mesh. XReader reads the file token for token as the
// engine does, bounds checked, and stops with a fault wherever the engine would read past the
// end, give up half-way or index past an array; the engine's arithmetic (unsigned wrap-around,
// 16-bit face sizes) is kept so that both stay at the same place in the file.
class XReader
{
public:
    XReader(std::string_view bytes, bool binary, bool doubles, std::vector<std::string>& textures)
        : m_bytes(bytes), m_binary(binary), m_floatSize(doubles ? 8 : 4), m_textures(textures)
    {}

    const char* fault()
    {
        m_at = 16;
        if (!m_binary)
            untilEndOfLine();
        while (!m_fault) {
            const std::string name = token();
            if (m_fault || name.empty())
                break;
            if (!dataObject(name))
                break;
        }
        if (!m_fault)
            checkMeshes();
        return m_fault;
    }

private:
    struct Mesh
    {
        std::uint32_t vertices = 0;
        std::vector<std::uint32_t> indices;
        std::vector<std::uint16_t> indicesPerFace;
        std::vector<std::uint32_t> faceMaterials;
        std::uint64_t materials = 0;
        std::vector<std::uint32_t> weightVertices;
    };
    struct TemplateMaterial
    {
        std::string name;
    };

    bool fail(const char* why)
    {
        if (!m_fault)
            m_fault = why;
        return false;
    }
    // The engine gives up here; what it read of the mesh so far would be used half-filled.
    bool gaveUp() { return fail("a data object the engine's reader gives up on"); }
    bool cutOff() { return fail("a value cut off at the end of the file"); }
    // The objects inside a data object, up to its closing brace: child reads each from its
    // first token and says whether it read. False on a child that failed or at the end of the
    // text.
    template <typename Child>
    bool children(Child&& child)
    {
        while (!m_fault) {
            const std::string t = token();
            if (t.empty())
                return gaveUp();
            if (t == "}")
                return true;
            if (!child(t))
                return false;
        }
        return false;
    }

    std::size_t left() const { return m_at < m_bytes.size() ? m_bytes.size() - m_at : 0; }
    // A count of things each written in at least one byte, no more than the bytes left hold.
    bool countFits(std::uint32_t count, std::uint32_t bytesEach = 1)
    {
        return std::uint64_t(count) * bytesEach <= left() || fail("a count larger than the file");
    }
    char peek(std::size_t offset = 0)
    {
        if (m_at + offset >= m_bytes.size()) {
            cutOff();
            return '\0';
        }
        return m_bytes[m_at + offset];
    }

    bool isSpace(char c) const { return isEngineSpace(c); }
    void untilEndOfLine()
    {
        while (m_at < m_bytes.size()) {
            const char c = m_bytes[m_at++];
            if (c == '\n' || c == '\r')
                return;
        }
    }
    void skipWhiteSpace()
    {
        while (!m_fault) {
            while (m_at < m_bytes.size() && isSpace(m_bytes[m_at]))
                ++m_at;
            if (m_at >= m_bytes.size())
                return;
            const char c = m_bytes[m_at];
            if (c == '#' || (c == '/' && peek(1) == '/'))
                untilEndOfLine();
            else
                return;
        }
    }
    void skipToNumber()
    {
        while (!m_fault && m_at < m_bytes.size()) {
            const char c = m_bytes[m_at];
            if (c == '-' || c == '.' || std::isdigit(static_cast<unsigned char>(c)))
                return;
            if (c == '#' || (c == '/' && peek(1) == '/'))
                untilEndOfLine();
            else
                ++m_at;
        }
    }
    std::uint32_t binWord()
    {
        if (m_at >= m_bytes.size())
            return 0;
        if (left() < 2)
            return cutOff(), 0;
        const std::uint32_t value = static_cast<unsigned char>(m_bytes[m_at])
                                    | static_cast<std::uint32_t>(static_cast<unsigned char>(m_bytes[m_at + 1])) << 8;
        m_at += 2;
        return value;
    }
    std::uint32_t binDWord()
    {
        if (m_at >= m_bytes.size())
            return 0;
        if (left() < 4)
            return cutOff(), 0;
        std::uint32_t value = 0;
        std::memcpy(&value, m_bytes.data() + m_at, 4);
        m_at += 4;
        return value;
    }
    bool skip(std::uint32_t n)
    {
        if (n > left())
            return fail("a token longer than the file");
        m_at += n;
        return true;
    }

    std::string token()
    {
        if (m_fault)
            return "";
        if (m_binary) {
            const std::uint32_t word = binWord();
            std::uint32_t length = 0;
            switch (word) {
            case 1:
            case 2: {
                length = binDWord();
                if (length > left())
                    return fail("a token longer than the file"), "";
                std::string text(m_bytes.substr(m_at, length));
                skip(length);
                if (word == 2)
                    skip(2);
                // The engine compares names up to their first NUL but counts their length.
                text.resize(std::strlen(text.c_str()));
                return text.empty() && length > 0 ? "\x01" : text;
            }
            case 3: skip(4); return "<integer>";
            case 5: skip(16); return "<guid>";
            case 6:
                length = binDWord();
                skip(length * 4u); // the engine's 32-bit product
                return "<int_list>";
            case 7:
                length = binDWord();
                skip(length * m_floatSize);
                return "<flt_list>";
            case 0x0a: return "{";
            case 0x0b: return "}";
            case 0x14: return ";";
            case 0x1f: return "template";
            default:
                // Other punctuation and type words; anything else ends the engine's reading.
                return (word >= 0x0c && word <= 0x13) || (word >= 0x28 && word <= 0x34) ? "<word>" : "";
            }
        }
        skipWhiteSpace();
        std::string text;
        while (!m_fault && m_at < m_bytes.size() && !isSpace(m_bytes[m_at])) {
            const char c = m_bytes[m_at];
            if (c == ';' || c == '}' || c == '{' || c == ',') {
                if (text.empty()) {
                    text += c;
                    ++m_at;
                }
                break;
            }
            text += c;
            ++m_at;
        }
        return text;
    }

    std::uint32_t readInt()
    {
        if (m_fault)
            return 0;
        if (m_binary) {
            if (!m_numbersLeft)
                m_numbersLeft = binWord() == 6 ? binDWord() : 1;
            --m_numbersLeft;
            return binDWord();
        }
        skipToNumber();
        std::uint32_t value = 0;
        bool overflow = false;
        while (!m_fault) {
            const char c = peek();
            if (m_fault || c < '0' || c > '9')
                break;
            const std::uint32_t next = value * 10 + static_cast<std::uint32_t>(c - '0');
            if (next < value) {
                value = 0xffffffffu;
                overflow = true;
            }
            if (!overflow)
                value = next;
            ++m_at;
        }
        return value;
    }
    void digits()
    {
        while (!m_fault && std::isdigit(static_cast<unsigned char>(peek())))
            ++m_at;
    }
    // The digits of a number's whole or fractional part as the engine reads them: in 32-bit
    // integers while they fit, then in floats, stopping right after the digit that makes the
    // value infinite; the digits after it are read as the next number.
    void floatDigits()
    {
        constexpr std::uint32_t kMaxSafe = 0xffffffffu / 10 - 10;
        std::uint32_t whole = 0;
        while (!m_fault && std::isdigit(static_cast<unsigned char>(peek())) && whole < kMaxSafe) {
            whole = whole * 10 + static_cast<std::uint32_t>(m_bytes[m_at] - '0');
            ++m_at;
        }
        float value = static_cast<float>(whole);
        while (!m_fault && std::isdigit(static_cast<unsigned char>(peek()))) {
            value = value * 10.0f + static_cast<float>(m_bytes[m_at] - '0');
            ++m_at;
            if (value > std::numeric_limits<float>::max())
                break;
        }
    }
    void readFloat()
    {
        if (m_fault)
            return;
        if (m_binary) {
            if (!m_numbersLeft)
                m_numbersLeft = binWord() == 7 ? binDWord() : 1;
            --m_numbersLeft;
            if (left() < m_floatSize)
                cutOff();
            else
                m_at += m_floatSize;
            return;
        }
        skipToNumber();
        // As the engine's number reader: a sign, digits, a fraction, an exponent.
        if (peek() == '-' || (!m_fault && peek() == '+'))
            ++m_at;
        floatDigits();
        if (!m_fault && peek() == '.') {
            ++m_at;
            floatDigits();
        }
        if (!m_fault && (peek() == 'e' || peek() == 'E')) {
            ++m_at;
            if (peek() == '-' || (!m_fault && peek() == '+'))
                ++m_at;
            digits();
        }
    }
    void readFloats(int n)
    {
        for (int i = 0; i < n && !m_fault; ++i)
            readFloat();
    }
    // The engine steps back one byte when the token it read was not the semicolon.
    bool semicolon()
    {
        if (m_binary)
            return true;
        if (token() == ";")
            return true;
        stepBack();
        return false;
    }
    void stepBack()
    {
        if (m_at == 0)
            fail("a value cut off at the end of the file");
        else
            --m_at;
    }
    void semicolons()
    {
        if (m_binary)
            return;
        for (int k = 0; k < 2 && !m_fault; ++k)
            if (token() != ";") {
                stepBack();
                return;
            }
    }
    bool closingBrace() { return token() == "}"; }
    bool head(std::string* name = nullptr)
    {
        const std::string first = token();
        if (first != "{") {
            if (name)
                *name = first;
            if (token() != "{")
                return false;
        }
        return !m_fault;
    }
    bool stringToken(std::string& out)
    {
        if (m_binary) {
            out = token();
            return !m_fault;
        }
        skipWhiteSpace();
        if (m_fault || m_at >= m_bytes.size() || m_bytes[m_at] != '"')
            return false;
        ++m_at;
        while (m_at < m_bytes.size() && m_bytes[m_at] != '"')
            out += m_bytes[m_at++];
        if (peek(1) != ';' || m_fault || m_bytes[m_at] != '"')
            return false;
        m_at += 2;
        return true;
    }

    bool dataObject(const std::string& name)
    {
        if (name == "template")
            return templateObject();
        if (name == "Frame")
            return frame(0);
        if (name == "Mesh")
            return mesh();
        if (name == "AnimationSet")
            return animationSet();
        if (name == "Material") {
            m_templateMaterials.push_back(token());
            return material();
        }
        if (name == "}")
            return true;
        return unknownObject();
    }

    bool templateObject()
    {
        if (!head())
            return gaveUp();
        token(); // the GUID
        while (true) {
            const std::string t = token();
            if (t == "}")
                return !m_fault;
            if (t.empty())
                return gaveUp();
        }
    }

    bool unknownObject()
    {
        while (true) {
            const std::string t = token();
            if (t.empty())
                return gaveUp();
            if (t == "{")
                break;
        }
        for (std::uint64_t depth = 1; depth > 0;) {
            const std::string t = token();
            if (t.empty())
                return gaveUp();
            if (t == "{")
                ++depth;
            else if (t == "}")
                --depth;
        }
        return true;
    }

    bool frame(int depth)
    {
        // The engine reads nested frames by recursion.
        if (depth > kMaxNesting)
            return fail("nested too deeply");
        std::string name;
        if (!head(&name))
            return gaveUp();
        return children([&](const std::string& t) {
            if (t == "Frame")
                return frame(depth + 1);
            if (t == "FrameTransformMatrix")
                return matrixObject();
            if (t == "Mesh")
                return mesh();
            return unknownObject();
        });
    }

    bool matrixObject()
    {
        if (!head())
            return gaveUp();
        readFloats(16);
        semicolon();
        semicolon();
        return closingBrace() || gaveUp();
    }

    bool mesh()
    {
        m_meshes.emplace_back();
        Mesh& mesh = m_meshes.back();
        std::string name;
        if (!head(&name))
            return gaveUp();
        mesh.vertices = readInt();
        if (!countFits(mesh.vertices, 3))
            return false;
        for (std::uint32_t n = 0; n < mesh.vertices && !m_fault; ++n)
            readFloats(3);
        semicolons();
        const std::uint32_t faces = readInt();
        if (!countFits(faces, 4))
            return false;
        std::vector<std::uint32_t> corners;
        for (std::uint32_t k = 0; k < faces && !m_fault; ++k) {
            const std::uint32_t count = readInt();
            if (count < 3)
                return gaveUp();
            if (!countFits(count))
                return false;
            // The engine keeps each face's index count in 16 bits.
            if ((count - 2) * 3 > 0xffff)
                return fail("a face of more corners than the engine counts");
            corners.clear();
            for (std::uint32_t f = 0; f < count && !m_fault; ++f)
                corners.push_back(readInt());
            // A fault part way through leaves the face short of its corners.
            if (m_fault)
                return false;
            for (std::uint32_t f = 0; f + 2 < count; ++f)
                for (std::uint32_t corner : {corners[0], corners[f + 1], corners[f + 2]}) {
                    if (corner >= mesh.vertices)
                        return fail("a face names a vertex the mesh does not have");
                    mesh.indices.push_back(corner);
                }
            mesh.indicesPerFace.push_back(static_cast<std::uint16_t>((count - 2) * 3));
        }
        semicolons();
        return children([&](const std::string& t) {
            if (t == "MeshNormals")
                return normals(mesh);
            if (t == "MeshTextureCoords")
                return textureCoords(mesh);
            if (t == "MeshVertexColors")
                return vertexColors(mesh);
            if (t == "MeshMaterialList")
                return materialList(mesh);
            if (t == "DeclData")
                return declData(mesh);
            if (t == "FVFData")
                return fvfData(mesh);
            if (t == "XSkinMeshHeader")
                return skinHeader();
            if (t == "SkinWeights")
                return skinWeights(mesh);
            return unknownObject();
        });
    }

    bool normals(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        const std::uint32_t count = readInt();
        if (!countFits(count))
            return false;
        for (std::uint32_t i = 0; i < count && !m_fault; ++i)
            readFloats(3);
        semicolons();
        const std::uint32_t faces = readInt();
        if (faces > mesh.indicesPerFace.size())
            return fail("more face normals than faces");
        for (std::uint32_t k = 0; k < faces && !m_fault; ++k) {
            const std::uint32_t corners = readInt();
            if ((corners - 2) * 3 != mesh.indicesPerFace[k])
                return gaveUp();
            for (std::uint32_t h = 0; h < corners && !m_fault; ++h)
                if (readInt() >= count)
                    return fail("a face names a normal the mesh does not have");
        }
        semicolons();
        return closingBrace() || gaveUp();
    }

    bool textureCoords(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        const std::uint32_t count = readInt();
        if (count > mesh.vertices)
            return fail("more texture coordinates than vertices");
        for (std::uint32_t i = 0; i < count && !m_fault; ++i)
            readFloats(2);
        semicolons();
        return closingBrace() || gaveUp();
    }

    bool vertexColors(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        const std::uint32_t count = readInt();
        if (!countFits(count))
            return false;
        for (std::uint32_t i = 0; i < count && !m_fault; ++i) {
            if (readInt() >= mesh.vertices)
                return gaveUp();
            readFloats(4);
            semicolon();
            semicolon();
        }
        semicolon();
        return closingBrace() || gaveUp();
    }

    bool materialList(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        // The engine makes room for the count given, dropping materials beyond it.
        const std::uint32_t reserved = readInt();
        if (reserved > kMaxXMaterials)
            return fail("more materials than the engine counts");
        mesh.materials = std::min<std::uint64_t>(mesh.materials, reserved);
        const std::uint32_t given = readInt();
        mesh.faceMaterials.assign(mesh.indices.size() / 3, 0);
        std::size_t triangle = 0;
        std::uint32_t index = 0;
        for (std::size_t face = 0; face < mesh.indicesPerFace.size() && !m_fault; ++face) {
            if (face < given)
                index = readInt();
            for (std::uint32_t k = 0; k < mesh.indicesPerFace[face] / 3u; ++k)
                mesh.faceMaterials[triangle++] = index;
        }
        if (!m_binary && peek() == ';')
            ++m_at;
        return children([&](const std::string& t) {
            if (t == "{") {
                // A reference to a material given before at the top of the file: each one of
                // that name counts; a name that none has adds nothing.
                const std::string reference = token();
                mesh.materials += static_cast<std::uint64_t>(
                    std::count(m_templateMaterials.begin(), m_templateMaterials.end(), reference));
                token();
                return true;
            }
            if (t == "Material") {
                ++mesh.materials;
                return material();
            }
            return t == ";" || unknownObject();
        });
    }

    bool material()
    {
        if (!head())
            return gaveUp();
        readFloats(4);
        semicolon();
        semicolon();
        readFloat();
        readFloats(3);
        semicolon();
        semicolon();
        readFloats(3);
        semicolon();
        semicolon();
        return children([&](const std::string& t) {
            std::string lower = t;
            for (char& c : lower)
                c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
            if (lower == "texturefilename" || lower == "normalmapfilename") {
                std::string texture;
                if (!head() || !stringToken(texture) || !closingBrace())
                    return gaveUp();
                m_textures.push_back(texture);
                return true;
            }
            return unknownObject();
        });
    }

    bool declData(Mesh& mesh)
    {
        // No braces of its own are read: the engine reads its numbers where it stands.
        const std::uint32_t elements = readInt();
        if (!countFits(elements))
            return false;
        std::uint16_t size = 0;
        struct Use
        {
            std::int16_t at = -1;
            std::int16_t type = -1;
        } normal, uv, uv2;
        static constexpr std::uint16_t kTypeSize[17] = {4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8};
        for (std::uint32_t j = 0; j < elements && !m_fault; ++j) {
            const std::uint32_t type = readInt();
            readInt();
            const std::uint32_t semantics = readInt();
            const std::uint32_t index = readInt();
            const Use use{static_cast<std::int16_t>(size), static_cast<std::int16_t>(type)};
            if (semantics == 3)
                normal = use;
            else if (semantics == 5 && index == 0)
                uv = use;
            else if (semantics == 5 && index == 1)
                uv2 = use;
            if (type <= 16)
                size = static_cast<std::uint16_t>(size + kTypeSize[type]);
        }
        const std::uint32_t words = readInt();
        if (!countFits(words))
            return false;
        for (std::uint32_t j = 0; j < words && !m_fault; ++j)
            readInt();
        semicolon();
        if (!closingBrace())
            return gaveUp();
        // Each vertex reads its normal (12 bytes) and texture coordinates (8 bytes) at their
        // place in its record.
        const auto fits = [&](const Use& use, std::int16_t type, std::uint64_t bytes) {
            if (use.at == -1 || use.type != type || mesh.vertices == 0)
                return true;
            return use.at >= 0
                   && std::uint64_t(mesh.vertices - 1) * size + std::uint64_t(use.at) + bytes
                          <= std::uint64_t(words) * 4;
        };
        if (!fits(normal, 2, 12) || !fits(uv, 1, 8) || !fits(uv2, 1, 8))
            return fail("vertex declaration data shorter than its vertices");
        return true;
    }

    bool fvfData(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        const std::uint32_t format = readInt();
        const std::uint32_t words = readInt();
        if (!countFits(words))
            return false;
        for (std::uint32_t j = 0; j < words && !m_fault; ++j)
            readInt();
        if ((format & 0x102) && mesh.vertices > 0) {
            const std::uint64_t stride = ((format >> 8) & 0xf) * 8u;
            if (std::uint64_t(mesh.vertices - 1) * stride + 8 > std::uint64_t(words) * 4)
                return fail("vertex format data shorter than its vertices");
        }
        semicolon();
        return closingBrace() || gaveUp();
    }

    bool skinHeader()
    {
        if (!head())
            return gaveUp();
        readInt();
        readInt();
        readInt();
        if (!m_binary)
            token();
        return closingBrace() || gaveUp();
    }

    bool skinWeights(Mesh& mesh)
    {
        if (!head())
            return gaveUp();
        std::string joint;
        if (!stringToken(joint))
            return gaveUp();
        const std::uint32_t count = readInt();
        if (!countFits(count))
            return false;
        for (std::uint32_t i = 0; i < count && !m_fault; ++i)
            mesh.weightVertices.push_back(readInt());
        for (std::uint32_t i = 0; i < count && !m_fault; ++i)
            readFloat();
        readFloats(16);
        semicolon();
        semicolon();
        return closingBrace() || gaveUp();
    }

    bool animationSet()
    {
        std::string name;
        if (!head(&name))
            return gaveUp();
        return children([&](const std::string& t) { return t == "Animation" ? animation() : unknownObject(); });
    }

    bool animation()
    {
        if (!head())
            return gaveUp();
        return children([&](const std::string& t) {
            if (t == "AnimationKey")
                return animationKey();
            if (t == "{") {
                token();
                return closingBrace() || gaveUp();
            }
            return unknownObject();
        });
    }

    bool animationKey()
    {
        if (!head())
            return gaveUp();
        const std::uint32_t type = readInt();
        if (type > 4)
            return gaveUp();
        const std::uint32_t keys = readInt();
        if (!countFits(keys))
            return false;
        if (keys == 0)
            semicolon();
        static constexpr std::uint32_t kValues[5] = {4, 3, 3, 16, 16};
        for (std::uint32_t i = 0; i < keys && !m_fault; ++i) {
            readInt();
            if (readInt() != kValues[type])
                return gaveUp();
            readFloats(static_cast<int>(kValues[type]));
            if (type < 3) {
                semicolons();
            } else {
                semicolon(); // the matrix's own, then the key's
                semicolon();
            }
        }
        if (!semicolon())
            stepBack();
        return closingBrace() || gaveUp();
    }

    // What the engine does with the meshes once read: every triangle's corners index its
    // vertices, its material index the mesh's materials (one when none is given), and a skin
    // weight's vertex is looked up among those the triangles use.
    void checkMeshes()
    {
        for (const Mesh& mesh : m_meshes) {
            const std::uint64_t materials = std::max<std::uint64_t>(mesh.materials, 1);
            if (materials > kMaxXMaterials)
                return void(fail("more materials than the engine counts"));
            for (std::uint32_t index : mesh.faceMaterials)
                if (index >= materials)
                    return void(fail("a face names a material the mesh does not have"));
            if (mesh.weightVertices.empty())
                continue;
            std::vector<bool> used(mesh.vertices, false);
            for (std::uint32_t index : mesh.indices)
                used[index] = true;
            for (std::uint32_t vertex : mesh.weightVertices)
                if (vertex >= mesh.vertices || !used[vertex])
                    return void(fail("a skin weight names a vertex no face uses"));
        }
    }

    std::string_view m_bytes;
    bool m_binary;
    std::uint32_t m_floatSize;
    std::vector<std::string>& m_textures;
    std::size_t m_at = 0;
    std::uint32_t m_numbersLeft = 0;
    const char* m_fault = nullptr;
    std::vector<std::string> m_templateMaterials;
    std::deque<Mesh> m_meshes;
};

const char* xFault(std::string_view bytes, std::vector<std::string>& textures)
{
    if (bytes.size() < 16 || bytes.substr(0, 6) != "xof 03" || !std::isdigit(static_cast<unsigned char>(bytes[6]))
        || !std::isdigit(static_cast<unsigned char>(bytes[7])))
        return "no \"xof 03\" header";
    const std::string_view format = bytes.substr(8, 4);
    const std::string_view floats = bytes.substr(12, 4);
    if (floats != "0032" && floats != "0064")
        return "a float size other than 32 or 64 bits";
    const bool binary = format == "bin ";
    if (!binary && format != "txt ")
        return "neither the text nor the binary form";
    if (const char* fault = binary ? xBinaryFault(bytes.substr(16), floats == "0064") : xTextFault(bytes.substr(16)))
        return fault;
    return XReader(bytes, binary, floats == "0064", textures).fault();
}

// ---- ".obj": read line by line as the engine's reader does. It splits lines at '\n' or '\r',
// skips the white space before each line but the first, and picks the kind of a line by its
// first character alone ("f..." is a face, "v " a vertex, "vt" and "vn" texture coordinates and
// normals, "m..." a material library); a face's corners are the words after its first one.
// Faces must name at least three corners already given (negative indices count back from the
// last one given). The reader's buffer ends where the file does: a word it reads on a last line
// without a line break, or a lone "v" there, is read past its end.

bool objIndexFits(std::string_view number, std::uint64_t given)
{
    if (number.empty())
        return false;
    const bool negative = number[0] == '-';
    if (negative || number[0] == '+')
        number.remove_prefix(1);
    if (number.empty() || number.size() > 12)
        return false;
    std::uint64_t value = 0;
    for (char c : number) {
        if (!std::isdigit(static_cast<unsigned char>(c)))
            return false;
        value = value * 10 + static_cast<unsigned>(c - '0');
    }
    return value >= 1 && value <= given;
}

// The words of a line after its first, split at the engine's white space.
std::vector<std::string_view> wordsAfterFirst(std::string_view line)
{
    std::vector<std::string_view> words;
    std::size_t at = 0;
    while (at < line.size() && !isEngineSpace(line[at]))
        ++at;
    while (at < line.size()) {
        while (at < line.size() && isEngineSpace(line[at]))
            ++at;
        const std::size_t from = at;
        while (at < line.size() && !isEngineSpace(line[at]))
            ++at;
        if (at > from)
            words.push_back(line.substr(from, at - from));
    }
    return words;
}

const char* objFaceFault(std::string_view line, const std::uint64_t* given)
{
    const std::vector<std::string_view> corners = wordsAfterFirst(line);
    if (corners.size() < 3)
        return "a face of fewer than three corners";
    for (std::string_view corner : corners) {
        // "v", "v/vt", "v//vn" or "v/vt/vn".
        for (int part = 0; part < 3 && !corner.empty(); ++part) {
            const std::size_t slash = std::min(corner.find('/'), corner.size());
            const std::string_view number = corner.substr(0, slash);
            if ((part == 0 || !number.empty()) && !objIndexFits(number, given[part]))
                return "a face names a vertex, texture coordinate or normal not given before it";
            corner.remove_prefix(std::min(slash + 1, corner.size()));
            if (part == 2 && !corner.empty())
                return "a face corner of more than three indices";
        }
    }
    return nullptr;
}

// Calls line(text, terminated) for each line as the engine's readers of ".obj" and ".mtl" find
// them; stops at the first fault line answers.
template <typename LineFn>
const char* forEachEngineLine(std::string_view bytes, LineFn line)
{
    std::size_t start = 0;
    while (start < bytes.size()) {
        std::size_t end = start;
        while (end < bytes.size() && bytes[end] != '\n' && bytes[end] != '\r')
            ++end;
        if (end - start > kMaxObjLineBytes)
            return "a line longer than 4096 bytes";
        if (const char* fault = line(bytes.substr(start, end - start), end < bytes.size()))
            return fault;
        start = end;
        while (start < bytes.size() && isEngineSpace(bytes[start]))
            ++start;
    }
    return nullptr;
}

// The word the engine's readers take as a line's argument: the next one on the line.
std::string_view secondWord(std::string_view line)
{
    const std::vector<std::string_view> words = wordsAfterFirst(line);
    return words.empty() ? std::string_view() : words.front();
}

const char* objFault(std::string_view bytes, std::vector<std::string>* libraries)
{
    if (hasNul(bytes))
        return "a NUL byte in a text file";
    std::uint64_t given[3] = {0, 0, 0}; // v, vt, vn
    return forEachEngineLine(bytes, [&](std::string_view line, bool terminated) -> const char* {
        const char kind = line[0];
        const char second = line.size() > 1 ? line[1] : '\0';
        if (kind == 'v' && line.size() == 1 && !terminated)
            return "a lone \"v\" at the end of the file";
        const bool vertexData = kind == 'v' && (second == ' ' || second == 't' || second == 'n');
        if (!terminated && (vertexData || kind == 'm' || kind == 'g' || kind == 's' || kind == 'u'))
            return "the last line has no line break";
        if (vertexData)
            ++given[second == ' ' ? 0 : second == 't' ? 1 : 2];
        else if (kind == 'f')
            return objFaceFault(line, given);
        else if (kind == 'm') {
            const std::string_view library = secondWord(line);
            if (library.empty())
                return "a material library without a name";
            if (library.size() >= kMaxEngineWord)
                return "a material library name longer than 511 bytes";
            if (libraries)
                libraries->emplace_back(library);
        }
        return nullptr;
    });
}

// ---- ".mtl", a material library an ".obj" names: read as the engine's reader does, each
// line's first character again picking its kind. Lines that take words must end in a line
// break; the words that may name a texture map are collected for the check of where they lead.

const char* mtlFault(std::string_view bytes, std::vector<std::string>& textures)
{
    if (hasNul(bytes))
        return "a NUL byte in a text file";
    return forEachEngineLine(bytes, [&](std::string_view line, bool terminated) -> const char* {
        const char kind = line[0];
        if (!terminated && std::strchr("niNKbmdT", kind))
            return "the last line has no line break";
        if (kind == 'b' || kind == 'm') {
            // Options ("-name value...") come before the name, with a varying number of values:
            // every word but an option's name may be the texture's.
            for (std::string_view word : wordsAfterFirst(line)) {
                if (word.size() >= kMaxEngineWord)
                    return "a texture name longer than 511 bytes";
                if (word[0] != '-')
                    textures.emplace_back(word);
            }
        }
        return nullptr;
    });
}

// ---- ".b3d": "BB3D", its length and version, then chunks that each fit inside their parent,
// and triangles whose corners lie among their mesh's vertices.

struct B3dReader
{
    std::string_view bytes;
    std::uint32_t vertices = 0; // of the mesh whose chunks are read

    std::uint32_t u32(std::size_t at) const
    {
        std::uint32_t value = 0;
        std::memcpy(&value, bytes.data() + at, 4);
        return value; // the format is little-endian, as the machines the game runs on
    }

    const char* chunks(std::size_t from, std::size_t to, int depth)
    {
        if (depth > kMaxNesting)
            return "nested too deeply";
        while (from < to) {
            if (to - from < 8)
                return "a chunk header cut off";
            const std::string_view tag = bytes.substr(from, 4);
            const std::uint32_t length = u32(from + 4);
            from += 8;
            if (length > to - from)
                return "a chunk longer than its parent";
            const char* fault = chunk(tag, from, from + length, depth);
            if (fault)
                return fault;
            from += length;
        }
        return nullptr;
    }

    const char* chunk(std::string_view tag, std::size_t from, std::size_t to, int depth)
    {
        const std::size_t size = to - from;
        if (tag == "TEXS" || tag == "BRUS" || tag == "KEYS" || tag == "ANIM" || tag == "BONE")
            return nullptr; // fixed records the reader counts from the chunk's length
        if (tag == "NODE") {
            // A name, then position, scale and rotation (10 floats), then child chunks.
            const std::size_t name = bytes.substr(from, size).find('\0');
            if (name == std::string_view::npos || size - name - 1 < 40)
                return "a node cut off";
            return chunks(from + name + 1 + 40, to, depth + 1);
        }
        if (tag == "MESH") {
            if (size < 4)
                return "a mesh cut off";
            vertices = 0;
            return chunks(from + 4, to, depth + 1);
        }
        if (tag == "VRTS") {
            if (size < 12)
                return "a vertex chunk cut off";
            const std::uint32_t flags = u32(from);
            const std::uint32_t sets = u32(from + 4);
            const std::uint32_t setSize = u32(from + 8);
            if (sets > 8 || setSize > 4)
                return "more texture coordinates than a vertex holds";
            const std::size_t vertexSize = 12 + ((flags & 1) ? 12 : 0) + ((flags & 2) ? 16 : 0) + sets * setSize * 4;
            vertices = static_cast<std::uint32_t>((size - 12) / vertexSize);
            if ((size - 12) % vertexSize != 0)
                return "a vertex cut off";
            return nullptr;
        }
        if (tag == "TRIS") {
            if (size < 4 || (size - 4) % 12 != 0)
                return "a triangle cut off";
            for (std::size_t at = from + 4; at < to; at += 4)
                if (u32(at) >= vertices)
                    return "a triangle corner past its mesh's vertices";
            return nullptr;
        }
        return "an unknown chunk";
    }
};

const char* b3dFault(std::string_view bytes)
{
    if (bytes.size() < 12 || bytes.substr(0, 4) != "BB3D")
        return "no \"BB3D\" header";
    B3dReader reader{bytes};
    const std::uint32_t length = reader.u32(4);
    if (length < 4 || length > bytes.size() - 8)
        return "a length past the end of the file";
    return reader.chunks(12, 8 + length, 0);
}

// What a source mesh names that its engine loader opens: material libraries beside an ".obj"
// and texture maps.
struct MeshReferences
{
    std::vector<std::string> libraries;
    std::vector<std::string> textures;
};

const char* sourceMeshFault(std::string_view bytes, const std::string& extension, MeshReferences& references)
{
    if (bytes.size() > kMaxSourceMeshBytes)
        return "larger than 64 MiB";
    if (extension == ".dae")
        return daeFault(bytes);
    if (extension == ".x")
        return xFault(bytes, references.textures);
    if (extension == ".obj")
        return objFault(bytes, &references.libraries);
    return b3dFault(bytes);
}

bool isFolder(const irr::io::path& path)
{
    std::error_code error;
    return !path.empty() && std::filesystem::is_directory(path.c_str(), error);
}

// The file the engine's ".obj" reader opens for a material library it names: the name as
// given, beside the mesh, its base name, or its base name beside the mesh.
irr::io::path libraryPath(irr::io::IFileSystem* files, const irr::io::path& name, const irr::io::path& folder)
{
    if (files->existFile(name))
        return name;
    if (files->existFile(folder + name))
        return folder + name;
    const irr::io::path base = files->getFileBasename(name);
    return files->existFile(base) ? base : folder + base;
}

// A texture the mesh names is loaded by the engine from the first of its places that exists;
// a folder there would be read as an image file of unbounded size.
bool textureLeadsToFolder(irr::io::IFileSystem* files, irr::io::path name, const irr::io::path& folder, bool xStyle)
{
    name.replace('\\', '/');
    if (files->existFile(name))
        return isFolder(name);
    if (!xStyle)
        return isFolder(folder + name);
    const irr::io::path besideMesh = folder + files->getFileBasename(name);
    if (files->existFile(besideMesh))
        return isFolder(besideMesh);
    return isFolder(files->getFileBasename(name));
}

} // namespace

bool checkSourceMeshBytes(std::string_view bytes, const std::string& name)
{
    const std::string extension = lowerExtension(name);
    if (!isChecked(extension))
        return true;
    MeshReferences references;
    const char* fault = sourceMeshFault(bytes, extension, references);
    return fault ? refuse(name, fault) : true;
}

bool checkSourceMesh(irr::io::IFileSystem* files, const std::string& path)
{
    const std::string extension = lowerExtension(path);
    if (!isChecked(extension))
        return true;
    irr::io::IReadFile* file = files ? files->createAndOpenFile(path.c_str()) : nullptr;
    if (!file)
        return refuse(path, "it cannot be read");
    std::string bytes;
    const bool read = readWholeFile(file, bytes, kMaxSourceMeshBytes, "source mesh");
    file->drop();
    if (!read)
        return false;
    MeshReferences references;
    if (const char* fault = sourceMeshFault(bytes, extension, references))
        return refuse(path, fault);

    const irr::io::path folder = files->getFileDir(path.c_str()) + "/";
    for (const std::string& library : references.libraries) {
        const irr::io::path libraryFile = libraryPath(files, library.c_str(), folder);
        if (isFolder(libraryFile))
            return refuse(path, "its material library is a folder");
        irr::io::IReadFile* mtl = files->createAndOpenFile(libraryFile);
        if (!mtl)
            continue; // the engine logs the missing library and goes on without it
        std::string mtlBytes;
        const bool mtlRead = readWholeFile(mtl, mtlBytes, kMaxSourceMeshBytes, "material library");
        mtl->drop();
        if (!mtlRead)
            return refuse(path, "its material library cannot be read");
        std::vector<std::string> textures;
        if (const char* fault = mtlFault(mtlBytes, textures)) {
            logFormat("ERROR: Material library %s: %s", libraryFile.c_str(), fault);
            return refuse(path, "its material library is damaged");
        }
        references.textures.insert(references.textures.end(), textures.begin(), textures.end());
    }
    for (const std::string& texture : references.textures)
        if (textureLeadsToFolder(files, texture.c_str(), folder, extension == ".x"))
            return refuse(path, "a texture it names is a folder");
    return true;
}
