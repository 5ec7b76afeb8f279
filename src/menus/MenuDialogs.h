#pragma once

// The menus' two small dialogs over a screen: a confirmation (confirm first in green, decline in
// red, focused and chosen by the back input) and a notice with one green option. Both have an
// empty title, carry the body's string id as their element id and are made, not pushed: the
// caller pushes them (or hands them to an outro) and drops its reference.

#include <irrTypes.h>

class GUIScreen;
class NoticeDialogBox;
namespace irr::gui {
class IGUIEnvironment;
}

// Strings 102 and 103 under the body string bodyId.
NoticeDialogBox* makeConfirmationBox(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::s32 bodyId);
// String 126 under the body string bodyId.
NoticeDialogBox* makeNoticeBox(GUIScreen* owner, irr::gui::IGUIEnvironment* environment, irr::s32 bodyId);
