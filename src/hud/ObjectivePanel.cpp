// The objective panel the loading frames draw.
#include "hud/ObjectivePanel.h"

#include "core/RunState.h"
#include "core/language/LanguageManager.h"
#include "core/util/ScreenUtils.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIImage.h"
#include "gui/ScreenManager.h"

#include <IGUIEnvironment.h>

#include <algorithm>

namespace {

constexpr irr::s32 kElementId = -400;

void removeAllChildren(irr::gui::IGUIElement* element)
{
    while (!element->getChildren().empty())
        (*element->getChildren().begin())->remove();
}

} // namespace

ObjectivePanel::ObjectivePanel(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent)
    : GUIMenuScreen(nullptr, environment, false, false, 600)
{
    if (parent && parent != getParent())
        parent->addChild(this);
    // Hidden outside its own draw: it never takes focus or input.
    irr::gui::IGUIElement::setVisible(false);
    removeAllChildren(this);
    build();
    updateAbsolutePosition();
}

ObjectivePanel::~ObjectivePanel() = default;

irr::core::recti ObjectivePanel::textRect()
{
    const irr::s32 w = runState().screenWidth;
    ScreenManager* manager = ScreenManager::getInstance();
    const irr::core::position2di tenth = manager
                                             ? manager->getTenthOfScreen()
                                             : irr::core::position2di(static_cast<irr::s32>(w * 0.1f),
                                                                      static_cast<irr::s32>(runState().screenHeight * 0.1f));
    const irr::s32 left = tenth.X + scaleToScreen(486);
    const irr::s32 top = tenth.Y + scaleToScreen(30);
    // On a window narrower than about 1.13 times its height the margins overlap: the text
    // gets no width rather than an inverted rectangle.
    const irr::s32 right = std::max(left, (w & ~1) - left);
    return {left, top, right, top + scaleToScreen(192)};
}

void ObjectivePanel::build()
{
    irr::gui::IGUIEnvironment* env = Environment;
    const irr::core::recti screen(0, 0, runState().screenWidth, runState().screenHeight);
    // The panel covers the screen, so its children are not clipped away.
    setRelativePosition(screen);
    // Under the panel (not beside it under the root), so a rebuild takes the old one along
    // and only the panel's own draw shows it.
    m_background = new GUIImage(env, this, kElementId, screen);
    m_background->setSubElement(true);
    m_background->setDrawOnly(true);
    m_background->drop();

    LanguageManager* language = LanguageManager::getInstance();
    irr::gui::IGUIFont* font = language ? language->getFont("Objective") : nullptr;
    const irr::core::recti r = textRect();
    const irr::s32 s3 = scaleToScreen(3);
    auto makeText = [&](const irr::core::recti& rect, irr::video::SColor colour) {
        auto* text = new GUIFreeTypeText(L"", false, env, m_background, kElementId, rect);
        text->setSubElement(true);
        text->setWordWrap(true);
        if (font)
            text->setOverrideFont(font);
        text->setColor(colour);
        text->setTextAlignment(irr::gui::EGUIA_CENTER, irr::gui::EGUIA_UPPERLEFT);
        text->drop();
        return text;
    };
    m_objectiveShadow = makeText(r + irr::core::position2di(s3, s3), irr::video::SColor(255, 0, 0, 0));
    m_objectiveText = makeText(r, irr::video::SColor(255, 255, 255, 255));
}

void ObjectivePanel::rebuildLayout()
{
    removeAllChildren(this);
    m_background = nullptr;
    m_objectiveText = nullptr;
    m_objectiveShadow = nullptr;
    build();
    updateAbsolutePosition();
}

void ObjectivePanel::draw()
{
    if (m_drawOnly)
        IsVisible = m_wantVisible;
    if (IsVisible)
        GUIScreen::draw();
    if (m_drawOnly)
        IsVisible = false;
}

void ObjectivePanel::setVisible(bool visible)
{
    GUIMenuScreen::setVisible(visible);
    m_wantVisible = visible;
    // Outside its draw it stays hidden to focus and input.
    if (m_drawOnly)
        IsVisible = false;
}
