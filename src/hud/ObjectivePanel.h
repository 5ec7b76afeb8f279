#pragma once

// A menu-like screen that the ScreenManager draws during loading frames: a full-screen
// background and one centred objective line in the upper part of the screen, drawn twice (a
// shadow and the text) in the font "Objective". Outside its own draw it counts as hidden, so it
// never takes focus or input. Nothing here fills its texts.

#include "gui/GUIMenuScreen.h"

class GUIFreeTypeText;
class GUIImage;

class ObjectivePanel : public GUIMenuScreen
{
public:
    ObjectivePanel(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);
    ~ObjectivePanel() override;

    void draw() override;
    void setVisible(bool visible) override;
    void open() override {}
    const irr::c8* getTypeName() const override { return "ObjectivePanel"; }
    // Empties the children and builds them again for the current screen size.
    void rebuildLayout();
    void build();
    // Where the objective line goes on the current screen (its width never below 0).
    static irr::core::recti textRect();

    GUIImage* getBackground() const { return m_background; }
    GUIFreeTypeText* getObjectiveText() const { return m_objectiveText; }
    GUIFreeTypeText* getObjectiveShadow() const { return m_objectiveShadow; }
    bool isDrawOnly() const { return m_drawOnly; }
    bool wantsVisible() const { return m_wantVisible; }

private:
    GUIImage* m_background = nullptr;
    GUIFreeTypeText* m_objectiveText = nullptr;
    GUIFreeTypeText* m_objectiveShadow = nullptr;
    bool m_drawOnly = true;
    bool m_wantVisible = true;
};
