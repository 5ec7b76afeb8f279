#pragma once

// Puts the loading screen over the game: its clock, the render targets and transition shader
// it draws with, and a plain GUI element on top of the interface that draws its transitions.

namespace irr {
class IrrlichtDevice;
namespace gui {
class IGUIElement;
}
} // namespace irr

class EffectHandler;
class LoadingScreen;
class ShaderManager;

class LoadingOverlay
{
public:
    LoadingOverlay() = default;
    ~LoadingOverlay();
    LoadingOverlay(const LoadingOverlay&) = delete;
    LoadingOverlay& operator=(const LoadingOverlay&) = delete;

    // Fills the screen's services. A null driver draws nothing, so its fades end at once.
    void connect(LoadingScreen* screen, irr::IrrlichtDevice* device, EffectHandler* effects, ShaderManager* shaders);
    // Keeps the element the last child of the interface's root (a cleared interface gets it
    // back); called before the interface draws.
    void keepOnTop();
    irr::gui::IGUIElement* getElement() const { return m_element; }

private:
    irr::IrrlichtDevice* m_device = nullptr;
    irr::gui::IGUIElement* m_element = nullptr; // grabbed
};
