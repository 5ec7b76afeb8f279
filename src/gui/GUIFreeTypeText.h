#pragma once

// The rich text of every label, title, menu entry and notification: a static text drawn with
// the TrueType font, with an outline pass, a drop shadow, colour runs, inline pictures (emoji
// and input glyphs), strikethrough bars, a typewriter reveal, localisation keys, CJK-aware
// word wrap with an optional balanced mode and a shrink-to-fit scale. The markup is read once
// per text change; each wrapped line's glyphs are laid out once into a cache and replayed by
// every draw. A change lays the text out again in what the element already holds (the
// markup's result, the wrapped lines, the caches): a text that changes while shown (a clock,
// a counter) allocates only when it grows longer or into more lines than it ever had.

#include "gui/GUIStaticText.h"
#include "gui/font/CGUITTFont.h"
#include "gui/text/TextMarkup.h"

#include <string>
#include <vector>

class GUIFreeTypeText : public GUIStaticText
{
public:
    static constexpr const char* kStrikethroughPath = "Content/Screens/HUD/TextStrikethrough.dds";
    static constexpr const char* kColorsPath = "Content/Definitions/Colors.xml";
    static constexpr const char* kEmojiPath = "Content/Definitions/Emoji.xml";
    // The characters the fonts show as emoji pictures: attributes named "U+" and the code in
    // hexadecimal, each holding an emoji name of kEmojiPath.
    static constexpr const char* kPictureCharactersPath = "Content/Definitions/PictureCharacters.xml";
    // The shrink-to-fit search never goes below this scale.
    static constexpr float kMinimumFitScale = 0.05f;

    GUIFreeTypeText(const wchar_t* text, bool border, irr::gui::IGUIEnvironment* environment,
                    irr::gui::IGUIElement* parent, irr::s32 id, const irr::core::recti& rectangle,
                    bool background = false);
    ~GUIFreeTypeText() override;

    void draw() override;
    // Compares with the text given last (the source), not with the shown text.
    void setText(const wchar_t* text) override;
    const irr::c8* getTypeName() const override { return "GUIFreeTypeText"; }
    void addPictureState(PictureSignature& signature) const override;
    void serializeAttributes(irr::io::IAttributes* out,
                             irr::io::SAttributeReadWriteOptions* options = nullptr) const override;
    void deserializeAttributes(irr::io::IAttributes* in,
                               irr::io::SAttributeReadWriteOptions* options = nullptr) override;
    void setOverrideFont(irr::gui::IGUIFont* font) override;
    void setTextAlignment(irr::gui::EGUI_ALIGNMENT horizontal, irr::gui::EGUI_ALIGNMENT vertical) override;
    void setWordWrap(bool enable) override;
    irr::s32 getTextHeight() const override { return m_textHeight; }
    irr::s32 getTextWidth() const override { return m_textWidth; }
    void breakText() override;
    void updateAbsolutePosition() override;

    void setBackgroundPieces(irr::video::ITexture* middle, irr::video::ITexture* left, irr::video::ITexture* right);
    void rebuildLineCaches();
    // A font file, or a font name of the current language when the path has no ".".
    void setFont(const std::string& path, irr::s32 size);
    void setBalancedWrap(bool balanced);
    irr::s32 getScaledTextWidth() const;
    irr::s32 getScaledTextHeight() const;
    irr::s32 getLineCount() const;

    void setTextAlpha(irr::u32 alpha);
    void setOutlineThickness(irr::s32 pixels);
    void setTextScaleFromHeight(irr::s32 pixels);
    // Lines this many pixels apart (times the text scale) in whatever font, wrapped or not:
    // unwrapped lines are then drawn one by one instead of at the font's own line advance,
    // which is only its ascender. 0 goes back to the font's spacing.
    void setLineSpacingFromHeight(irr::s32 pixels);
    irr::s32 getLineSpacingHeight() const { return m_lineSpacingHeight; }
    void setGlyphColour(irr::video::SColor colour);
    irr::video::SColor getGlyphColour() const { return m_glyphColour; }
    void resetFont();
    irr::core::recti getTextRect() const;
    bool hasSameImages(const GUIFreeTypeText* other) const;
    // The markup again on the text given last: after a language or input device change.
    void refreshMarkup();

    // ---- looks ----
    void setOutlineColour(irr::video::SColor colour) { m_outlineColour = colour; }
    irr::video::SColor getOutlineColour() const { return m_outlineColour; }
    void setTextShadowColour(irr::video::SColor colour) { m_textShadowColour = colour; }
    void setRevealCount(irr::s32 count) { m_revealCount = count; }
    irr::s32 getRevealCount() const { return m_revealCount; }
    void setStrikethrough(bool on) { m_strikethrough = on; }
    void setUpperCase(bool on) { m_upperCase = on; }
    // Off: the text shows exactly as given ("$" keys, tags and emoji names are not read).
    void setMarkupEnabled(bool on);
    bool isMarkupEnabled() const { return m_markupEnabled; }
    void setFitBackground(bool width, bool height) { m_boxFitsWidth = width, m_boxFitsHeight = height; }
    void setLineExtra(irr::s32 pixels) { m_lineExtra = pixels; }
    // Shrink to fit: the element's width (and height) less twice the margins, starting from the
    // scale (0: from 1 for the width, from the current scale for the height). A fit runs when
    // its own value or its scale is not 0, and a non-zero scale also caps the result; the text
    // is measured again in setText.
    void setFitWidth(float scale, irr::s32 margin, float fit = 0.0f)
    {
        m_fitWidthScale = scale, m_fitMarginX = margin, m_fitWidth = fit;
    }
    void setFitHeight(float scale, irr::s32 margin, float fit = 0.0f)
    {
        m_fitHeightScale = scale, m_fitMarginY = margin, m_fitHeight = fit;
    }
    void setMaximumScale(float scale) { m_maximumScale = scale; }
    void setTextScale(float scale) { m_textScale = scale; }
    float getTextScale() const { return m_textScale; }
    irr::s32 getFontSize() const { return m_fontSize; }
    const std::string& getFontPath() const { return m_fontPath; }
    irr::s32 getOutlineThickness() const { return m_outlineThickness; }

