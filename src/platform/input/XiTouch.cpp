/*
 * Reads touches from an X11 window over a private display connection and converts them to the
 * engine's touch events. Opening checks the input extension, subscribes to touches, resizes and
 * device changes, and lists the touch screens. Each pump then drains the connection in order:
 * resizes and device changes update the translator, and touches pass through it into the caller's
 * queue. The translator drops touches of unlisted devices and scales the rest from window pixels
 * to the game's area.
 */
#include "platform/input/XiTouch.h"

#include "platform/input/ControllerBackend.h"
#include "platform/window/XErrorTrap.h"

#include <X11/Xlib.h>
#include <X11/extensions/XInput2.h>

#include <algorithm>
#include <string>

namespace hid {

namespace {

// Window positions beyond the window (a touch dragged off it keeps reporting) land on its edge.
double unitPosition(double pixels, int size)
{
    // In a window 1280 wide, 640 gives 0.5, 1300 gives 1 and -5 gives 0. The comparisons are
    // arranged so that NaN fails the first one; casting NaN to an integer later would be
    // undefined.
    const double unit = pixels / static_cast<double>(size);
    return unit > 0.0 ? (unit < 1.0 ? unit : 1.0) : 0.0; // NaN counts as 0
}

} // namespace

void XiTouchTranslator::setWindowSize(int width, int height)
{
    // The size is a divisor in unitPosition, so it must not be 0.
    m_windowWidth = std::max(width, 1);
    m_windowHeight = std::max(height, 1);
}

void XiTouchTranslator::setTouchArea(int width, int height)
{
    m_areaWidth = std::max(width, 1);
    m_areaHeight = std::max(height, 1);
}

// Position goes through a 0 to 1 fraction, so window and game sizes may differ: x 320 in a 640
// wide window is 0.5, which lands on 640 in a 1280 wide area. On false, out is left untouched.
bool XiTouchTranslator::translate(const XiTouchRecord& record, TouchEvent& out) const
{
    if (std::find(m_screens.begin(), m_screens.end(), record.sourceDevice) == m_screens.end())
        return false;
    TouchEvent touch;
    touch.x = static_cast<int32_t>(unitPosition(record.x, m_windowWidth) * static_cast<double>(m_areaWidth));
    touch.y = static_cast<int32_t>(unitPosition(record.y, m_windowHeight) * static_cast<double>(m_areaHeight));
    // Touch ids are 32-bit and unique while the touch lasts; the touch device wants them positive.
    touch.id = static_cast<int32_t>(record.touchId & 0x7fffffffu);
    // An update carries neither the down nor the up flag; the primary flag may be added to any of
    // the three phases.
    touch.flags =
        record.phase == XiTouchRecord::Begin ? TOUCH_DOWN : (record.phase == XiTouchRecord::End ? TOUCH_UP : 0u);
    if (record.emulatesPointer)
        touch.flags |= TOUCH_PRIMARY;
    out = touch;
    return true;
}

XiTouch::~XiTouch() { close(); }

// May be called repeatedly or without an open connection. Closing the connection also ends its
// event selections on the server; the touch area is kept for the next open.
void XiTouch::close()
{
    if (m_display)
        XCloseDisplay(m_display);
    m_display = nullptr;
    m_window = 0;
    m_translator.setTouchScreens({});
}

// Works on a local connection and stores it in the members only once everything has succeeded, so
// each failure path closes it itself and leaves isOpen false.
bool XiTouch::open(unsigned long window)
{
    close();
    const char* name = XDisplayName(nullptr);
    const std::string where = std::string("display ") + (name && *name ? name : "(unset)");
    Display* display = XOpenDisplay(nullptr);
    if (!display) {
        logLine("Touch: no touch input from the window, cannot open " + where);
        return false;
    }
    int event = 0, error = 0;
    int major = 2, minor = 2;
    // The opcode is kept because pump needs it to tell this extension's events from other generic
    // ones.
    if (!XQueryExtension(display, "XInputExtension", &m_opcode, &event, &error)) {
        logLine("Touch: no touch input from the window, " + where + " lacks the input extension");
        XCloseDisplay(display);
        return false;
    }
    // The call announces the version this client speaks and overwrites major and minor with the
    // one the server offers. Server 2.0 is refused here because touch events arrived with 2.2.
    if (XIQueryVersion(display, &major, &minor) != Success || major < 2 || (major == 2 && minor < 2)) {
        logLine("Touch: no touch input from the window, " + where + " has input extension " + std::to_string(major)
                + "." + std::to_string(minor) + ", touches need 2.2");
        XCloseDisplay(display);
        return false;
    }

    // Touches on the window, its size changes (positions are relative to it), and devices
    // coming and going anywhere on the display.
    unsigned char touchBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(touchBits, XI_TouchBegin);
    XISetMask(touchBits, XI_TouchUpdate);
    XISetMask(touchBits, XI_TouchEnd);
    XIEventMask touchMask{XIAllMasterDevices, static_cast<int>(sizeof(touchBits)), touchBits};
    unsigned char hierarchyBits[XIMaskLen(XI_LASTEVENT)] = {};
    XISetMask(hierarchyBits, XI_HierarchyChanged);
    XIEventMask hierarchyMask{XIAllDevices, static_cast<int>(sizeof(hierarchyBits)), hierarchyBits};

    XWindowAttributes attributes{};
    // A window id that no longer exists raises an X error, and Xlib's default handler would end
    // the process. The selections stay inside the trap too, since the server refuses touch
    // selection when another client already holds it on that window.
    xwindow::beginErrorTrap(display);
    const Status described = XGetWindowAttributes(display, window, &attributes);
    if (described) {
        XSelectInput(display, window, StructureNotifyMask);
        XISelectEvents(display, window, &touchMask, 1);
        XISelectEvents(display, DefaultRootWindow(display), &hierarchyMask, 1);
    }
    const int failure = xwindow::endErrorTrap(display);
    if (!described || failure != 0) {
        char text[128] = "";
        XGetErrorText(display, failure, text, sizeof(text));
        logLine("Touch: no touch input from window " + std::to_string(window) + " on " + where + ": "
                + (failure ? text : "no such window"));
        XCloseDisplay(display);
        return false;
    }

    m_display = display;
    m_window = window;
    m_translator.setWindowSize(attributes.width, attributes.height);
    // Runs after the device changes were selected, so a screen plugged in meanwhile still shows up
    // as an event in pump. It needs m_display, which is set just above.
    findTouchScreens();
    const int screens = countTouchScreens();
    if (screens == 0)
        logLine("Touch: " + where + " has no touch screen; one plugged in later is read");
    else
        logLine("Touch: reading " + std::to_string(screens) + " touch screen(s) on " + where);
    return true;
}

void XiTouch::findTouchScreens()
{
    std::vector<int> screens;
    int count = 0;
    XIDeviceInfo* devices = XIQueryDevice(m_display, XIAllDevices, &count);
    for (int i = 0; devices && i < count; ++i) {
        const XIDeviceInfo& device = devices[i];
        // Touches are matched by their physical source device, so master devices, which only
        // mirror their slaves, are left out.
        if (device.use != XISlavePointer && device.use != XIFloatingSlave)
            continue;
        for (int c = 0; c < device.num_classes; ++c) {
            const XIAnyClassInfo* info = device.classes[c];
            // Direct mode means the finger lands on the picture itself; touchpads report dependent
            // mode. One matching class is enough, and the break keeps a device from being listed
            // twice.
            if (info->type == XITouchClass && reinterpret_cast<const XITouchClassInfo*>(info)->mode == XIDirectTouch) {
                screens.push_back(device.deviceid);
                break;
            }
        }
    }
    if (devices)
        XIFreeDeviceInfo(devices);
    // If the query failed the list is empty, and touches are dropped until a later device change
    // fills it.
    m_translator.setTouchScreens(std::move(screens));
}

void XiTouch::pump(std::deque<TouchEvent>& out, std::size_t limit)
{
    if (!m_display)
        return;
    // XNextEvent blocks on an empty queue, so it is called only while XPending reports something.
    while (XPending(m_display) > 0) {
        XEvent event;
        XNextEvent(m_display, &event);
        // Events are handled in arrival order, so touches after a resize are scaled with the new
        // size and earlier ones with the old.
        if (event.type == ConfigureNotify && event.xconfigure.window == m_window) {
            m_translator.setWindowSize(event.xconfigure.width, event.xconfigure.height);
            continue;
        }
        XGenericEventCookie& cookie = event.xcookie;
        // XGetEventData is tried last because data it has fetched must be released; this continue
        // is taken only when nothing was fetched.
        if (cookie.type != GenericEvent || cookie.extension != m_opcode || !XGetEventData(m_display, &cookie))
            continue;
        if (cookie.evtype == XI_HierarchyChanged) {
            findTouchScreens();
        } else if (cookie.evtype == XI_TouchBegin || cookie.evtype == XI_TouchUpdate || cookie.evtype == XI_TouchEnd) {
            const auto* data = static_cast<const XIDeviceEvent*>(cookie.data);
            XiTouchRecord record;
            record.phase = cookie.evtype == XI_TouchBegin
                               ? XiTouchRecord::Begin
                               : (cookie.evtype == XI_TouchEnd ? XiTouchRecord::End : XiTouchRecord::Update);
            record.touchId = static_cast<uint32_t>(data->detail);
            record.sourceDevice = data->sourceid;
            record.x = data->event_x;
            record.y = data->event_y;
            record.emulatesPointer = (data->flags & XITouchEmulatingPointer) != 0;
            TouchEvent touch;
            // Past the limit, events are still read and discarded, so they do not pile up on the
            // connection.
            if (m_translator.translate(record, touch) && out.size() < limit)
                out.push_back(touch);
        }
        // The event data is gone after this call, which is why the fields were copied into the
        // record first.
        XFreeEventData(m_display, &cookie);
    }
}

} // namespace hid
