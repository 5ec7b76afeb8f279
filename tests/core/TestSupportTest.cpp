/*
 * Checks that the shared fixture provides a scene manager, the null driver and a temp folder that
 * stores files under nested paths.
 */
#include "common/NullDeviceTest.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <filesystem>

using test::NullDeviceTest;

TEST_F(NullDeviceTest, OpensNullDriverAndTempFolder)
{
    ASSERT_NE(smgr(), nullptr);
    EXPECT_EQ(driver()->getDriverType(), irr::video::EDT_NULL);
    const std::string path = tmp().write("a/b.txt", "hello");
    EXPECT_EQ(test::TempDir::read(path), "hello");
    EXPECT_TRUE(std::filesystem::is_directory(tmp().path()));
}
