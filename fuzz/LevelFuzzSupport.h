#pragma once

// What the level fuzz targets share: a null-driver device set up as the Game sets one up for a
// level (the game's scene-object and animator factories, no scene services, the game's current
// device), and a way back to an empty scene between inputs.

#include "core/Timer.h"

#include <cstdint>

namespace irr {
class IrrlichtDevice;
namespace scene {
class ISceneManager;
}
} // namespace irr

namespace fuzz {

// Made once, on first use; lives as long as the process.
irr::IrrlichtDevice* levelDevice();
// Empties the scene and gives its root back the state it had before the input, so that no
// input leans on what an earlier one left.
void resetScene(irr::scene::ISceneManager* smgr);

// Frames of a fixed length, whatever the wall clock does: a target moves `now` on itself.
class StepClock final : public TimerClock
{
public:
    std::int64_t counter() const override { return now; }
    std::int64_t frequency() const override { return 1000; }
    std::int64_t now = 1;
};

} // namespace fuzz
