/*
 * Checks the delivery order, the immediate delivery and the removal of handlers on the shared
 * named event.
 */
#include "scene/NamedEvent.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

struct Listener
{
    // Both listeners write into one list, so its order shows who was called first for each event.
    std::vector<std::string>* heard = nullptr;
    const char* tag = "";
    void onEvent(const NamedEvent& event)
    {
        heard->push_back(std::string(tag) + ":" + event.name.c_str());
        EXPECT_EQ(event.first.getText()[0], '\0');
        EXPECT_EQ(event.second.getText()[0], '\0');
    }
};

} // namespace

// Handlers hear each event at once, in the order they were added, with empty references; a
// removed handler hears nothing more.
TEST(NamedEvent, ReachesHandlersInRegistrationOrder)
{
    std::vector<std::string> heard;
    Listener first{&heard, "a"};
    Listener second{&heard, "b"};
    namedEvent().addHandler(&first, &Listener::onEvent);
    namedEvent().addHandler(&second, &Listener::onEvent);

    sendNamedEvent("Feeding_Tavro");
    // A null name is still delivered and arrives as an empty string, hence the "a:" and "b:"
    // entries.
    sendNamedEvent(nullptr);
    namedEvent().removeHandler(&first, &Listener::onEvent);
    sendNamedEvent("Feeding_Tavro_Bunlet");
    // The event is shared and keeps a pointer to this local listener, so it must be removed before
    // the test returns.
    namedEvent().removeHandler(&second, &Listener::onEvent);

    EXPECT_EQ(heard, (std::vector<std::string>{"a:Feeding_Tavro", "b:Feeding_Tavro", "a:", "b:",
                                               "b:Feeding_Tavro_Bunlet"}));
    EXPECT_TRUE(namedEvent().empty());
}
