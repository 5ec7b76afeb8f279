// What the manager hands the physics layer for its reports and assertions.
#include "physics/PhysicsSdkCallbacks.h"

#include <gtest/gtest.h>

TEST(PhysicsSdkCallbacksTest, ReportsBecomeErrorLinesWithTheirCode)
{
    PhysicsErrorCallback errors;
    testing::internal::CaptureStdout();
    errors.reportError(px::PxErrorCode::eINVALID_OPERATION, "addActor: not allowed while the scene is simulating",
                       "PxScene.cpp", 10);
    const std::string out = testing::internal::GetCapturedStdout();
    // The code is printed as its number, so eINVALID_OPERATION must show up as 8; the file name
    // and line passed in are not part of the text looked for.
    EXPECT_NE(out.find("ERROR: [Physx]: 8 - addActor: not allowed while the scene is simulating"), std::string::npos)
        << out;
}

TEST(PhysicsSdkCallbacksTest, OnlyTheKnownHarmlessAssertionIsSilenced)
{
    PhysicsAssertHandler handler;
    // Starts as false, so a true after the call can only come from the handler.
    bool ignore = false;
    testing::internal::CaptureStdout();
    handler("isValid() && b.isValid()", "PxBounds.h", 42, ignore);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ignore);
    EXPECT_NE(out.find("PxBounds.h(42) : Assertion failed: isValid() && b.isValid()"), std::string::npos) << out;

    // The threadsafe style runs the test binary again for the child process, so the lines above
    // are executed there once more before the death statement.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_DEATH(
        {
            bool again = false;
            handler("count > 0", "PxShape.cpp", 7, again);
        },
        "");
}

TEST(PhysicsSdkCallbacksTest, TheAllocatorGivesAlignedMemory)
{
    PhysicsAllocator allocator;
    // 15, 16 and 17 lie around the 16-byte boundary the addresses are checked against.
    for (std::size_t size : {1u, 15u, 16u, 17u, 1000u}) {
        void* p = allocator.allocate(size, "test", __FILE__, __LINE__);
        ASSERT_NE(p, nullptr);
        EXPECT_EQ(reinterpret_cast<std::uintptr_t>(p) % 16, 0u) << size;
        allocator.deallocate(p);
    }
}
