/*
 * Exposes engine-wide audio settings: channel budget, output type, driver, sample rate and the
 * creation of DSP units. Changes and rendering go to SoundEngine methods through callSystem,
 * whereas the getters for stored settings copy an engine field inside withObject. Getters refuse a
 * null pointer before they look at the handle.
 */
#include "platform/sound/CoreSystem.h"

#include "platform/sound/AudioOutput.h"
#include "platform/sound/DSP.h"
#include "platform/sound/HandleAccess.h"

namespace snd {

bool CoreSystem::isValid() const { return isLive(*this); }

Result CoreSystem::setSoftwareChannels(int count)
{
    return callSystem(*this, &SoundEngine::setSoftwareChannels, count);
}

Result CoreSystem::getSoftwareChannels(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine& e) {
        *count = e.m_softwareChannels;
        return Result::Ok;
    });
}

Result CoreSystem::setOutput(OutputType type) { return callSystem(*this, &SoundEngine::setOutput, type); }

Result CoreSystem::getOutput(OutputType* type) const
{
    if (!type)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine& e) {
        *type = e.m_outputType;
        return Result::Ok;
    });
}

Result CoreSystem::getNumDrivers(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    // The driver count comes from a static AudioOutput function and needs no engine object.
    // Without this explicit test a dead handle would still report a count.
    if (!isValid())
        return Result::ErrInvalidHandle;
    *count = AudioOutput::driverCount();
    return Result::Ok;
}

Result CoreSystem::setDriver(int driver) { return callSystem(*this, &SoundEngine::setDriver, driver); }

Result CoreSystem::getDriver(int* driver) const
{
    if (!driver)
        return Result::ErrInvalidParam;
    return withObject(*this, [&](SoundEngine& e) {
        *driver = e.m_driver;
        return Result::Ok;
    });
}

Result CoreSystem::createDSPByType(DspType type, DSP* dsp)
{
    // Cleared before the call, so a failed creation does not leave the caller with the handle of
    // an earlier unit.
    clearHandle(dsp);
    return callSystem(*this, &SoundEngine::createDsp, type, dsp);
}

Result CoreSystem::getSampleRate(int* rate) const
{
    if (!rate)
        return Result::ErrInvalidParam;
    // The rate is a constant, so here too the handle must be tested by hand.
    if (!isValid())
        return Result::ErrInvalidHandle;
    *rate = kMixRate;
    return Result::Ok;
}

Result CoreSystem::renderOutput(float* out, int frames)
{
    return callSystem(*this, &SoundEngine::renderOutput, out, frames);
}

} // namespace snd
