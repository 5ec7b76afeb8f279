// Any bytes read as the notification definitions, as a translator may leave them: every entry
// is read without a crash or a hang, the list is capped, and no font size or scheme is below
// what the reader allows.
#include "core/attributes/XmlReader.h"
#include "gui/GUINotification.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    auto reader = XmlReader::fromBytes(bytes, "Notifications.xml");
    if (!reader)
        return 0;
    std::vector<NotificationDefinition> list(1);
    readNotificationDefinitions(*reader, list);
    if (list.size() > 4097)
        std::abort();
    for (const NotificationDefinition& d : list)
        if (d.textFontSize < 1 || d.scheme < 0)
            std::abort();
    return 0;
}
