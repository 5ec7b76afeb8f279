// Character profiles as the game reads them: any bytes as a profile file, then the read profile
// checked (the clip names end in their terminator, no footstep joint group lacks its frame,
// blend times, speeds, volumes and frequentness are finite and the latter two above 0), and the
// same bytes as the profile listing the worker pool preloads at start into a profile cache.
#include "FuzzSupport.h"
#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "core/jobs/WorkerPool.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

namespace {

void check(const CharacterProfile& profile)
{
    const irr::c8* const* names = profile.getAnimationNames();
    std::size_t count = 0;
    while (names[count])
        ++count;
    // "" first, then one name per Animation element read (duplicates included).
    if (count < 1 || count < profile.getAnimations().size() + 1)
        std::abort();
    for (const auto& [name, animation] : profile.getAnimations()) {
        if (!animation || animation->name != name)
            std::abort();
        if (animation->footstepJoints.size() > animation->footstepFrames.size())
            std::abort();
        if (!std::isfinite(animation->blendTime) || !std::isfinite(animation->overrideFPS))
            std::abort();
        if (profile.findAnimation(name.c_str()) != animation.get())
            std::abort();
    }
    for (const auto& [name, variants] : profile.getSounds())
        for (const auto& [definition, sound] : variants) {
            if (!sound || !std::isfinite(sound->volume) || !(sound->volume > 0.0f))
                std::abort();
            if (!std::isfinite(sound->frequentness) || !(sound->frequentness > 0.0f))
                std::abort();
            if (profile.findSound(name.c_str(), definition.c_str()) != sound.get())
                std::abort();
        }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::nullDevice();
    CharacterProfile profile;
    profile.loadFromBytes(std::string_view(reinterpret_cast<const char*>(data), size), "Content/Fuzz/Profile.xml");
    check(profile);

    // The listing names profiles by path; the content rule keeps the reads inside Content/.
    static WorkerPool pool;
    static CharacterProfileCache cache;
    pool.characterProfiles.getCharacterProfile = [](const char* path) { cache.get(path); };
    pool.characterProfiles.clearProfiles = [] { cache.clear(); };
    pool.preloadCharacterProfiles(fuzz::writeScratchFile("CharacterProfileList.xml", data, size));
    if (!cache.getDefault() || cache.getDefault()->isLoaded())
        std::abort();
    pool.onLevelUnload();
    if (cache.size() != 0)
        std::abort();
    return 0;
}
