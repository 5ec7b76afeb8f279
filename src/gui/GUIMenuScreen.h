#pragma once

// The base of the menu-like screens: a column of option buttons in a GUIMenuList (or in a
// GUIScrollList that a subclass adds in place of or beside it), a title, a footer that shows
// the focused option's tooltip, three layout modes (0 a plain column, 1 a centred column, 2 a
// side panel that slides in) and the rebuild on a language change. Subclasses build their
// content in open() and answer back().

#include "gui/GUIMenuButton.h"
#include "gui/GUIScreen.h"

#include <vector>

class GUIButton;
class GUIFreeTypeText;
class GUIMenuList;
class GUIScrollList;

class GUIMenuScreen : public GUIScreen
{
public:
    static constexpr const char* kFooterTexture = "Content/Models/Editor/White.dds";
    static constexpr const char* kBackIconTexture = "Content/Screens/Buttons/BackButton2.png";
    static constexpr const char* kBackIconLitTexture = "Content/Screens/Buttons/BackButton1.png";

    GUIMenuScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment, bool menuFlag, bool anchoredRight,
                  irr::s32 width);

    virtual irr::s32 getOptionStyle() const { return m_optionStyle; }
    virtual bool isAnchoredRight() const { return m_anchoredRight; }
    virtual void open() = 0;
    // New options go to the scroll list when there is one, else to the option list.
    virtual void appendOption(irr::gui::IGUIElement* element);
    virtual void insertOption(irr::gui::IGUIElement* element, irr::s32 index);
    // From both lists; the element stays in the GUI.
    virtual void removeOption(irr::gui::IGUIElement* element);
    // Links the options for navigation and focuses the first enabled one; preferred wins.
    virtual void selectInitialFocus(irr::gui::IGUIElement* preferred);
    virtual void unlinkOptions();
    virtual void setContentVisible(bool visible);
    virtual void bringListsToFront();

    void draw() override;
    void update() override;
    void startOutro(float duration) override;
    void onIntroFinished() override { closeNow(); }
    void close() override;
    void setInteractive(bool interactive) override;
    void onLanguageChanged() override;
    // The layout's sizes follow the window's height; the footer and the column follow at the
    // next createLayout, which the language reload's open() runs.
    void onScreenResized(float heightRatio) override;
    // In layout mode 2 the back prompt is a menu entry with an arrow icon above the column.
    void createBackButton() override;
    // Above the tooltip bar: the prompts' text stays off the tooltip's.
    irr::s32 promptFloor() const override;
    irr::s32 getLayoutMode() const override { return m_layoutMode; }
    bool isMenuRightAligned() const override { return m_anchoredRight; }
    irr::s32 getMenuWidth() const override { return m_menuWidth; }

    void createLayout(irr::s32 style);
    // Where the tooltip bar lies along the bottom, above the safe area's margin.
    irr::core::recti footerRect() const;
    // The screen's one scroll list, made on the first call; later calls return it unchanged.
    // A language change puts it away (hidden, with its items), so open() makes a new one.
    GUIScrollList* createScrollList(const irr::core::recti& rectangle);
    GUIMenuButton* createOptionButton(const wchar_t* text);
    // A new option whose press calls fn on object.
    template <typename C>
    GUIMenuButton* addOption(const wchar_t* text, C* object, void (C::*fn)(GUIButton*));
    // The same in another font than the options' own, for that one row.
    template <typename C>
    GUIMenuButton* addOptionWithFont(const wchar_t* text, const char* fontName, C* object, void (C::*fn)(GUIButton*));
    void setTitle(const wchar_t* text);
    void setTitleWithFont(const wchar_t* text, irr::gui::IGUIFont* font);
    void setTooltipText(const wchar_t* text);
    // The side panel's slide (layout mode 2 only).
    void updateLayout();
    void closeNow();

    // The options are the scroll list's items when there is a scroll list, else the option
    // list's rows; the count is always that of the list getOption reads.
    irr::gui::IGUIElement* getOption(irr::s32 index) const;
    irr::s32 getOptionCount() const;
    // The index in whichever list holds the element; -1 in neither.
    irr::s32 indexOfOption(const irr::gui::IGUIElement* element) const;
    irr::s32 getFocusedOptionIndex() const;
    // Where that option lies on the screen; false when there is none.
    bool getOptionRect(irr::s32 index, irr::core::recti& rect) const;

    GUIMenuList* getOptionList() const { return m_optionList; }
    GUIScrollList* getScrollList() const { return m_scrollList; }
    GUIFreeTypeText* getTitleText() const { return m_titleText; }
    GUIFreeTypeText* getTooltipText() const { return m_tooltipText; }
    GUIImage* getTooltipBar() const { return m_tooltipBar; }
    GUIImage* getTitleBacking() const { return m_titleBacking; }
    GUIImage* getColumnPanel() const { return m_columnPanel; }
    GUIMenuButton* getBackPrompt() const { return m_backPrompt; }
    irr::s32 getMenuX() const { return m_menuX; }
    irr::s32 getOptionWidth() const { return m_optionWidth; }
    irr::s32 getOptionHeight() const { return m_optionHeight; }
    irr::s32 getOptionSpacing() const { return m_optionSpacing; }
    irr::s32 getListX() const { return m_listX; }
    irr::s32 getListY() const { return m_listY; }
    irr::s32 getListYOffset() const { return m_listYOffset; }
    irr::core::position2di getListOrigin() const { return m_listOrigin; }
    void setOptionHeight(irr::s32 height) { m_optionHeight = height; }
    void setOptionWidth(irr::s32 width) { m_optionWidth = width; }
    void setOptionSpacing(irr::s32 spacing) { m_optionSpacing = spacing; }
    void setOptionFont(irr::gui::IGUIFont* font) { m_optionFont = font; }
    void setListX(irr::s32 x);
    void setListY(irr::s32 y);
    void setListOrigin(irr::s32 x, irr::s32 y) { m_listOrigin = irr::core::position2di(x, y); }
    void setLayoutMode(irr::s32 mode);
    // The option list's window and the scroll list's grid rows.
    void setVisibleRowCount(irr::s32 rows);
    void setAlwaysDraw(bool always) { m_alwaysDraw = always; }
    bool getAlwaysDraw() const { return m_alwaysDraw; }

