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
#include <vector>

namespace {

// Far above any mesh the game ships; a larger source is refused unread.
constexpr std::size_t kMaxSourceMeshBytes = std::size_t(64) << 20;
// Far above any line of a real ".obj".
constexpr std::size_t kMaxObjLineBytes = 4096;
// The engine's readers recurse once per nesting level.
constexpr int kMaxNesting = 64;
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

const char* xFault(std::string_view bytes)
{
    if (bytes.size() < 16 || bytes.substr(0, 6) != "xof 03" || !std::isdigit(static_cast<unsigned char>(bytes[6]))
        || !std::isdigit(static_cast<unsigned char>(bytes[7])))
        return "no \"xof 03\" header";
    const std::string_view format = bytes.substr(8, 4);
    const std::string_view floats = bytes.substr(12, 4);
    if (floats != "0032" && floats != "0064")
        return "a float size other than 32 or 64 bits";
    if (format == "txt ")
        return xTextFault(bytes.substr(16));
    if (format == "bin ")
        return xBinaryFault(bytes.substr(16), floats == "0064");
    return "neither the text nor the binary form";
}

// ---- ".obj": text of bounded lines whose faces name vertices, texture coordinates and
// normals already given (negative indices count back from the last one given).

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

const char* objFault(std::string_view bytes)
{
    if (hasNul(bytes))
        return "a NUL byte in a text file";
    std::uint64_t given[3] = {0, 0, 0}; // v, vt, vn
    for (std::size_t start = 0; start < bytes.size();) {
        std::size_t end = bytes.find('\n', start);
        if (end == std::string_view::npos)
            end = bytes.size();
        if (end - start > kMaxObjLineBytes)
            return "a line longer than 4096 bytes";
        std::string_view line = bytes.substr(start, end - start);
        start = end + 1;
        const std::size_t first = line.find_first_not_of(" \t\r");
        if (first == std::string_view::npos)
            continue;
        line.remove_prefix(first);
        const std::size_t word = std::min(line.find_first_of(" \t\r"), line.size());
        const std::string_view keyword = line.substr(0, word);
        if (keyword == "v")
            ++given[0];
        else if (keyword == "vt")
            ++given[1];
        else if (keyword == "vn")
            ++given[2];
        if (keyword != "f")
            continue;
        std::string_view rest = line.substr(word);
        while (true) {
            const std::size_t from = rest.find_first_not_of(" \t\r");
            if (from == std::string_view::npos)
                break;
            rest.remove_prefix(from);
            const std::size_t to = std::min(rest.find_first_of(" \t\r"), rest.size());
            std::string_view corner = rest.substr(0, to);
            rest.remove_prefix(to);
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
    }
    return nullptr;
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

} // namespace

bool checkSourceMeshBytes(std::string_view bytes, const std::string& name)
{
    const std::string extension = lowerExtension(name);
    const char* fault = nullptr;
    if (!isChecked(extension))
        return true;
    if (bytes.size() > kMaxSourceMeshBytes)
        fault = "larger than 64 MiB";
    else if (extension == ".dae")
        fault = daeFault(bytes);
    else if (extension == ".x")
        fault = xFault(bytes);
    else if (extension == ".obj")
        fault = objFault(bytes);
    else
        fault = b3dFault(bytes);
    return fault ? refuse(name, fault) : true;
}

bool checkSourceMesh(irr::io::IFileSystem* files, const std::string& path)
{
    if (!isChecked(lowerExtension(path)))
        return true;
    irr::io::IReadFile* file = files ? files->createAndOpenFile(path.c_str()) : nullptr;
    if (!file)
        return refuse(path, "it cannot be read");
    std::string bytes;
    const bool read = readWholeFile(file, bytes, kMaxSourceMeshBytes, "source mesh");
    file->drop();
    return read && checkSourceMeshBytes(bytes, path);
}
