#pragma once

// A modal screen that asks the player to pick one of its options and hands the pick to
// whoever opened it: first through optionChosenEvent, then optionChosenCallback, once the
// outro has run. A back press without a default pick delivers the default option (index -1).
// NoticeDialogBox is the confirmation pop-up: a title, a body and a row of buttons.

#include "core/Callback.h"
#include "gui/GUIMenuScreen.h"

#include <string>
#include <vector>

class GUIFreeTypeText;
class GUIHighlightButton;
class GUITween;

enum class DialogBoxMode : irr::s32
{
    Plain = 0,
    Notice = 1,
    Choice = 2,
    Inventory = 3,
    Clue = 4,
};

struct DialogBoxOption
{
    irr::core::stringw text;
    irr::core::stringw detailText;
    irr::video::SColor highlightColor{0};
    std::string key;
    irr::s32 targetId = 0;
    irr::s32 index = -1;
    irr::s32 value = 0;
    bool used = false;
    bool focusFirst = false;
    bool isBackOption = false;
};

class DialogBox : public GUIMenuScreen
{
public:
    static constexpr irr::s32 kDefaultChooseSound = 8;
    // A click this many reference pixels around a choice's rows still counts as inside.
    static constexpr irr::s32 kOutsideClickMargin = 50;

    DialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
              const std::vector<DialogBoxOption>& options, DialogBoxMode mode, bool side);
    ~DialogBox() override;

    bool OnEvent(const irr::SEvent& event) override;
    void onClosed() override;
    void update() override;
    void close() override;
    void back(irr::gui::IGUIElement* button) override { chooseOption(nullptr); }
    void open() override { createDialogLayout(); }
    // The option whose row is element is picked (null: back, the pick stays as it is).
    virtual void chooseOption(irr::gui::IGUIElement* element);
    virtual void createDialogLayout();
    // The option rows: menu entries, styled as answers in Choice boxes.
    virtual void buildOptions();
    virtual irr::gui::IGUIElement* getOptionElement(irr::s32 index) const;
    virtual irr::s32 getOptionElementCount() const;

    void appendOptions(const std::vector<DialogBoxOption>& options);
    bool hasOptionFor(irr::s32 targetId, const std::string& key) const;
    void markOptionUsed(const std::string& key, irr::s32 targetId, irr::s32 optionIndex);

    DialogBoxMode getMode() const { return m_mode; }
    irr::s32 getChosenIndex() const { return m_chosenIndex; }
    const std::vector<DialogBoxOption>& getOptions() const { return m_options; }
    void setCloseOnChoice(bool close) { m_closeOnChoice = close; }
    bool getCloseOnChoice() const { return m_closeOnChoice; }
    void setChooseSound(irr::s32 id) { m_chooseSound = id; }
    bool isInputUnblocked() const { return m_inputUnblocked; }

    Event<const DialogBoxOption*, DialogBox*> optionChosenEvent;
    Callback<const DialogBoxOption*, DialogBox*> optionChosenCallback;

    // The pointer to the focused row, near its right end (the box's centre without a focus);
    // it moves at once while the mouse is in use.
    void placePointerOnFocus();

    // An answer's text as its row shows it: without line breaks and tabs.
    static irr::core::stringw choiceText(const irr::core::stringw& text);

protected:
    void finishChoiceLayout();
    // Choice boxes without a back option start on the first answer not yet taken.
    void focusFirstUnused();
    // Steps 1 to 3 of the delivery: the event, then the callback.
    void deliverResult();
    void liftActionBlock();
    void onOptionPressed(GUIButton* button) { chooseOption(button); }

    irr::core::stringw m_title;
    irr::core::stringw m_subText;
    std::vector<DialogBoxOption> m_options;
    DialogBoxMode m_mode;
    irr::s32 m_chosenIndex = -1;
    irr::s32 m_chooseSound = kDefaultChooseSound;
    bool m_closeOnChoice = true;
    bool m_inputUnblocked = true;
};

class NoticeDialogBox : public DialogBox
{
public:
    static constexpr const char* kPanelTexture = "Content/Screens/Journal/NotificationPopUp.dds";
    static constexpr const char* kAlertTexture = "Content/Screens/Journal/Important.dds";
    static constexpr const char* kTitleBackingTexture = "Content/Screens/Interview/StrokeSliceable.dds";
    static constexpr const char* kButtonTexture = "Content/Screens/Interview/StrokeSliceable.dds";
    static constexpr const char* kButtonHighlightTexture = "Content/Screens/Interview/HighlightSliceable.dds";

    NoticeDialogBox(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, const wchar_t* title,
                    const wchar_t* body, const std::vector<DialogBoxOption>& options,
                    DialogBoxMode mode = DialogBoxMode::Notice);

    void open() override {}
    void draw() override;
    irr::gui::IGUIElement* getOptionElement(irr::s32 index) const override;
    irr::s32 getOptionElementCount() const override;
    // A button's (or a tile's) element id is its option's index.
    virtual void chooseIndex(irr::s32 index);

    const irr::core::stringw& getBody() const { return m_body; }
    // The frame behind the body ("DialogBoxBg") and the rest of the notice's parts.
    GUIImage* getPanel() const { return m_panel; }
    GUIImage* getHolder() const { return m_holder; }
    GUIImage* getAlert() const { return m_alert; }
    GUIImage* getTitleBacking() const { return m_titleBG; }
    GUIFreeTypeText* getBodyText() const { return m_bodyText; }
    void setContext(void* context) { m_context = context; }
    void* getContext() const { return m_context; }

protected:
    void buildNoticeLayout();
    void startOpenAnimation();
    // Every part fades, the chosen entry shrinks away and the alert sign closes.
    void startCloseAnimation(irr::s32 chosen);
    void alertSize(GUITween* tween, bool opening) const;
    void onButtonPressed(GUIButton* button);

    irr::core::stringw m_body;
    std::vector<GUIHighlightButton*> m_buttons; // children of the panel
    GUIImage* m_holder = nullptr;               // children of the box (or of each other)
    GUIImage* m_panel = nullptr;
    GUIImage* m_alert = nullptr;
    GUIImage* m_titleBG = nullptr;
    GUIFreeTypeText* m_titleLabel = nullptr;
    GUIFreeTypeText* m_bodyText = nullptr;
    irr::core::position2di m_alertCentre;
    void* m_context = nullptr;
};
