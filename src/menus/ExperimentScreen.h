#pragma once

// The experiment screen: a resident that was transformed before tries, for free, any creature
// of its feeding history. Choosing one opens the limb selection in experiment mode; nothing
// is taken from the inventory and no quest moves. Its toggle switches the resident's
// randomize mode once that is unlocked.

#include "menus/ResidentMenuScreen.h"

#include <string>
#include <vector>

class BlorvinObject;
class GUIButton;

// One creature of the history while the list is built.
struct ExperimentEntry
{
    std::wstring sortName; // the localised first name
    std::wstring label;    // emoji icon and first name
    std::string path;      // "Content/Definitions/Bugs/" + name + ".xml"
};

class ExperimentScreen : public ResidentMenuScreen
{
public:
    static constexpr const char* kHistoryFolder = "Content/Definitions/Bugs/";
    static constexpr float kIntroSeconds = 0.4f;

    ExperimentScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, BlorvinObject* resident, bool flag);
    ~ExperimentScreen() override;

    // The open experiment screen, or null.
    static ExperimentScreen* getInstance();

    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    void update() override;
    void open() override;
    void buildContents();
    void chooseCreature(GUIButton* option);

    // The history's plain names (split at ";", empty pieces skipped; a name that is not plain
    // is left out with one warning).
    static std::vector<std::string> splitHistory(const char* history);
    // Code unit by code unit, the smaller first; on a common prefix the shorter first.
    static bool sortsBefore(const ExperimentEntry& a, const ExperimentEntry& b);
    // The history's creatures whose definitions load, sorted by their localised names.
    static std::vector<ExperimentEntry> collectEntries(const char* history);

protected:
    // A click on the back prompt goes back as "Menu Back" does (the key itself is read in update).
    void back(irr::gui::IGUIElement* button) override;
    // A click on the toggle prompt switches the randomize mode.
    void onAction(irr::gui::IGUIElement* button) override;

    irr::s32 m_menuToggleAction = -1;
    bool m_toggleClicked = false;
};
