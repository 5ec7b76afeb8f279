// Touch records as the X server reports them (any position, including ones far off the window
// or not numbers, any id, any window and screen size): every event lands inside the game's
// screen, with a non-negative id and only the touch flags.
#include "platform/input/XiTouch.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace {

template <typename T>
bool take(const std::uint8_t*& data, std::size_t& size, T& out)
{
    if (size < sizeof(T))
        return false;
    std::memcpy(&out, data, sizeof(T));
    data += sizeof(T);
    size -= sizeof(T);
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    std::int16_t sizes[4] = {};
    for (std::int16_t& s : sizes)
        if (!take(data, size, s))
            return 0;
    hid::XiTouchTranslator translator;
    translator.setTouchScreens({2, 11});
    translator.setWindowSize(sizes[0], sizes[1]);
    translator.setTouchArea(sizes[2], sizes[3]);
    const std::int32_t width = sizes[2] < 1 ? 1 : sizes[2], height = sizes[3] < 1 ? 1 : sizes[3];
    std::uint8_t head = 0;
    while (take(data, size, head)) {
        hid::XiTouchRecord record;
        std::uint32_t id = 0;
        double x = 0.0, y = 0.0;
        if (!take(data, size, id) || !take(data, size, x) || !take(data, size, y))
            break;
        record.phase = static_cast<hid::XiTouchRecord::Phase>(head % 3);
        record.sourceDevice = (head >> 2) & 15;
        record.emulatesPointer = (head & 0x40) != 0;
        record.touchId = id;
        record.x = x;
        record.y = y;
        hid::TouchEvent out;
        if (!translator.translate(record, out))
            continue;
        const std::uint32_t known = hid::TOUCH_DOWN | hid::TOUCH_UP | hid::TOUCH_PRIMARY;
        if (out.x < 0 || out.x > width || out.y < 0 || out.y > height || out.id < 0 || (out.flags & ~known) != 0)
            std::abort();
    }
    return 0;
}
