#pragma once

// A short text panel that slides onto the screen, stays a while and slides away: the hints
// the level logic shows. Its text comes from the notification definitions (one entry per name
// and input device, so a hint names the controls of the device in use) and follows language
// and device changes. The ScreenManager owns the notifications, queues and removes them.

#include "core/Event.h"
#include "gui/GUISubElement.h"

#include <irrString.h>

#include <memory>
#include <string>
#include <vector>

class GUIFreeTypeText;
class XmlReader;

struct NotificationDefinition
{
    std::string name;
    std::string device; // "Mouse", "Gamepad", "Joystick" or "Multitouch"
    irr::core::stringw title;
    irr::core::stringw text; // rich-text markup allowed
    std::string textFont;
    irr::s32 scheme = 0;
    irr::s32 textFontSize = 34;
    irr::core::stringw textureAnimPath;
    irr::core::recti rect;
    irr::s32 textureFps = 0;
};

// The definitions in file order after the empty fallback entry.
const std::vector<NotificationDefinition>& notificationDefinitions();
// (Re)reads "Content/Language/English/Notifications.xml" in the current language; a missing
// file leaves only the fallback entry.
void loadNotificationDefinitions();
// The reader behind it: every "Notification" element after the fallback, each inheriting what
// it leaves out from the one before (the control scheme excepted).
void readNotificationDefinitions(XmlReader& reader, std::vector<NotificationDefinition>& out);
// The entry for the name and player 0's current device and control scheme; the fallback when
// the name is unknown.
const NotificationDefinition& findNotificationDefinition(const std::string& name);

class GUINotification : public GUISubElement
{
public:
    static constexpr const char* kDefinitionsPath = "Content/Language/English/Notifications.xml";
    static constexpr const char* kBackgroundPath = "Content/Screens/Interview/StrokeSliceable.dds";
    static constexpr irr::s32 kTextId = 200;
    static constexpr int kShowSound = 10;
    static constexpr int kHideSound = 11;

    GUINotification(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent, irr::s32 id,
                    const irr::core::recti& rectangle);
    ~GUINotification() override;

    void draw() override;
    void OnPostRender(irr::u32 timeMs) override;
    // Hiding also ends the notification (duration -1).
    void setVisible(bool visible) override;
    const irr::c8* getTypeName() const override { return "GUINotification"; }

    void setNotificationName(const std::string& name) { m_name = name; }
    const std::string& getNotificationName() const { return m_name; }
    void setAlignment(irr::s32 startH, irr::s32 startV, irr::s32 endH, irr::s32 endV);
    // Seconds; 0 stays until dismissed, below 0 is not shown; between 0 and 2 becomes 3.
    void setDuration(float seconds);
    float getDuration() const { return m_duration; }
    float getElapsed() const { return m_elapsed; }
    float getProgress() const { return m_progress; }
    void dismiss(bool immediately);
    bool isDismissed() const { return m_dismissed; }
    void buildText(const std::string& name);
    void refresh() { buildText(m_name); }
    GUIFreeTypeText* getTextElement() const { return m_textElement; }
    // One step of the slide: the timer and the eased position.
    void updateProgress();

private:
    void onLanguageOrDeviceChanged();
    void fitText();
    // A cutscene, a busy dialogue, the visible feeding screen or scope holds the notifications.
    static bool isHeldBack();

    irr::s32 m_startAlignH = 2;
    irr::s32 m_startAlignV = 0;
    irr::s32 m_endAlignH = 2;
    irr::s32 m_endAlignV = 0;
    std::string m_name;
    GUIFreeTypeText* m_textElement = nullptr; // a child
    float m_progress = 0.0f;
    float m_elapsed = 0.0f;
    float m_duration = 5.0f;
    bool m_dismissed = false;
    bool m_announced = false; // the show sound played for this showing
    // Our handlers on the language and input managers; they go with us, or with the manager.
    std::unique_ptr<OwnerLinkList> m_handlerLinks = std::make_unique<OwnerLinkList>();
};
