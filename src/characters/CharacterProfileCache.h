#pragma once

// The character profiles of the running game, loaded once per path and shared. Characters hold
// the profile they took through a shared pointer: emptying the cache (level unload, shutdown)
// frees no profile a character still holds. Main thread only.

#include "characters/CharacterProfile.h"

#include <irrTypes.h>

#include <map>
#include <memory>
#include <string>

class CharacterProfileCache
{
public:
    // The profile cached under the path, loaded on first use. A path that cannot be loaded (or
    // that the content-path rule refuses) gives the default, empty profile; nothing is cached
    // then, so a later request tries the file again, and the failure is logged once per path.
    // Never null.
    std::shared_ptr<CharacterProfile> get(const irr::c8* path);
    // The empty profile handed out for paths that do not load; made on first use.
    const std::shared_ptr<CharacterProfile>& getDefault();
    // Whether a profile is cached under the path.
    bool contains(const irr::c8* path) const;
    std::size_t size() const { return m_profiles.size(); }
    // Drops every cached profile (when a level unloads).
    void clear();
    // clear, and drops the default profile and the record of logged failures (at shutdown).
    void shutdown();

private:
    std::map<irr::core::stringc, std::shared_ptr<CharacterProfile>, ProfileTextLess> m_profiles;
    std::shared_ptr<CharacterProfile> m_default;
    // Paths that failed and were logged; true for a path the content rule refuses.
    std::map<irr::core::stringc, bool, ProfileTextLess> m_failures;
};

// The game's profile cache.
CharacterProfileCache& characterProfileCache();
// characterProfileCache().get(path): never null.
std::shared_ptr<CharacterProfile> getCharacterProfile(const irr::c8* path);
