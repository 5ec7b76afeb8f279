#pragma once

#include <IReferenceCounted.h>

#include <string>

namespace irr::gui {
class IGUIElement;
}

// A named animator that a GUIImage owns and updates once per frame. The owner drops and
// removes it after the update in which it reports itself finished.
class GUIElementAnimator : public irr::IReferenceCounted
{
public:
    GUIElementAnimator() = default;
    ~GUIElementAnimator() override = default;
    GUIElementAnimator(const GUIElementAnimator&) = delete;
    GUIElementAnimator& operator=(const GUIElementAnimator&) = delete;

    // timeRunning is false while the game clock stands still (the window lost the focus).
    virtual void update(irr::gui::IGUIElement* owner, bool timeRunning) = 0;
    virtual void stop() {}

    const std::string& getName() const { return m_name; }
    void setName(const std::string& name) { m_name = name; }
    bool isFinished() const { return m_finished; }

protected:
    std::string m_name;
    bool m_finished = false;
    bool m_autoRemove = false;
};
