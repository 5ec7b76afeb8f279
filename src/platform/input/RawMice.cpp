/*
 * Forwards raw mouse calls to the one active driver, which startRawMice picks and stopRawMice
 * releases. Without one, polls give 0, names null and counts -1.
 */
#include "platform/input/RawMice.h"

namespace hid {

namespace {

const RawMouseDriver* const* installedDrivers = nullptr;
int installedCount = 0;
const RawMouseDriver* activeDriver = nullptr;

const RawMouseDriver* const* drivers(int& count)
{
    if (installedDrivers) {
        count = installedCount;
        return installedDrivers;
    }
    static const RawMouseDriver* const systemDrivers[] = {&evdevMouseDriver()};
    count = 1;
    return systemDrivers;
}

} // namespace

// Changes only what the next startRawMice tries; a driver already active stays until stopRawMice.
void setRawMouseDrivers(const RawMouseDriver* const* list, int count)
{
    installedDrivers = list;
    installedCount = list ? count : 0;
}

int startRawMice()
{
    if (activeDriver)
        return -1;
    int count = 0;
    const RawMouseDriver* const* list = drivers(count);
    int result = -1;
    for (int i = 0; i < count; ++i) {
        const int mice = list[i]->init();
        if (mice > result)
            result = mice;
        // Zero mice is still a success and ends the search. Only a negative answer moves on:
        // answers of -1 and then 0 make the second driver active and return 0.
        if (mice >= 0) {
            activeDriver = list[i];
            break;
        }
    }
    return result;
}

void stopRawMice()
{
    if (activeDriver)
        activeDriver->quit();
    activeDriver = nullptr;
}

int pollRawMouseEvent(RawMouseEvent* event) { return activeDriver && event ? activeDriver->poll(event) : 0; }

int countRawMice()
{
    if (!activeDriver)
        return -1;
    const int count = activeDriver->countMice();
    return count < 0 ? -1 : count;
}

const char* rawMouseDeviceName(unsigned index) { return activeDriver ? activeDriver->deviceName(index) : nullptr; }

} // namespace hid
