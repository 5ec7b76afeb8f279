/*
 * Builds the text and highlight children of the option rows so that the rows share one look. Both
 * builders hand the new element to its parent, fill in its look per state number and tie it to
 * source, whose state then picks among them. A null owner is allowed and leaves the sizes
 * unscaled.
 */
#include "gui/GUIOptionStyle.h"

#include "gui/GUIButton.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/GUIScreen.h"

#include <IGUIEnvironment.h>
#include <IVideoDriver.h>

using irr::video::SColor;

GUIFreeTypeText* makeOptionText(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                                const irr::core::recti& rect, GUIImage* source)
{
    auto* text = new GUIFreeTypeText(L"", false, environment, parent, -1, rect);
    text->drop();
    // Indexed by state number. States 1 and 2, in which the highlight bar appears, turn the
    // letters blue with a pale outline; the other four stay white outlined in blue.
    const SColor colours[6] = {0xFFFFFFFF, 0xFF62A7CF, 0xFF62A7CF, 0xFFFFFFFF, 0xFFFFFFFF, 0xFFFFFFFF};
    const SColor outlines[6] = {0xFF2986BC, 0xFFD8F1FD, 0xFFD8F1FD, 0xFF2986BC, 0xFF2986BC, 0xFF2986BC};
    for (irr::s32 i = 0; i < 6; ++i) {
        GUIStateStyle& style = text->getStateStyle(i);
        style.color = colours[i];
        style.overlayColor = outlines[i];
        style.shadowColor = SColor(0xFF0D4C85);
        style.hasColor = style.hasOverlayColor = style.hasShadowColor = true;
    }
    text->setColor(colours[0]);
    text->setTextShadowColour(SColor(0xFF0D4C85));
    const irr::s32 two = owner ? owner->scaled(2) : 2;
    text->setOutlineThickness(two);
    text->setShadowOffset(0, owner ? owner->scaled(4) : 4);
    text->setNotClipped(true);
    text->setStateSource(source);
    if (owner)
        text->setOverrideFont(owner->getNamedFont("MenuSmall"));
    return text;
}

GUIButton* makeOptionHighlight(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                               const irr::core::recti& rect, GUIImage* source)
{
    auto* highlight = new GUIButton(owner, environment, parent, -1, rect);
    highlight->drop();
    irr::video::ITexture* texture =
        environment->getVideoDriver() ? environment->getVideoDriver()->getTexture(kOptionHighlightPath) : nullptr;
    // The other states get no image here, which is what keeps the bar out of sight in them.
    for (irr::s32 state : {1, 2}) {
        highlight->setStateImage(state, texture);
        highlight->getStateStyle(state).color = SColor(0xFF2986BC);
        highlight->getStateStyle(state).hasColor = true;
    }
    highlight->setSpriteSheet(false);
    highlight->setNineSlice({0.2f, 0.3f}, 0);
    highlight->setUseAlphaChannel(true);
    highlight->setNotClipped(true);
    highlight->setStateSource(source);
    highlight->setFocusable(false);
    // The bar covers the row's area, so it must leave the pointer to the row.
    highlight->setPointerInteractive(false);
    highlight->setClickSoundEnabled(false);
    highlight->moveY(owner ? owner->scaled(4) : 4);
    return highlight;
}
