#include "platform/sound/EventDescription.h"

#include "platform/sound/EventInstance.h"
#include "platform/sound/SoundEngine.h"

#include <cstring>

namespace snd {

namespace {

// Runs `fn` on the description with the engine locked.
template <class Fn>
Result withDesc(const std::shared_ptr<SoundEngine>& e, uint32_t index, uint32_t gen, Fn fn)
{
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    const EventDesc* d = e->descOf(index, gen);
    if (!d)
        return Result::ErrInvalidHandle;
    return fn(*d);
}

void fillProperty(const UserPropertyData& data, UserProperty* out)
{
    *out = UserProperty{};
    out->name = data.name.c_str();
    out->type = data.type;
    out->intValue = data.intValue;
    out->boolValue = data.intValue != 0;
    out->floatValue = data.floatValue;
    out->stringValue = data.type == UserPropertyType::String ? data.stringValue.c_str() : "";
}

} // namespace

bool EventDescription::isValid() const
{
    return withDesc(engine(), m_index, m_generation, [](const EventDesc&) { return Result::Ok; }) == Result::Ok;
}

Result EventDescription::createInstance(EventInstance* instance) const
{
    auto e = engine();
    if (!e) {
        if (instance)
            *instance = EventInstance{};
        return Result::ErrInvalidHandle;
    }
    return e->descCreateInstance(m_index, m_generation, instance);
}

Result EventDescription::getPath(char* path, int size, int* retrieved) const
{
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        if (retrieved)
            *retrieved = static_cast<int>(d.path.size()) + 1;
        if (!path || size <= 0)
            return Result::ErrInvalidParam;
        size_t n = std::min(d.path.size(), static_cast<size_t>(size - 1));
        std::memcpy(path, d.path.data(), n);
        path[n] = '\0';
        return n < d.path.size() ? Result::ErrTruncated : Result::Ok;
    });
}

Result EventDescription::getLength(int* milliseconds) const
{
    if (!milliseconds)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *milliseconds = d.lengthMs;
        return Result::Ok;
    });
}

Result EventDescription::getMinimumDistance(float* distance) const
{
    if (!distance)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *distance = d.minDistance;
        return Result::Ok;
    });
}

Result EventDescription::getMaximumDistance(float* distance) const
{
    if (!distance)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *distance = d.maxDistance;
        return Result::Ok;
    });
}

Result EventDescription::isOneshot(bool* oneshot) const
{
    if (!oneshot)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *oneshot = d.oneshot;
        return Result::Ok;
    });
}

Result EventDescription::is3D(bool* is3d) const
{
    if (!is3d)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *is3d = d.is3D;
        return Result::Ok;
    });
}

Result EventDescription::isSnapshot(bool* snapshot) const
{
    if (!snapshot)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *snapshot = d.snapshot;
        return Result::Ok;
    });
}

Result EventDescription::loadSampleData() const
{
    auto e = engine();
    return e ? e->descSampleData(m_index, m_generation, true) : Result::ErrInvalidHandle;
}

Result EventDescription::unloadSampleData() const
{
    auto e = engine();
    return e ? e->descSampleData(m_index, m_generation, false) : Result::ErrInvalidHandle;
}

Result EventDescription::releaseAllInstances() const
{
    auto e = engine();
    return e ? e->descReleaseAll(m_index, m_generation) : Result::ErrInvalidHandle;
}

Result EventDescription::getInstanceCount(int* count) const
{
    auto e = engine();
    return e ? e->descInstanceCount(m_index, m_generation, count) : Result::ErrInvalidHandle;
}

Result EventDescription::getUserPropertyCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        *count = static_cast<int>(d.userProperties.size());
        return Result::Ok;
    });
}

Result EventDescription::getUserPropertyByIndex(int index, UserProperty* property) const
{
    if (!property)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        if (index < 0 || index >= static_cast<int>(d.userProperties.size()))
            return Result::ErrInvalidParam;
        fillProperty(d.userProperties[static_cast<size_t>(index)], property);
        return Result::Ok;
    });
}

Result EventDescription::getUserProperty(const char* name, UserProperty* property) const
{
    if (!property || !name)
        return Result::ErrInvalidParam;
    return withDesc(engine(), m_index, m_generation, [&](const EventDesc& d) {
        for (const UserPropertyData& p : d.userProperties)
            if (p.name == name) {
                fillProperty(p, property);
                return Result::Ok;
            }
        return Result::ErrEventNotFound;
    });
}

} // namespace snd
