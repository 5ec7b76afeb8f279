/*
 * Holds HUD requests in one shared record whose icon list grows as slots are set.
 */
#include "app/wiring/HudRequestRecord.h"

void HudRequestRecord::setLureSlotIcon(int index, const char* texturePath)
{
    if (index < 0 || index >= kMaxLureSlots)
        return;
    // Index 3 on an empty list gives size 4, leaving slots 0 to 2 blank.
    if (static_cast<int>(lureSlotIcons.size()) <= index)
        lureSlotIcons.resize(static_cast<std::size_t>(index) + 1);
    lureSlotIcons[static_cast<std::size_t>(index)] = texturePath ? texturePath : "";
}

void HudRequestRecord::clear()
{
    lastCaptureCard = CaptureCard();
    captureCards = 0;
    lureCount = 0;
    lureSlotIcons.clear();
    lastToolSelectSound = 0;
    toolSelectSounds = 0;
}

HudRequestRecord& hudRequestRecord()
{
    // Built on the first call, then shared.
    static HudRequestRecord record;
    return record;
}
