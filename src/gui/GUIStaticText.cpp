/*
 * Draws a text label and keeps the wrapped form of its text as a cache. setText, setWordWrap,
 * setOverrideFont and updateAbsolutePosition each end in breakText, which splits Text into
 * m_brokenText; draw and the two measuring methods then read those lines. The font comes from
 * activeFont and the line step from lineHeightOf, so measuring and wrapped drawing agree. The line
 * height and spacing can change without a new break, because they affect only where lines are
 * placed, not where they end.
 */
#include "gui/GUIStaticText.h"

#include "core/util/FileUtils.h"
#include "gui/GUIElementTypes.h"
#include "gui/PictureSignature.h"

#include <IAttributes.h>
#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IGUISkin.h>
#include <IVideoDriver.h>

using irr::s32;
using irr::core::recti;
using irr::core::stringw;

// The qualified setText call stores the text at once; m_wordWrap is still false here, so breakText
// returns without splitting anything.
GUIStaticText::GUIStaticText(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                             irr::gui::IGUIElement* parent, s32 id, const recti& rectangle, bool background)
    : GUIImage(environment, parent, id, rectangle), m_border(border), m_background(background)
{
    Type = guiElementType(GUI_TYPE_STATIC_TEXT);
    if (environment && environment->getSkin())
        m_backgroundColor = environment->getSkin()->getColor(irr::gui::EGDC_3D_FACE);
    // White at alpha 101 of 255, so the text starts at about 40 percent opacity until a colour is
    // set or loaded.
    m_color = irr::video::SColor(101, 255, 255, 255);
    GUIStaticText::setText(text);
}

// Gives back the reference that setOverrideFont took. The skin's font and m_lastBreakFont are not
// grabbed, so they must not be dropped here.
GUIStaticText::~GUIStaticText()
{
    if (m_overrideFont)
        m_overrideFont->drop();
}

// The override font wins over the skin's font. The result is null without an environment, a skin
// or a skin font, so callers check it before use.
irr::gui::IGUIFont* GUIStaticText::activeFont() const
{
    if (m_overrideFont)
        return m_overrideFont;
    irr::gui::IGUISkin* skin = Environment ? Environment->getSkin() : nullptr;
    return skin ? skin->getFont() : nullptr;
}

void GUIStaticText::setText(const wchar_t* text)
{
    // Null is stored as empty text.
    IGUIElement::setText(text ? text : L"");
    breakText();
}

void GUIStaticText::setOverrideFont(irr::gui::IGUIFont* font)
{
    // Setting the same font again must stop here: the drop below could free the font before the
    // grab if this label held its last reference.
    if (font == m_overrideFont)
        return;
    if (m_overrideFont)
        m_overrideFont->drop();
    m_overrideFont = font;
    if (m_overrideFont)
        m_overrideFont->grab();
    // Word widths depend on the font, so the old line breaks no longer hold.
    breakText();
}

void GUIStaticText::setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical)
{
    m_hAlign = horizontal;
    m_vAlign = vertical;
}

// Switching wrapping off leaves the old lines in m_brokenText, as breakText returns before
// clearing them; the measuring methods and draw test m_wordWrap before they read the lines.
void GUIStaticText::setWordWrap(bool enable)
{
    m_wordWrap = enable;
    breakText();
}

// The font must not be null. The spacing factor applies to a fixed height as well, and the result
// is cut to whole pixels: 15 pixels at 1.5 give 22. A factor of 0 counts as no factor.
s32 GUIStaticText::lineHeightOf(irr::gui::IGUIFont* font) const
{
    s32 height =
        m_lineHeight != 0 ? m_lineHeight : static_cast<s32>(font->getDimension(L"A").Height) + font->getKerningHeight();
    if (m_lineSpacing != 0.0f)
        height = static_cast<s32>(static_cast<float>(height) * m_lineSpacing);
    return height;
}

// Without wrapping the text counts as one line, even when it is empty. With wrapping the result
// follows the lines of the last breakText: three lines of 20 pixels give 60.
s32 GUIStaticText::getTextHeight() const
{
    irr::gui::IGUIFont* font = activeFont();
    if (!font)
        return 0;
    const s32 height = lineHeightOf(font);
    return m_wordWrap ? height * static_cast<s32>(m_brokenText.size()) : height;
}

s32 GUIStaticText::getTextWidth() const
{
    irr::gui::IGUIFont* font = activeFont();
    if (!font)
        return 0;
    if (!m_wordWrap)
        return static_cast<s32>(font->getDimension(Text.c_str()).Width);
    s32 widest = 0;
    for (irr::u32 i = 0; i < m_brokenText.size(); ++i)
        widest = std::max(widest, static_cast<s32>(font->getDimension(m_brokenText[i].c_str()).Width));
    return widest;
}

