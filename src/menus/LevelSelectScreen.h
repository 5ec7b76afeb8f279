#pragma once

// The menu that lists the levels of the level list and starts the chosen one. In demo mode a
// level that is not a first level asks whether to take the controls course first (yes: the
// course, then the level; no: the level; back: neither, the list stays).

#include "gui/GUIElementBase.h"
#include "gui/GUIMenuScreen.h"

#include <vector>

class DialogBox;
class GUIButton;
class LevelManager;
struct DialogBoxOption;

class LevelSelectScreen : public GUIMenuScreen
{
public:
    static constexpr const char* kControlsLevelPath = "Content/Levels/Church_DemoControls.irr";
    static constexpr irr::s32 kCloseSoundId = 4;

    // levels: whose level is started (null: the screen lists but starts nothing).
    LevelSelectScreen(GUIScreen* relatedScreen, irr::gui::IGUIEnvironment* environment, bool menuFlag, int kindFilter,
                      LevelManager* levels);
    ~LevelSelectScreen() override;

    void open() override;
    void back(irr::gui::IGUIElement* button) override;
    void close() override;
    void bringListsToFront() override;

    const std::vector<GUIMenuButton*>& getOptions() const { return m_options; }
    GUIButton* getPressedOption() const { return m_pressedOption; }
    GUIButton* getHoveredOption() const { return m_hoveredOption; }
    irr::gui::IGUIElement* getPreselectedOption() const { return m_preselected; }
    DialogBox* getDemoQuestion() const;
    // A level's button was pressed (its clicked Event).
    void onLevelPressed(GUIButton* button);
    void onDemoChoice(const DialogBoxOption* option, DialogBox* box);

private:
    void onOptionFocused(GUIButton* button) { m_hoveredOption = button; }
    void startOutros();
    void startChosenLevel();

    std::vector<GUIMenuButton*> m_options; // children of the option list
    GUIButton* m_pressedOption = nullptr;
    GUIButton* m_hoveredOption = nullptr;
    irr::gui::IGUIElement* m_preselected = nullptr;
    GUIElementHandle<DialogBox> m_demoQuestion; // the screen manager holds it while it shows
    int m_kindFilter;
    LevelManager* m_levels;
    bool m_menuFlag;
};
