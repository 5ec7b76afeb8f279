/*
 * Answers questions about an event as its bank defines it and creates instances of it. The simple
 * getters copy a field of the engine's EventDesc, which the lambdas take as const, so nothing here
 * alters the definition. Work that touches instances, creating them or releasing them all, is
 * passed to SoundEngine. User properties are found by index or by name, and both ways fill the
 * result through fillProperty.
 */
#include "platform/sound/EventDescription.h"

#include "platform/sound/EventInstance.h"
#include "platform/sound/HandleAccess.h"

namespace snd {

namespace {

// Resets the result first, so a struct the caller reuses keeps nothing from an earlier property.
void fillProperty(const UserPropertyData& data, UserProperty* out)
{
    *out = UserProperty{};
    out->name = data.name.c_str();
    out->type = data.type;
    out->intValue = data.intValue;
    // Booleans share the integer field: an intValue of 0 reads as false and anything else as true.
    // The field is filled whatever the type, so callers must look at `type` to know which value
    // counts.
    out->boolValue = data.intValue != 0;
    out->floatValue = data.floatValue;
    // Properties that are not strings give an empty string rather than null, so the text can be
    // read without a null test.
    out->stringValue = data.type == UserPropertyType::String ? data.stringValue.c_str() : "";
}

} // namespace

bool EventDescription::isValid() const { return isLive(*this); }

Result EventDescription::createInstance(EventInstance* instance) const
{
    if (!instance)
        return Result::ErrInvalidParam;
    // An old handle in the caller's variable must not survive a failed creation and pass for the
    // new instance.
    clearHandle(instance);
    return call(*this, &SoundEngine::descCreateInstance, instance);
}

Result EventDescription::getPath(char* path, int size, int* retrieved) const
{
    // copyPath does the size handling, and its result, including the one for a short buffer,
    // becomes the result of this method.
    return withObject(*this, [&](const EventDesc& d) { return copyPath(d.path, path, size, retrieved); });
}

Result EventDescription::getLength(int* milliseconds) const
{
    if (!milliseconds)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *milliseconds = d.lengthMs;
        return Result::Ok;
    });
}

Result EventDescription::getMinimumDistance(float* distance) const
{
    if (!distance)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *distance = d.minDistance;
        return Result::Ok;
    });
}

Result EventDescription::getMaximumDistance(float* distance) const
{
    if (!distance)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *distance = d.maxDistance;
        return Result::Ok;
    });
}

Result EventDescription::isOneshot(bool* oneshot) const
{
    if (!oneshot)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *oneshot = d.oneshot;
        return Result::Ok;
    });
}

Result EventDescription::is3D(bool* is3d) const
{
    if (!is3d)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *is3d = d.is3D;
        return Result::Ok;
    });
}

Result EventDescription::isSnapshot(bool* snapshot) const
{
    if (!snapshot)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *snapshot = d.snapshot;
        return Result::Ok;
    });
}

// Sample data is decoded when its bank loads and stays resident with the bank, so there is
// nothing to fetch or drop here.
Result EventDescription::loadSampleData() const { return isLive(*this) ? Result::Ok : Result::ErrInvalidHandle; }

Result EventDescription::unloadSampleData() const { return isLive(*this) ? Result::Ok : Result::ErrInvalidHandle; }

Result EventDescription::releaseAllInstances() const { return call(*this, &SoundEngine::descReleaseAll); }

Result EventDescription::getInstanceCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    // The count is kept by the engine and not in EventDesc, in an array indexed by description, so
    // this handle's index selects the entry.
    return withObject(*this, [&](SoundEngine& e, const EventDesc&) {
        *count = e.m_descInstanceCounts[m_index];
        return Result::Ok;
    });
}

Result EventDescription::getUserPropertyCount(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        *count = static_cast<int>(d.userProperties.size());
        return Result::Ok;
    });
}

Result EventDescription::getUserPropertyByIndex(int index, UserProperty* property) const
{
    if (!property)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](const EventDesc& d) {
        // The size is cast to int so that the comparison stays signed; a negative index is refused
        // before the cast to size_t below could turn it into a huge one.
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
    // Searches in stored order and stops at the first match, so a duplicate name later in the list
    // can be reached by index only. The comparison is case-sensitive, unlike the parameter lookup
    // of event instances.
    return withObject(*this, [&](const EventDesc& d) {
        for (const UserPropertyData& p : d.userProperties)
            if (p.name == name) {
                fillProperty(p, property);
                return Result::Ok;
            }
        // A missing property is reported with the event error code, so callers should not take it
        // to mean that the event itself is gone.
        return Result::ErrEventNotFound;
    });
}

} // namespace snd
