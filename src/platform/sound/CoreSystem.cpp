#include "platform/sound/CoreSystem.h"

#include "platform/sound/AudioOutput.h"
#include "platform/sound/DSP.h"
#include "platform/sound/SoundEngine.h"

namespace snd {

bool CoreSystem::isValid() const
{
    return static_cast<bool>(engine());
}

Result CoreSystem::setSoftwareChannels(int count)
{
    auto e = engine();
    return e ? e->setSoftwareChannels(count) : Result::ErrInvalidHandle;
}

Result CoreSystem::getSoftwareChannels(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    *count = e->m_softwareChannels;
    return Result::Ok;
}

Result CoreSystem::setOutput(OutputType type)
{
    auto e = engine();
    return e ? e->setOutput(type) : Result::ErrInvalidHandle;
}

Result CoreSystem::getOutput(OutputType* type) const
{
    if (!type)
        return Result::ErrInvalidParam;
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    *type = e->m_outputType;
    return Result::Ok;
}

Result CoreSystem::getNumDrivers(int* count) const
{
    if (!count)
        return Result::ErrInvalidParam;
    if (!engine())
        return Result::ErrInvalidHandle;
    *count = AudioOutput::driverCount();
    return Result::Ok;
}

Result CoreSystem::setDriver(int driver)
{
    auto e = engine();
    return e ? e->setDriver(driver) : Result::ErrInvalidHandle;
}

Result CoreSystem::getDriver(int* driver) const
{
    if (!driver)
        return Result::ErrInvalidParam;
    auto e = engine();
    if (!e)
        return Result::ErrInvalidHandle;
    std::lock_guard<std::mutex> lock(e->m_mutex);
    *driver = e->m_driver;
    return Result::Ok;
}

Result CoreSystem::createDSPByType(DspType type, DSP* dsp)
{
    auto e = engine();
    if (!e) {
        if (dsp)
            *dsp = DSP{};
        return Result::ErrInvalidHandle;
    }
    return e->createDsp(type, dsp);
}

Result CoreSystem::getSampleRate(int* rate) const
{
    if (!rate)
        return Result::ErrInvalidParam;
    if (!engine())
        return Result::ErrInvalidHandle;
    *rate = kMixRate;
    return Result::Ok;
}

Result CoreSystem::renderOutput(float* out, int frames)
{
    auto e = engine();
    return e ? e->renderOutput(out, frames) : Result::ErrInvalidHandle;
}

} // namespace snd
