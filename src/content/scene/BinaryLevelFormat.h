#pragma once

#include <irrTypes.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace irr {
namespace io { class IAttributes; }
namespace scene { class ISceneManager; class ISceneNode; class ISceneUserDataSerializer; }
}
class AttributeSet;
class ByteReader;
class ByteWriter;

// The byte layout of binary levels and checkpoint scenes: one node record (type code,
// attribute block, material blocks, animator blocks, child records), little-endian, texts of
// the non-fixed kinds as UTF-16LE with their terminating zero unit. The file has no header,
// so the reader checks every length and count against the bytes that remain and its caps.
namespace binlevel {

// Caps of the reader: a name fits 256 bytes with its zero byte, an enumeration literal 2048,
// a texture name 4096 bytes of UTF-16LE.
constexpr std::uint32_t kMaxNameBytes = 256;
constexpr std::uint32_t kMaxEnumBytes = 2048;
constexpr std::uint32_t kMaxTextureBytes = 4096;
constexpr std::uint32_t kMaxTextBytes = 16u << 20;
constexpr int kMaxDepth = 256;
// The largest kind number a record may carry: the engine's kinds and the three text kinds.
constexpr std::uint32_t kMaxKind = 27;

// Writes one attribute block. Texture names below an absolute "Content" folder are written
// from that folder on, so that a level moves with the game.
void writeAttributeBlock(ByteWriter& out, irr::io::IAttributes& attributes);

// Reads one attribute block into out, or only checks it when out is null. A set that holds
// the same attributes (names and kinds in order) takes the new values in place; any other
// set is emptied first. Nothing is changed when the block is damaged. Kinds 25 to 27 and every kind without a fixed size come back as strings holding
// their text form. False (with the reader's error set) for a damaged block.
bool readAttributeBlock(ByteReader& in, AttributeSet* out);

// How a caller reads node records.
struct ReadOptions
{
    // The level loader's form: load indexes counted from 0 for the created records, the
    // sub-level call after a type-2003 node's children, attributes applied only when the
    // block has any.
    bool levelLoaderForm = false;
    // Texture names and other content paths are checked against this file's name.
    const char* fileName = "";
};

// Reads a whole binary level into the scene: first the bytes are checked from end to end
// (nothing is created from a damaged file), then the nodes are made. rootNode null loads
// into the scene root; a given root keeps its own attributes. False, with a log line naming
// the file, for a damaged file.
bool readBinaryScene(const void* data, size_t size, irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* rootNode,
                     irr::scene::ISceneUserDataSerializer* serializer, const ReadOptions& options);

// Appends the node's record and its non-debug children's records.
void writeNodeRecord(ByteWriter& out, irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* node,
                     irr::scene::ISceneUserDataSerializer* serializer);

// Called with every type-2003 object after its children were read by the level loader.
using SubLevelLoadedFn = void (*)(irr::scene::ISceneNode* subLevel);
void setSubLevelLoadedHandler(SubLevelLoadedFn handler);
void notifySubLevelLoaded(irr::scene::ISceneNode* node);

// Clears texture names, content-path texts and mesh file names of the set that break the
// content-path rule.
void applyContentPathRule(AttributeSet& set, const char* fileName);
// Bounds the values that the engine's own node types size their geometry by, before the
// node reads them: the engine trusts them, and a damaged file could ask for any amount.
void boundEngineNodeAttributes(AttributeSet& set, irr::scene::ISceneNode* node);

} // namespace binlevel
