#include "characters/CharacterProfileCache.h"

#include "core/log/Log.h"
#include "core/util/FileUtils.h"

using namespace irr;

std::shared_ptr<CharacterProfile> CharacterProfileCache::get(const c8* path)
{
    const c8* key = path ? path : "";
    if (const auto found = m_profiles.find(key); found != m_profiles.end())
        return found->second;
    // Each request tries the file again (it may have been made meanwhile); one line per path
    // is enough. A path the content rule refuses is refused for good.
    const auto failed = m_failures.find(key);
    if (failed != m_failures.end() && failed->second)
        return getDefault();
    if (failed == m_failures.end() && !isAllowedContentPath(key, "character profile", "path")) {
        m_failures.emplace(core::stringc(key), true);
        return getDefault();
    }
    auto profile = std::make_shared<CharacterProfile>();
    if (profile->load(key) != 0) {
        profile->clear();
        if (m_failures.emplace(core::stringc(key), false).second)
            logFormat("Warning: Character profile \"%s\" could not be read; the empty profile is used.", key);
        return getDefault();
    }
    m_profiles.emplace(core::stringc(key), profile);
    return profile;
}

const std::shared_ptr<CharacterProfile>& CharacterProfileCache::getDefault()
{
    if (!m_default)
        m_default = std::make_shared<CharacterProfile>();
    return m_default;
}

bool CharacterProfileCache::contains(const c8* path) const { return m_profiles.count(path ? path : "") > 0; }

void CharacterProfileCache::clear()
{
    // A profile a character still holds stays whole until the character lets go of it.
    for (auto& [path, profile] : m_profiles)
        if (profile.use_count() == 1)
            profile->clear();
    m_profiles.clear();
}

void CharacterProfileCache::shutdown()
{
    clear();
    m_default.reset();
    m_failures.clear();
    CharacterProfile::releaseMergedMeshes();
}

CharacterProfileCache& characterProfileCache()
{
    static CharacterProfileCache cache;
    return cache;
}

std::shared_ptr<CharacterProfile> getCharacterProfile(const c8* path) { return characterProfileCache().get(path); }
