/*
 * Reads mice from the Linux event devices and serves them as raw records through the driver table
 * near the end. evdevInit opens the mice and fixes their numbers, evdevPoll hands out queued
 * records and goes back to the devices only when the queue is empty, and evdevQuit closes what is
 * open. The driver functions share one State without locking, so their calls must not overlap.
 * Counting opens the devices afresh and leaves the mouse table as it is.
 */
#include "platform/input/EvdevMice.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/input.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

namespace hid {

namespace {

// Equal read and write positions mean an empty ring, so one slot stays free and at most 1023
// records wait.
constexpr int kQueueSize = 1024;
// Counting mice opens every event device: the answer is kept this long.
constexpr auto kCountInterval = std::chrono::seconds(1);

// A mouse's position in State::mice is the device number in its records, so an entry whose mouse
// went away keeps its place and the later ones keep their numbers.
struct Mouse
{
    int fd = -1; // -1 once the mouse went away
    std::string path;
    char name[256] = "Unidentified input device";
};

struct State
{
    std::string folder = "/dev/input";
    std::vector<Mouse> mice;
    RawMouseEvent queue[kQueueSize];
    int read = 0, write = 0;
    int nextCheck = 0;
    // Below 0 nothing has been counted yet, and the time in countedAt is not looked at.
    int cachedCount = -1;
    std::chrono::steady_clock::time_point countedAt;
};

State& state()
{
    static State s;
    return s;
}

// With 64-bit words, BTN_LEFT (272) is bit 16 of word 4.
bool testBit(const unsigned long* bits, int bit)
{
    constexpr int perWord = static_cast<int>(sizeof(unsigned long) * 8);
    return (bits[bit / perWord] >> (bit % perWord)) & 1ul;
}

// A mouse moves relatively on two axes and has a left button; touchpads and tablets report
// absolute positions and are left to the window system.
bool isMouse(int fd)
{
    // The added word rounds the size up: with 64-bit words, 32 event types give 32 / 64 + 1 = 1
    // word instead of none.
    unsigned long types[(EV_MAX + 1) / (sizeof(unsigned long) * 8) + 1] = {};
    unsigned long rel[(REL_MAX + 1) / (sizeof(unsigned long) * 8) + 1] = {};
    unsigned long keys[(KEY_MAX + 1) / (sizeof(unsigned long) * 8) + 1] = {};
    if (ioctl(fd, EVIOCGBIT(0, sizeof(types)), types) < 0 || !testBit(types, EV_REL) || !testBit(types, EV_KEY))
        return false;
    if (ioctl(fd, EVIOCGBIT(EV_REL, sizeof(rel)), rel) < 0 || !testBit(rel, REL_X) || !testBit(rel, REL_Y))
        return false;
    return ioctl(fd, EVIOCGBIT(EV_KEY, sizeof(keys)), keys) >= 0 && testBit(keys, BTN_LEFT);
}

// The event devices in name order; false when the folder cannot be read.
bool listEventDevices(std::vector<std::string>& paths)
{
    DIR* dir = opendir(state().folder.c_str());
    if (!dir)
        return false;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "event", 5) == 0)
            paths.push_back(state().folder + "/" + entry->d_name);
    closedir(dir);
    // readdir promises no order. Sorting makes the mouse numbers repeatable, but as text, so
    // event10 comes before event2.
    std::sort(paths.begin(), paths.end());
    return true;
}

void push(const RawMouseEvent& event)
{
    State& s = state();
    s.queue[s.write] = event;
    s.write = (s.write + 1) % kQueueSize;
    // A full ring would now look empty. With read at 0 and write wrapping from 1023 to 0, read
    // moves on to 1 and the other 1023 records survive.
    if (s.write == s.read)
        s.read = (s.read + 1) % kQueueSize; // the oldest event is dropped
}

bool pop(RawMouseEvent* event)
{
    State& s = state();
    if (s.read == s.write)
        return false;
    *event = s.queue[s.read];
    s.read = (s.read + 1) % kQueueSize;
    return true;
}

void closeAll()
{
    for (Mouse& mouse : state().mice)
        if (mouse.fd >= 0)
            close(mouse.fd);
    state().mice.clear();
}

int evdevInit()
{
    State& s = state();
    // A repeated init starts over: the old descriptors are closed, and queued records go too
    // because their device numbers belong to the old table.
    closeAll();
    s.read = s.write = 0;
    s.nextCheck = 0;
    s.cachedCount = -1;
    std::vector<std::string> paths;
    // Only an unreadable folder is a failure; a folder without readable mice gives 0, and the
    // driver still becomes active.
    if (!listEventDevices(paths))
        return -1;
    for (const std::string& path : paths) {
        if (static_cast<int>(s.mice.size()) >= kMaxRawMice)
            break; // further mice are ignored, also in the count
        // Without O_NONBLOCK, readDevices would hang on a mouse that has nothing to report.
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue; // not ours to read: the system cursor stays in charge of it
        if (!isMouse(fd)) {
            close(fd);
            continue;
        }
        Mouse& mouse = s.mice.emplace_back();
        mouse.fd = fd;
        mouse.path = path;
        if (ioctl(fd, EVIOCGNAME(sizeof(mouse.name) - 1), mouse.name) < 0)
            std::strcpy(mouse.name, "Unidentified input device");
        // A long name can arrive cut off without its terminating zero, so the last byte is kept
        // out of the request and set here.
        mouse.name[sizeof(mouse.name) - 1] = '\0';
    }
    return static_cast<int>(s.mice.size());
}