// The base call comes first because it can change RelativeRect, whose width decides where lines
// break.
void GUIStaticText::updateAbsolutePosition()
{
    IGUIElement::updateAbsolutePosition();
    breakText();
}

// Greedy wrapping: characters gather in word, the spaces before it in whitespace, and both move to
// line once the word ends and fits. A word is never split, so one wider than the label stays whole
// on its line.
void GUIStaticText::breakText()
{
    if (!m_wordWrap || !Environment || !Environment->getSkin())
        return;
    m_brokenText.clear();
    irr::gui::IGUIFont* font = activeFont();
    if (!font)
        return;
    // Remembered only for comparison, so that draw can notice that another font has become active
    // since.
    m_lastBreakFont = font;
    // The text gets 6 pixels less than the element's width: a label 106 wide wraps at 100.
    const s32 available = RelativeRect.getWidth() - 6;
    stringw line;
    stringw word;
    stringw whitespace;
    s32 width = 0;
    for (s32 i = 0; i < static_cast<s32>(Text.size()); ++i) {
        const s32 size = static_cast<s32>(Text.size());
        wchar_t c = Text[i];
        bool lineBreak = false;
        if (c == L'\r') {
            lineBreak = true;
            // The erase changes the stored Text, which is why the sizes are read again in each
            // pass. A later call finds a lone carriage return there, which breaks the line just
            // the same.
            if (i + 1 < size && Text[i + 1] == L'\n') {
                // The pair is one break: the line feed leaves the text itself.
                Text.erase(static_cast<irr::u32>(i + 1));
            }
            c = 0;
        } else if (c == L'\n') {
            lineBreak = true;
            c = 0;
        }
        const s32 last = static_cast<s32>(Text.size()) - 1;
        // The last character does not join word but falls through to flush it. For "abc", word
        // holds "ab", the c goes into whitespace, and the appends after the loop complete the
        // line.
        if (c != L' ' && c != 0 && i != last) {
            word.append(c);
            continue;
        }
        if (word.size() > 0) {
            const s32 whiteWidth = static_cast<s32>(font->getDimension(whitespace.c_str()).Width);
            const s32 wordWidth = static_cast<s32>(font->getDimension(word.c_str()).Width);
            // With 100 available, a line of 70, a space of 5 and a word of 30 make 105, so the
            // line is closed and the word starts the next with width 30. The spaces at the break
            // are dropped.
            if (width + whiteWidth + wordWidth > available) {
                m_brokenText.push_back(line);
                width = wordWidth;
                line = word;
            } else {
                line += whitespace;
                line += word;
                width += whiteWidth + wordWidth;
            }
            word = L"";
            whitespace = L"";
        }
        if (c != 0)
            whitespace.append(c);
        // A forced break closes the line even when it is empty, so blank lines in the text
        // survive.
        if (lineBreak) {
            line += whitespace;
            line += word;
            m_brokenText.push_back(line);
            line = L"";
            word = L"";
            whitespace = L"";
            width = 0;
        }
    }
    // The rest is pushed unconditionally, so empty text gives one empty line and text ending in a
    // line break gives an empty last line.
    line += whitespace;
    line += word;
    m_brokenText.push_back(line);
}

// Adds the label's own drawing inputs to those of the base. The active font goes in beside the
// override because, without an override, the skin's font can change while every member here stays
// the same.
void GUIStaticText::addPictureState(PictureSignature& signature) const
{
    GUIImage::addPictureState(signature);
    signature.add(m_hAlign);
    signature.add(m_vAlign);
    signature.add(m_border);
    signature.add(m_wordWrap);
    signature.add(m_background);
    signature.add(m_lineHeight);
    signature.add(m_lineSpacing);
    signature.add(m_backgroundColor);
    signature.add(m_overrideFont);
    signature.add(activeFont());
}

