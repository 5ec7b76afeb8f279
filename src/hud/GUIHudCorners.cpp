// The HUD's corner panels: the tool panel in the bottom right, the pack and the clock in the
// bottom left, sliding in and out together.
#include "hud/GUIHud.h"

#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "hud/HudInternal.h"

using namespace irr;
using namespace hudinternal;
using core::recti;

recti GUIHud::cornerSlideRect(const recti& home, s32 dx, f32 t, bool showing)
{
    (void)dx;
    (void)t;
    (void)showing;
    return home;
}

void GUIHud::buildToolPanel() {}
void GUIHud::buildTimePanel() {}
void GUIHud::buildInventoryPanel() {}
void GUIHud::updateToolPanel() {}
void GUIHud::updateInventory() {}
void GUIHud::drawTimeIcon() {}
void GUIHud::drawCornerSlides() {}
void GUIHud::refillInventoryPanel() {}
void GUIHud::updateCornerVisibility() {}

void GUIHud::setLureSlotIcon(video::ITexture* texture, s32 index)
{
    (void)index;
    if (m_lureIcon)
        m_lureIcon->setImage(texture);
}

void GUIHud::setLureCount(s32 count)
{
    if (count == m_lureCountShown)
        return;
    m_lureCountShown = count;
    if (m_lureText)
        m_lureText->setText(std::to_wstring(count).c_str());
}

bool GUIHud::isPointOverWidget(const core::position2di& point) const
{
    (void)point;
    return false;
}
