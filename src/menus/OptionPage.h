#pragma once

// The common ground of the option pages: the mode they were opened in (front end or in game),
// the column of setting rows, the confirmation and notice dialogs, and leaving (Config.xml is
// written whenever a page closes; a front-end page that needs a new engine device restarts the
// game instead). Each page builds its rows in buildContents(); the rows fire their handlers
// only after the page set their initial value, so building a page never writes a setting.

#include "gui/GUIMenuScreen.h"

#include <functional>
#include <vector>

class GUIOptionCycle;
class GUIOptionSlider;
class NoticeDialogBox;

class OptionPage : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kMenuWidth = 600;
    static constexpr irr::s32 kRowHeight = 36;
    // The first row's top, this many layout pixels above the reference height.
    static constexpr irr::s32 kFirstRowAboveBottom = 585;
    static constexpr irr::s32 kVisibleRows = 15;
    // Two-state rows: off (value 0) and on (value 1).
    static constexpr irr::s32 kOffText = 101;
    static constexpr irr::s32 kOnText = 100;

    // titleString: the page title's string id. The constructor does not build: the concrete
    // page's constructor calls open() once its own fields are set.
    OptionPage(GUIScreen* parentScreen, irr::gui::IGUIEnvironment* environment, bool isFrontEnd, irr::s32 titleString,
               irr::s32 menuWidth = kMenuWidth);

    bool isFrontEnd() const { return m_isFrontEnd; }
    // The page's changes need a new engine device (only the display page says so).
    virtual bool needsRestart() const { return false; }

    // Frame (layout mode 1), title, rows, layout, the first row focused, one render.
    void open() override;
    virtual void buildContents() = 0;
    // The title: string titleString unless a page names its own.
    virtual irr::core::stringw titleText() const { return text(m_titleString); }
    // The page becomes the front screen again: it closes for good next time.
    void activate() override;
    // Outro and the back sound; close() runs when the outro ends.
    void back(irr::gui::IGUIElement* button) override;
    // Config.xml; then in the front end with needsRestart the game restarts (the page stays),
    // otherwise the page is popped and deleted.
    void close() override;
    // The rows wake and sleep with the page; headings stay inert either way.
    void setInteractive(bool interactive) override;

    // ---- rows, top to bottom ----
    // Where row k goes: left edge of the option list, the first row's top, 36 pixels a row.
    irr::core::recti rowRect(irr::s32 row, irr::s32 width) const;
    // A cycle captioned with string labelId; its description (shown while focused) is string
    // descriptionId, none for 0. Width in layout pixels (scaled here). Registered as a row.
    GUIOptionCycle* addCycleRow(irr::s32 labelId, irr::s32 descriptionId, irr::s32 width);
    GUIOptionCycle* addCycleRow(const wchar_t* label, const wchar_t* description, irr::s32 width);
    // The two choices off (0) and on (1).
    static void addOffOn(GUIOptionCycle* cycle);
    // Adds the choices (string id, value) in display order.
    static void addChoices(GUIOptionCycle* cycle, std::initializer_list<std::pair<irr::s32, irr::s32>> choices);
    GUIOptionSlider* addSliderRow(irr::s32 labelId, irr::s32 descriptionId, irr::s32 width, irr::s32 minimum,
                                  irr::s32 maximum, irr::s32 value);
    // A pressable row; width 0 is the menu's option width. Its words take the other rows' font
    // ("MenuSmall", whose line fits a row) unless another is named.
    GUIMenuButton* addButtonRow(const wchar_t* text, irr::s32 descriptionId, irr::s32 width,
                                const char* fontName = nullptr);
    // An inert heading: disabled, label 10 pixels left, no highlight; the focus skips it.
    GUIMenuButton* addHeaderRow(irr::s32 labelId);
    // Registers a made row as the next focus stop.
    void addOptionRow(irr::gui::IGUIElement* row);
    irr::s32 getRowCount() const;
    irr::gui::IGUIElement* getRow(irr::s32 index) const;

    // ---- dialogs, pushed over the page ----
    // Body string bodyId, confirm (102) and decline (103, focused, also the back input's
    // choice); onConfirm runs only for the first.
    NoticeDialogBox* pushConfirmation(irr::s32 bodyId, std::function<void()> onConfirm);
    // Body string bodyId and one option, string 126; onChosen runs when it is chosen.
    NoticeDialogBox* pushNotice(irr::s32 bodyId, std::function<void()> onChosen = {});

    // The language's text of a string id (empty without a LanguageManager).
    static irr::core::stringw text(irr::s32 id);

protected:
    void onDialogChosen(const struct DialogBoxOption* option, class DialogBox* box);
    // Pushes the made dialog over the page; its choice runs action (only the first option's when
    // confirmOnly).
    NoticeDialogBox* pushDialog(NoticeDialogBox* box, std::function<void()> action, bool confirmOnly);

    struct PendingDialog
    {
        DialogBox* box;
        std::function<void()> action;
        bool confirmOnly;
    };
    std::vector<PendingDialog> m_dialogs;

    // The device timer's time, for the render after building.
    static irr::u32 deviceTime();

    std::vector<GUIMenuButton*> m_headers; // rows of the option list
    irr::s32 m_titleString;
    irr::s32 m_rowCount = 0;
    bool m_isFrontEnd;
};