void evdevQuit()
{
    closeAll();
    state().read = state().write = 0;
}

// The pointer leads into the mouse table and holds until the next init or quit. A disconnected
// mouse still has its name.
const char* evdevDeviceName(unsigned index) { return index < state().mice.size() ? state().mice[index].name : nullptr; }

// Empties the mice one after another: records of one mouse keep their order, but those of
// different mice are not merged by time.
void readDevices()
{
    State& s = state();
    for (std::size_t i = 0; i < s.mice.size(); ++i) {
        Mouse& mouse = s.mice[i];
        if (mouse.fd < 0)
            continue;
        input_event events[64];
        for (;;) {
            const ssize_t got = ::read(mouse.fd, events, sizeof(events));
            if (got < 0) {
                // Only a vanished device is retired. Other errors, such as EAGAIN when nothing is
                // waiting, leave it open for the next poll.
                if (errno == ENODEV) {
                    close(mouse.fd);
                    mouse.fd = -1;
                    RawMouseEvent gone;
                    gone.type = RAW_MOUSE_DISCONNECT;
                    gone.device = static_cast<int32_t>(i);
                    push(gone);
                }
                break;
            }
            const std::size_t count = static_cast<std::size_t>(got) / sizeof(input_event);
            for (std::size_t e = 0; e < count; ++e) {
                RawMouseEvent record;
                if (translateEvdevEvent(events[e], static_cast<int32_t>(i), record))
                    push(record);
            }
            // A batch that is not full means the device has run dry, which saves a further read
            // just to learn that.
            if (count < 64)
                break;
        }
    }
}

int evdevPoll(RawMouseEvent* event)
{
    if (pop(event))
        return 1;
    readDevices();
    return pop(event) ? 1 : 0;
}

int evdevCountMice()
{
    State& s = state();
    const auto now = std::chrono::steady_clock::now();
    if (s.cachedCount >= 0 && now - s.countedAt < kCountInterval)
        return s.cachedCount;
    std::vector<std::string> paths;
    // A failure leaves the cached count and its time alone, so the next call tries the folder
    // again.
    if (!listEventDevices(paths))
        return -1;
    int count = 0;
    for (const std::string& path : paths) {
        if (count >= kMaxRawMice)
            break;
        const int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        count += isMouse(fd) ? 1 : 0;
        close(fd);
    }
    s.cachedCount = count;
    s.countedAt = now;
    return count;
}

const RawMouseDriver kEvdevDriver = {
    "Linux event devices", &evdevInit, &evdevQuit, &evdevDeviceName, &evdevPoll, &evdevCountMice,
};

} // namespace

// Writes out only when it returns true; fields an event does not set keep their defaults, such as
// item 0 for a scroll.
bool translateEvdevEvent(const input_event& event, int32_t device, RawMouseEvent& out)
{
    RawMouseEvent record;
    record.device = device;
    if (event.type == EV_REL) {
        if (event.code == REL_X || event.code == REL_Y) {
            if (event.value == 0)
                return false;
            record.type = RAW_MOUSE_RELATIVE;
            record.item = event.code == REL_X ? 0 : 1;
            record.value = event.value;
            out = record;
            return true;
        }
        if (event.code == REL_WHEEL && event.value != 0) {
            // One record per notch direction, whatever the step size.
            record.type = RAW_MOUSE_SCROLL;
            record.value = event.value > 0 ? 1 : -1;
            out = record;
            return true;
        }
        return false;
    }
    if (event.type == EV_KEY && event.value != 2) { // 2: the kernel's key repeat
        // The position in this table is the record's button number: BTN_MIDDLE gives item 2.
        static const int buttons[5] = {BTN_LEFT, BTN_RIGHT, BTN_MIDDLE, BTN_SIDE, BTN_EXTRA};
        for (int item = 0; item < 5; ++item) {
            if (event.code != buttons[item])
                continue;
            record.type = RAW_MOUSE_BUTTON;
            record.item = item;
            record.value = event.value ? 1 : 0;
            out = record;
            return true;
        }
    }
    return false;
}

// Counts from the next listing on: mice already open stay open, and a cached count may still be
// answered until it expires.
void setEvdevFolder(const char* folder) { state().folder = folder && *folder ? folder : "/dev/input"; }

const RawMouseDriver& evdevMouseDriver() { return kEvdevDriver; }

} // namespace hid
