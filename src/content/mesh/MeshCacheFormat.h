#pragma once

#include <cstddef>
#include <string>

class ByteWriter;
struct MeshCacheData;

// The binary mesh cache files (".objcache", ".xcache", ".daecache"): little-endian records that
// load with block reads instead of parsing the source mesh.
//
// Static meshes: "SEMS", two zero words, the buffer count, then one record per buffer (vertex
// type 0 or 2, mapping hints, box, material block, vertices, 16-bit indices). Skinned meshes:
// "SKMS", a zero word, the animation speed, the buffers (any of the three vertex types, each
// with its skin transform) and the joints with their keys and weights.
namespace meshcache {

constexpr unsigned kStaticMagic = 0x534D4553;  // "SEMS"
constexpr unsigned kSkinnedMagic = 0x534D4B53; // "SKMS"
// The longest texture name a cache may hold.
constexpr std::size_t kMaxTextureName = 255;

// Whether a cache of this name holds a skinned mesh: the files ending in ".xcache".
bool isSkinnedCacheName(const std::string& name);

// Reads a whole cache. Every count is checked against the bytes that remain, every index
// against what it points into, and every texture name against the content-path rule. False,
// with one line naming the file, when anything is wrong; out is then unspecified.
bool decode(const void* data, std::size_t size, const char* fileName, bool skinned, MeshCacheData& out);
// Writes a cache of data. False, with a line naming the file, when the data cannot be
// represented (a static mesh's buffer with two texture coordinates is left out with a warning
// and not counted, so the file stays readable).
bool encode(const MeshCacheData& data, const char* fileName, ByteWriter& out);

} // namespace meshcache
