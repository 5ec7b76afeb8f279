/*
 * Null-tolerant look-ups over the game's shared managers: a missing manager yields null, silence
 * or false, so callers need no check of their own. Nothing is cached here; the manager is asked
 * for again on each call.
 */
#include "gameplay/PlayerAccess.h"

#include "core/util/MathUtils.h"
#include "input/InputManager.h"
#include "levels/LevelInfo.h"
#include "levels/LevelManager.h"
#include "sound/SoundManager.h"

#include <algorithm>
#include <cmath>

using namespace irr;

SaveManager* playerSaves()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getSaveManager() : nullptr;
}

DefinitionCache* playerDefinitions()
{
    LevelManager* levels = levelInfoManager();
    return levels ? levels->getDefinitionCache() : nullptr;
}

void playPlayerUiSound(s32 id)
{
    if (SoundManager* sound = SoundManager::getInstance())
        sound->playSound(id);
}

namespace {

u32 channelByte(f32 channel, bool rounded)
{
    // A channel of 0.5 scales to 127.5: rounded it becomes 128, cut off 127. The clamp keeps an
    // out-of-range channel from spilling into its neighbour's byte.
    const f32 scaled = channel * 255.0f + (rounded ? 0.5f : 0.0f);
    return static_cast<u32>(std::clamp(saturateToS32(std::floor(scaled)), 0, 255));
}

} // namespace

u32 packDefinitionColor(const video::SColorf& color, bool rounded)
{
    return channelByte(color.a, rounded) << 24 | channelByte(color.r, rounded) << 16
           | channelByte(color.g, rounded) << 8 | channelByte(color.b, rounded);
}

bool isLevelChanging()
{
    InputManager* input = InputManager::getInstance();
    const InputContextQueries* queries = input ? &input->getContextQueries() : nullptr;
    // The callback is optional; once set, its answer is final, even false.
    if (queries && queries->isChangingLevel)
        return queries->isChangingLevel();
    LevelManager* levels = levelInfoManager();
    return levels && levels->isChangingLevel();
}
