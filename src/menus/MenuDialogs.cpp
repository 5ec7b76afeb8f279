/*
 * Builds the menus' two stock dialogs from language strings. Each public function fills an option
 * list with texts and colours and hands it to one shared helper, which makes the box. The order of
 * the options matters, because callers tell the choice by its index.
 */
#include "menus/MenuDialogs.h"

#include "core/language/LanguageManager.h"
#include "gui/DialogBox.h"

#include <vector>

namespace {

constexpr irr::s32 kConfirmText = 102;
constexpr irr::s32 kDeclineText = 103;
constexpr irr::s32 kNoticeOkText = 126;
// SColor reads these as alpha, red, green, blue: 0xFF79CC64 is opaque with red 0x79, green 0xCC
// and blue 0x64.
constexpr irr::u32 kConfirmColour = 0xFF79CC64;
constexpr irr::u32 kDeclineColour = 0xFFDF5151;

irr::core::stringw text(irr::s32 id)
{
    LanguageManager* languages = LanguageManager::getInstance();
    return languages ? languages->getStringLiteral(id) : irr::core::stringw();
}

NoticeDialogBox* makeBox(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::s32 bodyId,
                         const std::vector<DialogBoxOption>& options)
{
    // Callers get null here and have to test for it before they add a handler or drop the box.
    if (!environment)
        return nullptr;
    const irr::core::stringw body = text(bodyId);
    auto* box = new NoticeDialogBox(owner, environment, L"", body.c_str(), options);
    box->setID(bodyId); // the text it asks, for whoever looks at the screens
    return box;
}

} // namespace

NoticeDialogBox* makeConfirmationBox(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::s32 bodyId)
{
    // Confirm has to stay at index 0: the option pages and the options menu run their action when
    // getChosenIndex() is 0.
    std::vector<DialogBoxOption> options(2);
    options[0].text = text(kConfirmText);
    options[0].highlightColor = irr::video::SColor(kConfirmColour);
    options[1].text = text(kDeclineText);
    options[1].highlightColor = irr::video::SColor(kDeclineColour);
    options[1].focusFirst = true;
    options[1].isBackOption = true;
    return makeBox(owner, environment, bodyId, options);
}

NoticeDialogBox* makeNoticeBox(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::s32 bodyId)
{
    std::vector<DialogBoxOption> options(1);
    options[0].text = text(kNoticeOkText);
    options[0].highlightColor = irr::video::SColor(kConfirmColour);
    return makeBox(owner, environment, bodyId, options);
}