void GUIStaticText::draw()
{
    if (!IsVisible || !Environment || !Environment->getSkin())
        return;
    irr::gui::IGUISkin* skin = Environment->getSkin();
    irr::video::IVideoDriver* driver = Environment->getVideoDriver();
    recti frame = AbsoluteRect;
    if (m_background && driver)
        driver->draw2DRectangle(m_backgroundColor, frame, &AbsoluteClippingRect);
    if (m_border) {
        skin->draw3DSunkenPane(this, 0, true, false, frame, &AbsoluteClippingRect);
        // With a border, the left edge moves in so that the text keeps clear of the frame.
        frame.UpperLeftCorner.X += skin->getSize(irr::gui::EGDS_TEXT_DISTANCE_X);
    }
    irr::gui::IGUIFont* font = activeFont();
    const irr::video::SColor colour = effectiveColor(m_color);
    if (Text.size() > 0 && font) {
        if (m_wordWrap) {
            // The skin's font can change without any call to this label, so the breaks are checked
            // against the font about to be used.
            if (font != m_lastBreakFont)
                breakText();
            const s32 height = lineHeightOf(font);
            const s32 count = static_cast<s32>(m_brokenText.size());
            recti r = frame;
            // The whole block of lines is placed, not each line. In a frame from 0 to 100, three
            // lines of 20 start at 50 - 30 = 20 when centred and at 100 - 60 = 40 when aligned to
            // the bottom.
            if (m_vAlign == irr::gui::EGUIA_CENTER)
                r.UpperLeftCorner.Y = r.getCenter().Y - height * count / 2;
            else if (m_vAlign == irr::gui::EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.Y = r.LowerRightCorner.Y - height * count;
            // From here r is the box of a single line, moved down by one line height per pass.
            r.LowerRightCorner.Y = r.UpperLeftCorner.Y + height;
            for (s32 i = 0; i < count; ++i) {
                recti lineRect = r;
                // Right alignment moves the left edge by the measured width of this line; centring
                // is left to the font through its flag.
                if (m_hAlign == irr::gui::EGUIA_LOWERRIGHT)
                    lineRect.UpperLeftCorner.X =
                        frame.LowerRightCorner.X - static_cast<s32>(font->getDimension(m_brokenText[i].c_str()).Width);
                font->draw(m_brokenText[i], lineRect, colour, m_hAlign == irr::gui::EGUIA_CENTER, false,
                           NoClip ? nullptr : &AbsoluteClippingRect);
                r += irr::core::position2di(0, height);
            }
        } else {
            // A single line can leave vertical centring to the font too. Its position uses the
            // font's own height, without m_lineHeight or m_lineSpacing.
            recti r = frame;
            if (m_vAlign == irr::gui::EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.Y =
                    r.LowerRightCorner.Y - static_cast<s32>(font->getDimension(L"A").Height) - font->getKerningHeight();
            if (m_hAlign == irr::gui::EGUIA_LOWERRIGHT)
                r.UpperLeftCorner.X = r.LowerRightCorner.X - static_cast<s32>(font->getDimension(Text.c_str()).Width);
            font->draw(Text, r, colour, m_hAlign == irr::gui::EGUIA_CENTER, m_vAlign == irr::gui::EGUIA_CENTER,
                       NoClip ? nullptr : &AbsoluteClippingRect);
        }
    }
    // Calls the engine's base draw for the children and passes over GUIImage::draw, so no picture
    // is drawn over the text.
    IGUIElement::draw();
}

// The attribute names must match those read in deserializeAttributes. The text colour is stored as
// "OverrideColor".
void GUIStaticText::serializeAttributes(irr::io::IAttributes* out, irr::io::SAttributeReadWriteOptions* options) const
{
    IGUIElement::serializeAttributes(out, options);
    out->addString("Text", Text.c_str());
    out->addString("FontPath", m_fontPath.c_str());
    out->addBool("Border", m_border);
    out->addBool("WordWrap", m_wordWrap);
    out->addBool("Background", m_background);
    out->addColor("OverrideColor", m_color);
    out->addEnum("HTextAlign", m_hAlign, irr::gui::GUIAlignmentNames);
    out->addEnum("VTextAlign", m_vAlign, irr::gui::GUIAlignmentNames);
}

void GUIStaticText::deserializeAttributes(irr::io::IAttributes* in, irr::io::SAttributeReadWriteOptions* options)
{
    readEngineAttributes(in, options);
    m_storedVisible = IsVisible;
    // Read here but set at the very end, so that the text is broken with the loaded wrapping flag
    // and font.
    const stringw text = in->getAttributeAsStringW("Text");
    m_fontPath = in->getAttributeAsString("FontPath").c_str();
    m_border = in->getAttributeAsBool("Border");
    if (in->existsAttribute("OverrideColor"))
        m_color = in->getAttributeAsColor("OverrideColor");
    m_wordWrap = in->getAttributeAsBool("WordWrap");
    m_background = in->getAttributeAsBool("Background");
    const s32 h = in->getAttributeAsEnumeration("HTextAlign", irr::gui::GUIAlignmentNames);
    const s32 v = in->getAttributeAsEnumeration("VTextAlign", irr::gui::GUIAlignmentNames);
    // A negative index means that no name matched; it becomes 0, the upper left alignment.
    setTextAlignment(static_cast<irr::gui::EGUI_ALIGNMENT>(h < 0 ? 0 : h),
                     static_cast<irr::gui::EGUI_ALIGNMENT>(v < 0 ? 0 : v));
    // An empty or refused path keeps the current override font. If the font cannot be loaded, a
    // null override makes the label use the skin's font.
    if (!m_fontPath.empty() && Environment && isAllowedContentPath(m_fontPath.c_str(), getName(), "FontPath"))
        setOverrideFont(Environment->getFont(m_fontPath.c_str()));
    setText(text.c_str());
}
