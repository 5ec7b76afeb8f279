#include "BlorvinTestSupport.h"

#include <gtest/gtest.h>

// The level factory makes a resident for "BlorvinObject" nodes, on the rig built in code.
using ResidentFixture = test::ResidentLevelTest;

TEST_F(ResidentFixture, LoadsAResidentOnTheRig)
{
    const std::string cls = writeResidentClass("ResidentFixture", test::ResidentClassSpec());
    BlorvinObject* resident = loadResidentLevel(cls);
    ASSERT_NE(resident, nullptr);
    EXPECT_EQ(resident->getTypeId(), SOT_BLORVIN);
    EXPECT_NE(resident->getMeshNode(), nullptr);
    EXPECT_NE(m_saves, nullptr);
}
