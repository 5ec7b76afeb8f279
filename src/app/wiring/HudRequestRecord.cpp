#include "app/wiring/HudRequestRecord.h"

namespace {

// Kind 7 ranks between 2 and 3: any kind above 2 wins over it.
int cursorRank(int kind) { return kind == 7 ? 5 : kind * 2; }

} // namespace

void HudRequestRecord::requestCursor(int kind)
{
    if (kind < 0)
        return;
    if (cursorKind == 0 || cursorRank(kind) > cursorRank(cursorKind))
        cursorKind = kind;
}

void HudRequestRecord::setLureSlotIcon(int index, const char* texturePath)
{
    if (index < 0 || index >= kMaxLureSlots)
        return;
    if (static_cast<int>(lureSlotIcons.size()) <= index)
        lureSlotIcons.resize(static_cast<std::size_t>(index) + 1);
    lureSlotIcons[static_cast<std::size_t>(index)] = texturePath ? texturePath : "";
}

void HudRequestRecord::beginFrame()
{
    cursorKind = 0;
    cursorTarget.clear();
}

void HudRequestRecord::clear()
{
    beginFrame();
    lastCaptureCard = CaptureCard();
    captureCards = 0;
    lastPickupCounter = PickupCounter();
    pickupCounters = 0;
    lureCount = 0;
    lureSlotIcons.clear();
    instructionName.clear();
    instructionKind = 0;
    instructionNormal = true;
    promptShown = promptAllowed = true;
    crosshairToolIcon.clear();
    promptText.clear();
    lastToolSelectSound = 0;
    toolSelectSounds = 0;
}

HudRequestRecord& hudRequestRecord()
{
    static HudRequestRecord record;
    return record;
}