    // ---- what the markup and the wrap made (for the screens that place things by them) ----
    const std::wstring& getSourceText() const { return m_sourceText; }
    const std::vector<MarkupColourRun>& getColourRuns() const { return m_markup.colours; }
    const std::vector<MarkupImageRun>& getImageRuns() const { return m_markup.images; }
    CGUITTFont* getMainFont() const { return m_mainFont; }
    // How often the line caches were laid out: a draw of an unchanged text lays out nothing.
    irr::u32 getLineCacheBuilds() const { return m_lineCacheBuilds; }
    // The word-by-word fill at a width in the main font (text scale applied).
    std::vector<std::wstring> breakTextAtWidth(irr::s32 limit);

protected:
    void loadFont(const std::string& oldPath, irr::s32 oldSize, irr::s32 oldThickness);
    void useOwnKerning() const;
    void measureText();
    void fitText();
    // Each shown line's recorded layout in one font; the layouts past count keep their room.
    struct LineCaches
    {
        std::vector<TTLineLayout> layouts;
        std::size_t count = 0;
    };

    // The hooks' functions are made once; the picture characters and the placeholder width
    // are read again in place.
    void refreshMarkupHooks();
    void applyMarkup();
    // The word-by-word fill at a width into the first entries of lines; returns their count.
    std::size_t wrapLines(irr::s32 limit, std::vector<std::wstring>& lines);
    void clearLineCaches();
    void buildLineCache(CGUITTFont* font, LineCaches& caches);
    void drawText(irr::core::recti rect, irr::video::SColor colour, bool images, bool colours, bool outline);
    void drawBackgroundBox(irr::video::SColor colour, irr::video::SColor overlay);
    irr::s32 textLineHeight() const;
    // The shown lines into m_drawLines: the wrapped ones, the text cut at its breaks (a line
    // spacing without wrap), or the whole text.
    void gatherShownLines();

    std::wstring m_sourceText;
    std::string m_fontPath;
    irr::s32 m_fontSize = 22;
    irr::s32 m_kerningWidth = -1;
    irr::s32 m_aHeight = 0;
    irr::s32 m_outlineAHeight = 0;
    irr::s32 m_revealCount = -1;
    irr::s32 m_outlineThickness = 0;
    float m_textScale = 1.0f;
    float m_secondScale = 1.0f;
    irr::s32 m_textWidth = 0;
    irr::s32 m_textHeight = 0;
    irr::s32 m_ajHeight = 0;
    TextMarkupHooks m_hooks;
    TextMarkupResult m_markup;
    // Wrapped lines: the first m_wrapCount (none without word wrap); m_triedLines holds a
    // balanced wrap's tries.
    std::vector<std::wstring> m_lines;
    std::size_t m_wrapCount = 0;
    std::vector<std::wstring> m_triedLines;
    std::wstring m_wrapLine;
    std::wstring m_wrapWord;
    LineCaches m_mainCaches;
    LineCaches m_outlineCaches;
    // What the caches were recorded from (the first m_drawLineCount), and the runs handed to
    // the font while drawing: kept between frames so that drawing text allocates nothing.
    std::vector<irr::core::stringw> m_drawLines;
    std::size_t m_drawLineCount = 0;
    TTColourRuns m_drawColourRuns;
    TTInlineIcons m_drawIcons;
    std::vector<irr::core::recti> m_strikeRuns;
    irr::video::SColor m_imageTint{0xFFFFFFFF};
    irr::video::ITexture* m_pieces[6] = {}; // middle, left, right and their overlays; grabbed
    irr::video::ITexture* m_strikeTexture = nullptr;
    irr::video::SColor m_textShadowColour{0xFF000000};
    irr::video::SColor m_outlineColour{0xFF000000};
    irr::video::SColor m_glyphColour{0xFFFFFFFF};
    float m_fitWidth = 0.0f;
    float m_fitWidthScale = 0.0f;
    irr::s32 m_fitMarginX = 0;
    float m_fitHeight = 0.0f;
    float m_fitHeightScale = 0.0f;
    irr::s32 m_fitMarginY = 0;
    float m_maximumScale = 0.0f;
    irr::s32 m_lineExtra = 0;
    irr::s32 m_lineSpacingHeight = 0;
    bool m_boxFitsWidth = false; // the background box takes the text's width
    bool m_boxFitsHeight = false;
    bool m_balancedWrap = false;
    bool m_strikethrough = false;
    bool m_upperCase = false;
    bool m_markupEnabled = true;
    CGUITTFont* m_mainFont = nullptr;    // grabbed
    CGUITTFont* m_outlineFont = nullptr; // grabbed
    irr::u32 m_lineCacheBuilds = 0;
};