protected:
    void moveOptionList();
    // For a screen that shows no menu rows of its own but keeps the menu working: the title, its
    // backing and the option list the base built wait two screen heights up. Runs again after a
    // layout, which puts them back in place.
    void moveMenuFrameAway();
    // The title's place and height from its text, and its backing behind it.
    void placeTitle();
    void onBackPrompt(GUIButton*) { back(m_backPrompt); }
    // Every option of the scroll list, then of the option list.
    std::vector<irr::gui::IGUIElement*> allOptions() const;

    GUIMenuList* m_optionList = nullptr; // children of the screen
    GUIScrollList* m_scrollList = nullptr;
    GUIFreeTypeText* m_titleText = nullptr;
    GUIImage* m_titleBacking = nullptr;
    GUIImage* m_columnPanel = nullptr;     // imageless: it marks the column in the tree
    GUIMenuButton* m_backPrompt = nullptr; // layout mode 2's back entry
    GUIFreeTypeText* m_tooltipText = nullptr;
    GUIImage* m_tooltipBar = nullptr;
    irr::gui::IGUIFont* m_optionFont = nullptr;
    irr::s32 m_layoutMode = 1;
    irr::s32 m_optionStyle = 0;
    irr::s32 m_menuWidth;
    irr::s32 m_menuX;
    irr::s32 m_optionWidth;
    irr::s32 m_optionHeight;
    irr::s32 m_optionSpacing = 0;
    irr::s32 m_listX;
    irr::s32 m_listY;
    irr::s32 m_listYOffset = 0;
    irr::s32 m_footerHeight;
    irr::core::position2di m_listOrigin{0, 0};
    bool m_anchoredRight;
    bool m_alwaysDraw = false;
    bool m_linkVertical = true;
    bool m_linkHorizontal = false;
    bool m_menuFlag;
};

template <typename C>
GUIMenuButton* GUIMenuScreen::addOption(const wchar_t* text, C* object, void (C::*fn)(GUIButton*))
{
    GUIMenuButton* button = createOptionButton(text);
    if (button && object && fn)
        button->clickedEvent.addHandler(object, fn);
    return button;
}

template <typename C>
GUIMenuButton* GUIMenuScreen::addOptionWithFont(const wchar_t* text, const char* fontName, C* object,
                                                void (C::*fn)(GUIButton*))
{
    irr::gui::IGUIFont* saved = m_optionFont;
    if (irr::gui::IGUIFont* font = getNamedFont(fontName))
        m_optionFont = font;
    GUIMenuButton* button = addOption(text, object, fn);
    m_optionFont = saved;
    return button;
}
