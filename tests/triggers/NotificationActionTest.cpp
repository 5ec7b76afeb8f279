/*
 * Checks that the notification action turns its attributes into show and hide calls with the right
 * arguments. The fixture's callbacks write each call as one line of text into a shared list, and
 * the tests compare that list after executing, cancelling or cloning an action. Since the list
 * only grows, it has to be cleared between two steps that are judged apart. The remaining tests
 * look at what the action writes out and at a duration it refuses to read.
 */
#include "triggers/NotificationAction.h"
#include "core/attributes/AttributeSet.h"
#include "triggers/TriggerEventInfo.h"
#include "triggers/TriggerSystem.h"

#include "triggers/TriggerTestLevel.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

using namespace irr;

namespace {

// What reached the screens: "show name seconds startH startV endH endV" or "hide name gently|now".
class NotificationActionTest : public test::TriggerTestLevel
{
protected:
    void SetUp() override
    {
        TriggerTestLevel::SetUp();
        registerTriggerTypes();
        owner = addObject(nullptr, 1);
        TriggerServices& t = triggerServices();
        // The four alignments are joined without spaces, one digit each: starting Right and Top
        // and ending Center and Center gives 2011. The duration loses its fraction in the cast.
        t.showNotification = [this](const c8* name, f32 seconds, s32 sh, s32 sv, s32 eh, s32 ev) {
            calls.push_back("show " + std::string(name) + " " + std::to_string(static_cast<int>(seconds)) + " "
                            + std::to_string(sh) + std::to_string(sv) + std::to_string(eh) + std::to_string(ev));
        };
        t.hideNotification = [this](const c8* name, bool immediately) {
            calls.push_back("hide " + std::string(name) + (immediately ? " now" : " gently"));
        };
    }
    // Both callbacks capture this fixture and must not outlive it.
    void TearDown() override
    {
        triggerServices().showNotification = nullptr;
        triggerServices().hideNotification = nullptr;
        TriggerTestLevel::TearDown();
    }

    SceneObject* owner = nullptr;
    std::vector<std::string> calls;
};

TEST_F(NotificationActionTest, ShowAndHideReachTheScreensByName)
{
    // An empty string in fired or cancelled means that no call is expected at all, not a call with
    // empty text.
    struct Case
    {
        std::vector<std::pair<const char*, std::string>> attributes;
        std::string fired;
        std::string cancelled;
    } cases[] = {
        // Defaults: ten seconds, from the top centre to the top centre.
        {{{"NotificationName", "Welcome"}}, "show Welcome 10 1010", "hide Welcome now"},
        {{{"NotificationName", "Jump"},
          {"NotificationDuration", "0"},
          {"StartAlignHoriz", "Right"},
          {"StartAlignVert", "Top"},
          {"EndAlignHoriz", "Center"},
          {"EndAlignVert", "Center"}},
         "show Jump 0 2011",
         "hide Jump now"},
        {{{"NotificationAction", "Hide Notification"}, {"NotificationName", "Jump"}},
         "hide Jump gently",
         "hide Jump now"},
        // An unknown literal keeps the default; a nameless action does nothing.
        {{{"NotificationName", "Hint"}, {"EndAlignHoriz", "Sideways"}}, "show Hint 10 1010", "hide Hint now"},
        {{{"NotificationAction", "Hide Notification"}}, "", ""},
        {{}, "", ""},
    };
    for (const Case& c : cases) {
        std::unique_ptr<Action> action = test::actionFromText(AT_CHANGE_NOTIFICATION, owner, c.attributes);
        // Makes sure the registered type really creates this class, so that the rows do not test
        // some other action.
        ASSERT_NE(dynamic_cast<ChangeNotificationAction*>(action.get()), nullptr);
        calls.clear();
        TriggerEventInfo event;
        action->execute(event);
        EXPECT_EQ(calls, c.fired.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.fired});
        // Cancelling is judged on its own, so the line from the execution has to go first.
        calls.clear();
        // A cancelled action hides its notification at once, even when its own execution was a
        // gentle hide. Without a name it still calls nothing.
        action->cancel();
        EXPECT_EQ(calls, c.cancelled.empty() ? std::vector<std::string>{} : std::vector<std::string>{c.cancelled});
    }
}

TEST_F(NotificationActionTest, AHideIsWrittenWithoutTheShowSettingsAndACopyActsAlike)
{
    std::unique_ptr<Action> show = test::actionFromText(AT_CHANGE_NOTIFICATION, owner,
                                                        {{"NotificationName", "Jump"}, {"StartAlignHoriz", "Left"}});
    std::unique_ptr<Action> copy(show->clone(owner));
    TriggerEventInfo event;
    copy->execute(event);
    // Only the horizontal start was given, so it alone differs from the default: Left makes the
    // first digit 0 in 0010, where the default is 1010.
    EXPECT_EQ(calls, std::vector<std::string>{"show Jump 10 0010"});

    std::unique_ptr<Action> hide = test::actionFromText(
        AT_CHANGE_NOTIFICATION, owner, {{"NotificationAction", "Hide Notification"}, {"NotificationName", "Jump"}});
    AttributeSet written;
    hide->serializeAttributes(&written, nullptr);
    EXPECT_STREQ(written.getAttributeAsString("NotificationAction").c_str(), "Hide Notification");
    // Settings that only a show uses are left out, and a reader that does not find them keeps its
    // defaults.
    EXPECT_FALSE(written.existsAttribute("NotificationDuration"));
    EXPECT_FALSE(written.existsAttribute("StartAlignHoriz"));
}

TEST_F(NotificationActionTest, ANonFiniteDurationIsRefusedAndTheDefaultStands)
{
    AttributeSet in;
    in.addString("NotificationName", "Hint");
    // The value goes in as a float and not as text, so the action itself meets the infinity and no
    // text parsing comes between.
    in.addFloat("NotificationDuration", std::numeric_limits<float>::infinity());
    std::unique_ptr<Action> action(createAction(AT_CHANGE_NOTIFICATION, owner));
    action->deserializeAttributes(&in, nullptr);
    EXPECT_FLOAT_EQ(static_cast<ChangeNotificationAction&>(*action).getDuration(), 10.f);
}

} // namespace
