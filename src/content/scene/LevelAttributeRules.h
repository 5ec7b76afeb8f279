#pragma once

#include <string>

namespace irr::scene {
class ISceneNode;
}
class AttributeSet;

// What the attributes of a level file may ask of the game and the engine, applied to every
// attribute block before anything reads it.

// Clears the texture names, content paths and the file names that engine node types open
// ("Mesh", "Heightmap") of the set that break the content-path rule; each refusal is logged
// naming the file and the attribute.
void applyContentPathRule(AttributeSet& set, const char* fileName);
// Bounds the values that the engine's own node types size their geometry or a loop by,
// before the node reads them: the engine trusts them, and a damaged file could ask for any
// amount (a 50 GB sky dome, a terrain smoothed for ever).
void boundEngineNodeAttributes(AttributeSet& set, irr::scene::ISceneNode* node);
// Adds the attributes an engine node type would reset to zero when a file leaves them out,
// with the node's present values: a billboard without "Shade_Top"/"Shade_Down" would
// otherwise get transparent black corners and draw black (solid) or not at all (additive).
void keepEngineNodeDefaults(AttributeSet& set, irr::scene::ISceneNode* node);

// Float values in a level lie within +-kMaxLevelNumber: past 2^23 a float has no fraction left
// and nothing in a level is that far, and the engine's and the attribute set's conversions of
// floats to integers and colours overflow (undefined behaviour) well before 2^31.
constexpr float kMaxLevelNumber = 8388608.0f;
// A float of a level file as the game keeps it: NaN becomes 0, the rest is bounded.
inline float boundLevelNumber(float value)
{
    if (!(value == value))
        return 0.0f;
    return value > kMaxLevelNumber ? kMaxLevelNumber : value < -kMaxLevelNumber ? -kMaxLevelNumber : value;
}
// Bounds every component of the set's float kinds so (the binary reader bounds them as it
// decodes; parsed text can hold anything).
void boundNumbers(AttributeSet& set);

// A name or type text from a file as a log line may show it: printable ASCII, at most
// maxLength characters, everything else as "?", so that a damaged file never writes its raw
// bytes to the terminal.
std::string printableExcerpt(const char* text, std::size_t maxLength = 48);
