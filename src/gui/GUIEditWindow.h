#pragma once

// The GUI editor's tool window: a title bar that drags it (never resized with the pointer)
// over one tab control with a "Tools" tab. It has no close, minimise or maximise buttons.

#include <IGUIWindow.h>

class GUIEditWindow : public irr::gui::IGUIWindow
{
public:
    static constexpr const char* kTypeName = "GUIEditWindow";

    GUIEditWindow(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent);

    bool OnEvent(const irr::SEvent& event) override;
    void draw() override;
    const irr::c8* getTypeName() const override { return kTypeName; }

    irr::gui::IGUIButton* getCloseButton() const override { return nullptr; }
    irr::gui::IGUIButton* getMinimizeButton() const override { return nullptr; }
    irr::gui::IGUIButton* getMaximizeButton() const override { return nullptr; }
    bool isDraggable() const override { return m_draggable; }
    void setDraggable(bool draggable) override;
    void setDrawBackground(bool) override {}
    bool getDrawBackground() const override { return true; }
    void setDrawTitlebar(bool) override {}
    bool getDrawTitlebar() const override { return true; }
    irr::core::recti getClientRect() const override { return {}; }

    // The editor's selection changed; the window shows nothing of it yet.
    virtual void onSelectionChanged(irr::gui::IGUIElement* selected) { (void)selected; }

    bool isDragging() const { return m_dragging; }

private:
    irr::core::position2di m_dragStart;
    bool m_dragging = false;
    bool m_draggable = true;
};
