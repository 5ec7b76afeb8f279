#pragma once

#include <cstddef>
#include <cstdint>

namespace irr {
namespace io {
class IAttributes;
class IReadFile;
} // namespace io
namespace scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace scene
} // namespace irr
class AttributeSet;
class ByteReader;
class ByteWriter;
class LevelNodeStep;

// The byte layout of binary levels and checkpoint scenes: one node record (type code,
// attribute block, material blocks, animator blocks, child records), little-endian, texts of
// the non-fixed kinds as UTF-16LE with their terminating zero unit. The file has no header,
// so the reader checks every length and count against the bytes that remain and its caps.
namespace binlevel {

// Level, sub-level and class files larger than this are refused rather than read into memory.
constexpr std::size_t kMaxLevelFileBytes = 256u << 20;

// Caps of the reader: a name fits 256 bytes with its zero byte, an enumeration literal 2048,
// a texture name 4096 bytes of UTF-16LE.
constexpr std::uint32_t kMaxNameBytes = 256;
constexpr std::uint32_t kMaxEnumBytes = 2048;
constexpr std::uint32_t kMaxTextureBytes = 4096;
constexpr std::uint32_t kMaxTextBytes = 16u << 20;
// The largest kind number a record may carry: the engine's kinds and the three text kinds.
constexpr std::uint32_t kMaxKind = 27;

// Writes one attribute block. Texture names below an absolute "Content" folder are written
// from that folder on, so that a level moves with the game.
void writeAttributeBlock(ByteWriter& out, irr::io::IAttributes& attributes);

// Reads one attribute block into out, or only checks it when out is null. A set that holds
// the same attributes (names and kinds in order) takes the new values in place; any other
// set is emptied first. Nothing is changed when the block is damaged. Kinds 25 to 27 and
// every kind without a fixed size come back as strings holding their text form. False (with
// the reader's error set) for a damaged block.
bool readAttributeBlock(ByteReader& in, AttributeSet* out);

// Reads a whole binary level through the node step: first the bytes are checked from end to
// end, so that nothing reaches the step from a damaged file, then every record is decoded
// once and handed over. False, with one log line naming the file and the fault, for a
// damaged file.
bool readLevel(const void* data, std::size_t size, LevelNodeStep& step);
// Reads a whole binary level file into the scene under rootNode: as the level loader does, or,
// without levelLoader, as the engine's scene loader reads a checkpoint. False (logged) when the
// file cannot be read or is damaged.
bool readLevelFile(irr::io::IReadFile* file, irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* rootNode,
                   irr::scene::ISceneUserDataSerializer* serializer, bool levelLoader);

// Appends the node's record and its non-debug children's records.
void writeNodeRecord(ByteWriter& out, irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* node,
                     irr::scene::ISceneUserDataSerializer* serializer);

} // namespace binlevel
