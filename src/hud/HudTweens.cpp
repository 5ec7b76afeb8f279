/*
 * Tween callbacks that tie a card to the game's state, and a check on sound names. Both callbacks
 * branch on isRunning, so one function serves the running steps and the completion.
 */
#include "hud/HudTweens.h"

#include "camera/CameraManager.h"
#include "core/log/Log.h"
#include "gui/GUITween.h"
#include "hud/HudInternal.h"
#include "sound/SoundManager.h"

#include <IGUIElement.h>

#include <cstring>
#include <set>
#include <string>

namespace hud {

void animAlertTween(GUITween* tween)
{
    irr::gui::IGUIElement* owner = tween->getOwner();
    // Tested before the stop below: the call that stop() brings about finds the tween no longer
    // running and ends here.
    if (!tween->isRunning()) {
        if (owner)
            owner->setVisible(false);
        return;
    }
    // Stopping completes the tween, which comes back here and hides the owner.
    if (hudinternal::areControlsLocked() || hudinternal::isChangingLevel())
        tween->stop();
}

void bugCryTween(GUITween* tween)
{
    if (tween->isRunning() || tween->getText().empty())
        return;
    SoundManager* sounds = SoundManager::getInstance();
    if (!sounds)
        return;
    const HudServices& services = hudServices();
    CameraManager* camera = services.getCamera ? services.getCamera(0) : nullptr;
    irr::core::vector3df position;
    if (camera)
        camera->getPosition(position);
    (void)sounds->playEvent(tween->getText().c_str(), camera ? &position : nullptr);
}

bool isSoundEventName(const char* name, const char* source)
{
    if (!name || !*name)
        return false;
    // A bare "event:/" fails here, and its colon fails the next test too, so it is refused.
    if (std::strncmp(name, "event:/", 7) == 0 && name[7] != '\0')
        return true;
    // A slash is refused only in front: "ui/open" passes, "/ui/open" does not.
    if (!std::strchr(name, ':') && !std::strchr(name, '\\') && name[0] != '/')
        return true;
    // Keyed by name alone, so a second source with the same bad name is refused silently.
    static std::set<std::string> warned;
    if (warned.insert(name).second)
        logFormat("Warning: %s: \"%s\" is not a sound event name; nothing plays.", source ? source : "?", name);
    return false;
}

} // namespace hud
