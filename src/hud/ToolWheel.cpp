#include "hud/ToolWheel.h"

#include "gui/GUIImage.h"
#include "hud/GUIHud.h"

using namespace irr;

s32 ToolWheel::wedgeToTool(s32 wedge)
{
    (void)wedge;
    return -1;
}

s32 ToolWheel::toolToWedge(s32 tool)
{
    (void)tool;
    return -1;
}

f32 ToolWheel::angleOf(const core::vector2df& direction)
{
    (void)direction;
    return 0.0f;
}

s32 ToolWheel::pickWedge(const core::vector2df& direction, bool gamepad, u32 iconMask, s32 wedgeCount, f32 angleOffset)
{
    (void)direction;
    (void)gamepad;
    (void)iconMask;
    (void)wedgeCount;
    (void)angleOffset;
    return -1;
}

bool ToolWheel::isOpenRequested(s32 action)
{
    (void)action;
    return false;
}

void ToolWheel::setOpen(bool open) { (void)open; }

void ToolWheel::close() {}

void ToolWheel::updateArrow(GUIImage* element) { (void)element; }

core::vector2df ToolWheel::pointerDirection(bool treatJustOpenedAsCentred)
{
    (void)treatJustOpenedAsCentred;
    return {};
}

core::vector2df ToolWheel::getWheelStickDirection(InputActionMap* map)
{
    (void)map;
    return {};
}
