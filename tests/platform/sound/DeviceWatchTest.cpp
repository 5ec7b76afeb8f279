#include "platform/sound/DeviceWatch.h"

#include <gtest/gtest.h>

// SDL announces every device again when its audio restarts; only a different set is a change.
TEST(DeviceWatch, OnlyADifferentSetOfOutputsCountsAsAChange)
{
    snd::OutputDeviceSet devices;
    EXPECT_FALSE(devices.update({"Speakers", "HDMI"})) << "the first set seen";
    EXPECT_FALSE(devices.update({"HDMI", "Speakers"})) << "announced again, in another order";
    EXPECT_TRUE(devices.update({"Speakers", "HDMI", "Headset"})) << "plugged in";
    EXPECT_TRUE(devices.update({"Speakers", "HDMI"})) << "pulled out";
    EXPECT_FALSE(devices.update({"Speakers", "HDMI"}));
    devices.forget();
    EXPECT_FALSE(devices.update({}));
}
