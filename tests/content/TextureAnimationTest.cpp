/*
 * Checks the sprite animation code against a null video device: its clock, the mapping from time
 * to frame, rectangle and texture, loading from XML and atlases, and how it copes with damaged or
 * extreme input. The fixture publishes the device and the DDS loader before a test body runs and
 * empties the animation cache on both sides of it, so no prototype passes from one test to the
 * next. File tests write small XML files into a temporary folder, load them and read the result
 * back through the getters. Time moves only through explicit calls such as setTime, setFrame and
 * update, which keeps the results independent of the real clock.
 */
#include "content/texture/TextureAnimation.h"
#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"
#include "content/texture/DdsImageLoader.h"
#include "content/texture/TextureAtlas.h"
#include "core/DeviceAccess.h"

#include <ITexture.h>
#include <IVideoDriver.h>
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <limits>
#include <string>

using namespace irr;

namespace {

class TextureAnimationTest : public test::NullDeviceTest
{
protected:
    void SetUp() override
    {
        test::NullDeviceTest::SetUp();
        // The device exists only once the base SetUp has run, so publishing it and registering the
        // loader with its driver must follow that call.
        setGameDevice(device());
        registerDdsImageLoader(driver());
        TextureAnimation::clearCache();
    }
    void TearDown() override
    {
        // Undoes SetUp in reverse: cached animations go while the device is still there, and the
        // global pointer is reset before the base class takes the device down.
        TextureAnimation::clearCache();
        setGameDevice(nullptr);
        test::NullDeviceTest::TearDown();
    }

