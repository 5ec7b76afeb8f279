#pragma once

#include <cstdint>
#include <memory>

namespace snd {

class SoundEngine;

// Base of every handle the layer gives out: a weak reference to the system, a slot index and
// the slot's generation. A default handle is "none"; a handle whose object has been freed
// (or whose system has been released) stays non-null but every call on it fails with
// Result::ErrInvalidHandle.
class SoundHandle
{
public:
    explicit operator bool() const { return m_generation != 0; }

protected:
    SoundHandle() = default;
    SoundHandle(std::weak_ptr<SoundEngine> engine, uint32_t index, uint32_t generation)
        : m_engine(std::move(engine)), m_index(index), m_generation(generation)
    {}

    bool sameAs(const SoundHandle& other) const
    {
        return m_index == other.m_index && m_generation == other.m_generation && !m_engine.owner_before(other.m_engine)
               && !other.m_engine.owner_before(m_engine);
    }
    std::shared_ptr<SoundEngine> engine() const { return m_engine.lock(); }

    std::weak_ptr<SoundEngine> m_engine;
    uint32_t m_index = 0;
    uint32_t m_generation = 0;

    friend class SoundEngine;
};

} // namespace snd
