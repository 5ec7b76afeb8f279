/*
 * Tests copying one attribute set into another and looking up an attribute through a remembered
 * index. Both tests hold their sets in a pointer that drops them, so a failed ASSERT, which
 * returns early, still releases the reference.
 */
#include "core/attributes/AttributeCopy.h"
#include "core/attributes/AttributeSet.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace irr;

namespace {

struct Drop
{
    // The set is reference counted, so it is released with drop() and not with delete.
    void operator()(AttributeSet* set) const { set->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, Drop>;

TEST(AttributeCopy, CopiesEveryKindInOrderKeepingTextKinds)
{
    SetPtr source(createAttributeSet());
    const c8* const literals[] = {"Box", "Sphere", "Capsule", nullptr};
    source->addInt("Count", 3);
    source->addFloat("Radius", 1.5f);
    source->addString("Name", "Gate");
    source->addExpression("RequiredTags", "Player|#Fire");
    source->addPath("Mesh", "Content/Models/Box.obj");
    source->addIds("Target", "3.12");
    source->addBool("Visible", true);
    source->addEnum("Shape", "Sphere", literals);
    source->addColor("Tint", video::SColor(1, 2, 3, 4));
    source->addVector3d("Position", core::vector3df(1, 2, 3));
    source->addDimension2d("Size", core::dimension2du(4, 5));
    // The length is passed explicitly since the bytes are not text; the cast is there only to fit
    // the parameter's pointer type.
    source->addBinary("Blob", const_cast<char*>("\x01\x02"), 2);

    SetPtr copy(createAttributeSet());
    copyAttributes(source.get(), copy.get());
    ASSERT_EQ(copy->getAttributeCount(), source->getAttributeCount());
    for (u32 i = 0; i < source->getAttributeCount(); ++i) {
        const s32 n = static_cast<s32>(i);
        EXPECT_STREQ(copy->getAttributeName(n), source->getAttributeName(n));
        // Comparing values alone would not notice an expression, path or id list that arrived as a
        // plain string.
        EXPECT_STREQ(copy->getKindName(n), source->getKindName(n)) << source->getAttributeName(n);
        EXPECT_EQ(copy->getValueText(n), source->getValueText(n)) << source->getAttributeName(n);
    }
    // The enumeration keeps only its current literal.
    core::array<core::stringc> kept;
    copy->getAttributeEnumerationLiteralsOfEnumeration("Shape", kept);
    ASSERT_EQ(kept.size(), 1u);
    EXPECT_EQ(kept[0], "Sphere");

    // Neither a null source nor a set copied onto itself may add or lose attributes.
    copyAttributes(nullptr, copy.get());
    copyAttributes(copy.get(), copy.get());
    EXPECT_EQ(copy->getAttributeCount(), source->getAttributeCount());
}

TEST(AttributeCopy, FindAttributeIndexChecksACachedIndexBeforeUsingIt)
{
    SetPtr set(createAttributeSet());
    set->addInt("A", 1);
    set->addInt("B", 2);
    set->addInt("B", 3);
    s32 cached = -1;
    ASSERT_TRUE(findAttributeIndex(set.get(), "B", cached));
    EXPECT_EQ(cached, 2) << "the last of several wins";

    // Each call takes out one entry: [A, B, B] becomes [B, B] and then [B], so the one left sits
    // at index 0.
    set->removeAttribute("A");
    set->removeAttribute("B");
    // The cached index 2 is past the end now; the search finds the attribute again.
    ASSERT_TRUE(findAttributeIndex(set.get(), "B", cached));
    EXPECT_EQ(cached, 0);

    set->addInt("C", 4);
    // Index 0 is in range here, so only comparing the name can reveal that it is stale.
    cached = 0; // names "B", not "C"
    ASSERT_TRUE(findAttributeIndex(set.get(), "C", cached));
    EXPECT_EQ(cached, 1);

    // A failed search returns false and leaves the caller's index as it was.
    cached = 7;
    EXPECT_FALSE(findAttributeIndex(set.get(), "Missing", cached));
    EXPECT_EQ(cached, 7);
    EXPECT_FALSE(findAttributeIndex(nullptr, "C", cached));
}

} // namespace