    // A sprite animation file in the temporary folder.
    std::string animation(const std::string& name, const std::string& spriteAnimation, const std::string& sprite)
    {
        // Both attribute strings are pasted in unescaped, so callers supply complete name="value"
        // pairs with their own quotes.
        return tmp().write(name,
                           "<SpriteAnimation " + spriteAnimation + ">\n<Sprite " + sprite + "/>\n</SpriteAnimation>\n");
    }
};

// Target for endReached, which is bound to an object and a member function. It must outlive the
// updates that may call it.
struct Counter
{
    int fired = 0;
    void hit() { ++fired; }
};

// Three frames of one second in all, so frame time 1/3.
TextureAnimation threeFrames(bool looping, bool reversed = false)
{
    TextureAnimation a;
    // Both ends are inclusive: 0 to 2 is three frames, and 3 * 1/3 gives a total time of 1.
    a.setFrameRange(0, 2);
    a.setFrameTime(1.0f / 3.0f);
    a.setLooping(looping);
    a.setReversed(reversed);
    return a;
}

TEST_F(TextureAnimationTest, ClockTable)
{
    // Times are in seconds against a total of 1. Looping forward, 0.9 + 2.35 = 3.25 leaves 0.25,
    // with one event although the end was passed three times. Reversed, 0.2 - 0.5 = -0.3 wraps to
    // 0.7. A one-shot stops at the end it runs into, and starting exactly at 0 it reaches 1.0
    // without an event. In the last row the half second survives because floats near one million
    // are 1/16 apart.
    const struct
    {
        const char* name;
        bool looping, reversed;
        float start, step, end;
        int fired;
    } cases[] = {
        {"looping wraps once however far it jumps", true, false, 0.9f, 2.35f, 0.25f, 1},
        {"looping stays inside", true, false, 0.2f, 0.3f, 0.5f, 0},
        {"reversed looping wraps below 0", true, true, 0.2f, 0.5f, 0.7f, 1},
        {"one-shot from the middle past the end fires", false, false, 0.5f, 2.0f, 1.0f, 1},
        {"one-shot from the start past the end does not", false, false, 0.0f, 5.0f, 1.0f, 0},
        {"one-shot reversed clamps at 0", false, true, 0.5f, 2.0f, 0.0f, 1},
        {"huge jump wraps by modulo", true, false, 0.0f, 1e6f + 0.5f, 0.5f, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TextureAnimation a = threeFrames(c.looping, c.reversed);
        // The clock is placed while the animation runs forward and the direction is applied
        // afterwards, so start has the same meaning in each row.
        a.setReversed(false);
        a.setTime(c.start);
        a.setReversed(c.reversed);
        Counter counter;
        // Attached after the seek, so the count covers the single update and nothing from the
        // setup.
        a.endReached.addHandler(&counter, &Counter::hit);
        a.update(c.step);
        EXPECT_NEAR(a.getTime(), c.end, 0.02f);
        EXPECT_EQ(counter.fired, c.fired);
    }
}

TEST_F(TextureAnimationTest, FramesPositionsAndRects)
{
    // The sheet has 128 / 32 = 4 columns. Entries in frameList count cells from 1, may carry
    // spaces, and an empty entry is dropped, so three frames remain; at 3 fps they last one
    // second.
    const std::string path = animation("grid.xml", "file=\"Content/Textures/Demo/Flicker.dds\"",
                                       "x=\"0\" y=\"0\" width=\"32\" height=\"32\" overallWidth=\"128\" "
                                       "overallHeight=\"64\" frameCount=\"8\" fps=\"3\" frameList=\"3, 1,,2\"");
    TextureAnimation a;
    a.load(path);
    ASSERT_EQ(a.getFrameList(), (std::vector<s32>{3, 1, 2}));
    EXPECT_FLOAT_EQ(a.getTotalTime(), 1.0f);
    a.setTime(0.0f);
    EXPECT_EQ(a.getCurrentFrame(), 2); // list[0] - 1
    // 0.5 s * 3 fps = 1.5, which is position 1. The list holds 1 there, so the zero-based frame is
    // 0.
    a.setTime(0.5f);
    EXPECT_EQ(a.getCurrentFrame(), 0);
    a.setLooping(false);
    a.setTime(1.0f);
    EXPECT_EQ(a.getCurrentFrame(), 1); // the small bias keeps the end inside the range
    // getFrameRect takes a zero-based cell, not a list position: 5 is column 1, row 1 of four
    // columns, so its corner is at (32, 32).
    EXPECT_EQ(a.getFrameRect(5), core::recti(32, 32, 64, 64));
    EXPECT_EQ(a.getCurrentTexture(), driver()->getTexture("Content/Textures/Demo/Flicker.dds"));

    // Setting a position shows that position's frame, not the one before it.
    a.setLooping(true);
    for (s32 position = 0; position < 3; ++position) {
        a.setFrame(position);
        EXPECT_EQ(a.getCurrentFrame(), a.getFrameList()[position] - 1) << "position " << position;
    }
    // Position 1 plus one frame time lands on position 2. Rounding at the boundary must not hold
    // the clock back on position 1.
    a.setFrame(1);
    a.update(1.0f / 3.0f);
    EXPECT_EQ(a.getCurrentFrame(), a.getFrameList()[2] - 1) << "and plays on from there";

    a.setFrameTime(0.0f); // rewinds and keeps the frame time
    EXPECT_EQ(a.getTime(), 0.0f);
    EXPECT_FLOAT_EQ(a.frameTime, 1.0f / 3.0f);
}

TEST_F(TextureAnimationTest, AtlasItemsAndFallbacks)
{
    // The atlas lies in a content folder of its own, beside the real textures.
    std::filesystem::create_directories(tmp().path() / "Content");
    // The link target is made absolute while the working directory is still the original one;
    // after the switch below, the relative path would point into the temporary folder.
    std::filesystem::create_symlink(std::filesystem::absolute("Content/Textures"),
                                    tmp().path() / "Content" / "Textures");
    test::ScopedWorkingDirectory inTmp(tmp().path());
    tmp().write("Content/atlas.xml", "<TextureAtlas file=\"Content/Textures/Demo/Flicker.dds\">\n"
                                     "<SpriteItem name=\"a\" x=\"64\" y=\"0\" width=\"64\" height=\"64\"/>\n"
                                     "<SpriteItem name=\"b\" x=\"1\" y=\"2\" width=\"3\" height=\"4\"></SpriteItem>\n"
                                     "</TextureAtlas>\n");
    const std::string atlasPath = "Content/atlas.xml";
    TextureAtlas atlas;
    atlas.load(atlasPath);
    ASSERT_NE(atlas.texture(), nullptr);
    ASSERT_EQ(atlas.items().size(), 2u); // a closing tag is no further item
    // The item comes back as x, y, width, height packed into a rectangle, so the lower right
    // corner holds the size (3, 4) and not the corner point (4, 6).
    EXPECT_EQ(atlas.findItem("b"), core::recti(1, 2, 3, 4));
    // Names are case sensitive, and an unknown one yields an all-zero rectangle.
    EXPECT_EQ(atlas.findItem("B"), core::recti(0, 0, 0, 0));
    TextureAtlas missing;
    missing.load(tmp().file("none.xml"));
    EXPECT_TRUE(missing.items().empty());
    EXPECT_EQ(missing.texture(), nullptr);

    // Grid inside item "a": cells start from the item's origin.
    const std::string inAtlas = animation("inatlas.xml", "atlas=\"" + atlasPath + "\" name=\"a\" file=\"\"",
                                          "width=\"32\" height=\"32\" frameCount=\"4\"");
    TextureAnimation a;
    a.load(inAtlas);
    // Item "a" is 64 wide, so two columns of 32 fit. Cell 3 is column 1, row 1: 64 + 32 = 96
    // across and 0 + 32 = 32 down.
    EXPECT_EQ(a.getFrameRect(3), core::recti(96, 32, 128, 64));
    EXPECT_EQ(a.getFrameList().size(), 4u);

    // Two texture files: the whole texture, one per frame.
    TextureAnimation two;
    two.load(animation("two.xml",
                       "atlas=\"x\" file=\"Content/Textures/Demo/Stone.dds, Content/Textures/Demo/Leaf.dds\"",
                       "width=\"1\" height=\"1\" frameCount=\"2\""));
    EXPECT_EQ(two.getCurrentUVRect(), core::rectf(0, 0, 1, 1));
    two.setLooping(false);
    // Seeking to getTotalTime avoids relying on a default frame rate, as the file names none. With
    // looping off the end shows the last frame, hence the second texture.
    two.setTime(two.getTotalTime());
    EXPECT_EQ(two.getCurrentTexture(), driver()->getTexture("Content/Textures/Demo/Leaf.dds"));

    // A grid too small for its frames keeps the old range.
    TextureAnimation tooFew;
    // A 16 by 16 sheet holds a single 16 by 16 cell, yet three frames are asked for. On a new
    // object the old range is the empty one.
    tooFew.load(animation("few.xml", "file=\"Content/Textures/Demo/Flicker.dds\"",
                          "width=\"16\" height=\"16\" overallWidth=\"16\" overallHeight=\"16\" frameCount=\"3\""));
    EXPECT_TRUE(tooFew.getFrameList().empty());
    EXPECT_EQ(tooFew.getTotalTime(), 0.0f);
}

TEST_F(TextureAnimationTest, CachedPrototypesAreCopied)
{
    TextureAnimation first, second;
    Counter counter;
    // Subscribed before loading on purpose: copying the cached prototype over this object must not
    // replace its handlers.
    second.endReached.addHandler(&counter, &Counter::hit);
    first.loadCached("Content/Textures/Demo/Flicker.xml");
    second.loadCached("Content/Textures/Demo/Flicker.xml");
    ASSERT_EQ(first.getFrameList(), (std::vector<s32>{1, 2, 3, 4, 3, 2}));
    // Six list entries at 8 frames per second make 0.75 s, so the update by 1.0 further down
    // passes the end once.
    EXPECT_FLOAT_EQ(first.getTotalTime(), 6.0f / 8.0f);
    EXPECT_EQ(first.getCurrentFrameRect(), core::recti(0, 0, 16, 16));
    first.update(0.3f); // copies keep their own clocks
    EXPECT_EQ(second.getTime(), 0.0f);
    second.update(1.0f);
    EXPECT_EQ(counter.fired, 1); // the copy kept its own handlers
    TextureAnimation missing;
    missing.loadCached("Content/Textures/Demo/Missing.xml");
    EXPECT_EQ(missing.getCurrentTexture(), nullptr);
}

// Damaged sprite animation files: each is refused with a line naming the file and what is
// wrong, and leaves an animation that shows nothing and asks nothing of the arithmetic.
TEST_F(TextureAnimationTest, DamagedFilesAreRefusedByName)
{
    const std::string texture = "file=\"Content/Textures/Demo/Flicker.dds\"";
    // The logged field is a fragment the log must contain. The integer rows sit where plain
    // arithmetic would break: -2147483648 / -1 is one more than an int can hold, and turning cell
    // -2147483648 into a zero-based index would underflow. Cell 2147483647 fits an int but lies
    // far outside the 4 by 4 grid. The path rows show that each name in a comma-separated list is
    // checked, not just the first.
    const struct
    {
        const char* name;
        std::string spriteAnimation, sprite, logged;
    } cases[] = {
        {"lowest int over minus one", texture, "width=\"-1\" overallWidth=\"-2147483648\" frameCount=\"1\"",
         "\"width\" is \"-1\""},
        {"width past any texture", texture, "width=\"2147483647\" height=\"1\" frameCount=\"1\"", "\"width\""},
        {"position past the int range", texture, "x=\"99999999999\" width=\"1\" height=\"1\"", "\"x\""},
        {"frame count past any sheet", texture, "width=\"1\" height=\"1\" frameCount=\"2000000000\"", "\"frameCount\""},
        {"negative frame rate", texture, "width=\"1\" height=\"1\" fps=\"-5\"", "\"fps\""},
        {"not a number", texture, "width=\"wide\" height=\"1\"", "\"width\" is \"wide\""},
        {"cell below the first", texture,
         "width=\"16\" height=\"16\" overallWidth=\"64\" overallHeight=\"64\" frameList=\"1,-2147483648\"",
         "\"frameList\" names cell -2147483648"},
        {"cell past the int range", texture,
         "width=\"16\" height=\"16\" overallWidth=\"64\" overallHeight=\"64\" frameList=\"2147483647\"",
         "\"frameList\" names cell 2147483647"},
        {"texture outside the content folder", "file=\"/etc/passwd.dds\"", "width=\"1\" height=\"1\"",
         "\"file\" refused (absolute path)"},
        {"second texture climbs out", "file=\"Content/Textures/Demo/Leaf.dds, Content/../../x.dds\"",
         "width=\"1\" height=\"1\"", "\"file\" refused ('..' in path)"},
        {"atlas outside the content folder", "atlas=\"../atlas.xml\" " + texture, "width=\"1\" height=\"1\"",
         "\"atlas\" refused ('..' in path)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows share one file name, which works because load reads the file again on each
        // call.
        const std::string path = animation("damaged.xml", c.spriteAnimation, c.sprite);
        // Created before load so that it is listening when the refusal is logged.
        test::CaughtLog log(device());
        TextureAnimation a;
        a.load(path);
        EXPECT_TRUE(log.contains(c.logged)) << log.text();
        EXPECT_TRUE(log.contains(path)) << log.text();
        EXPECT_TRUE(a.getFrameList().empty());
        EXPECT_EQ(a.getTotalTime(), 0.0f);
        EXPECT_EQ(a.getCurrentFrameRect(), core::recti(0, 0, 0, 0));
    }
}

// Whatever range or cell a caller asks for, the clock and the rectangles stay finite and
// saturate at the int range instead of wrapping round it.
TEST_F(TextureAnimationTest, ExtremeRangesAndCellsSaturate)
{
    TextureAnimation a;
    // Sheet and cell are the same size, so the grid has one column and a cell's number is also its
    // row. That makes the vertical offset grow as fast as possible.
    a.load(animation("big.xml", "file=\"Content/Textures/Demo/Flicker.dds\"",
                     "width=\"16384\" height=\"16384\" overallWidth=\"16384\" overallHeight=\"16384\" "
                     "frameCount=\"1\""));
    ASSERT_EQ(a.getFrameList().size(), 1u);
    // The full int range spans 2^32 frames, more than an s32 can count, so a wrapped count could
    // give a zero or negative total time.
    a.setFrameRange(std::numeric_limits<s32>::min(), std::numeric_limits<s32>::max());
    EXPECT_GT(a.getTotalTime(), 0.0f);
    a.setFrame(std::numeric_limits<s32>::max());
    a.update(0.5f);
    EXPECT_TRUE(std::isfinite(a.getTime()));
    const core::recti far = a.getFrameRect(std::numeric_limits<s32>::max());
    // Row 2147483647 times 16384 is far beyond an int, so the lower edge stops at the maximum,
    // while the single column keeps X at 0.
    EXPECT_EQ(far.LowerRightCorner.Y, std::numeric_limits<s32>::max());
    EXPECT_EQ(far.UpperLeftCorner.X, 0);
    const core::recti before = a.getFrameRect(std::numeric_limits<s32>::min());
    // A negative cell runs off to the left instead, and X stops at the lowest int.
    EXPECT_EQ(before.UpperLeftCorner.X, std::numeric_limits<s32>::min());
    const core::rectf uv = a.getCurrentUVRect();
    EXPECT_TRUE(std::isfinite(uv.LowerRightCorner.X) && std::isfinite(uv.LowerRightCorner.Y));
}

} // namespace
