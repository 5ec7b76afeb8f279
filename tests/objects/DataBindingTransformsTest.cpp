/*
 * Tests the steps of a binding's chain one by one, without a binding around them. A step has two
 * forms: applyToValue changes a value and its kind in place, and applyToAttributes replaces the
 * content of an attribute set with the result, kept under the source's name. Tables of inputs go
 * through the first form by way of applyTo, and smaller tests cover the second. The rest deals
 * with settings, whose attribute names end in the step's chain index, and with bad settings, which
 * leave a line in the level's log.
 */
#include "objects/DataBindingTransforms.h"

#include "core/attributes/AttributeSet.h"
#include "scene/AttributeValue.h"

#include "scene/ObjectRegistryTestLevel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <string>

using namespace irr;

namespace {

// Attribute sets are reference counted, so the smart pointer has to give up its reference with
// drop() instead of deleting the set. A unique_ptr does not call its deleter when it is empty.
struct DropSet
{
    void operator()(AttributeSet* set) const { set->drop(); }
};
using SetPtr = std::unique_ptr<AttributeSet, DropSet>;

// The value form of a step on a number of the kind: the value and the kind after it.
struct Result
{
    AttributeValue value;
    PropertyValueKind kind;
};
// Fills only the field that belongs to the kind; an int kind gets the number cut to an integer.
// The kind goes in by reference, since a step may change it, as the text steps do with PVK_STRING.
Result applyTo(DataBindingTransform& step, f32 number, PropertyValueKind kind = PVK_FLOAT)
{
    Result r{AttributeValue(), kind};
    if (kind == PVK_INT)
        r.value.integer = static_cast<s32>(number);
    else
        r.value.number = number;
    step.applyToValue(r.value, r.kind);
    return r;
}

TEST(DataBindingTransformsTest, NumberStepsConvertAsTheirSettingsSay)
{
    // Rounding is on unless setRoundNumber(false) is called.
    FloatToIntTransform rounding(0);
    FloatToIntTransform truncating(0);
    truncating.setRoundNumber(false);
    // The clamp step starts with the range 0 to 100, and the range step below maps 0 to 100 onto 0
    // to 1.
    FloatClampedTransform clamped(0);
    FloatRangeTransform range(0);
    FloatRangeTransform point(0); // an input range of one point
    // With no width to divide by, the step has to choose a side: inputs up to and including 5 give
    // 2, anything above gives 8.
    point.setRanges({5.f, 5.f}, {2.f, 8.f});
    FloatRangeTransform falling(0);
    // The input runs backwards from 10 to 0, so 2.5 lies three quarters of the way along: (2.5 -
    // 10) / (0 - 10) = 0.75.
    falling.setRanges({10.f, 0.f}, {0.f, 1.f});
    const f32 nan = std::numeric_limits<f32>::quiet_NaN();
    struct Case
    {
        const char* label;
        DataBindingTransform* step;
        f32 in;
        // A step fills both fields of the value. The integer is the number cut toward zero, so
        // 42.5 comes with 42 and 0.75 with 0.
        f32 number;
        s32 integer;
    };
    // The rounding rows match adding 0.5 and then cutting: 2.5 becomes 3, and -1.7 becomes -1.2
    // and so -1. A number too big for an int stops at INT32_MAX. NaN ends at 0 in the clamp and
    // range steps, so it is never passed on.
    const Case cases[] = {
        {"round 2.5", &rounding, 2.5f, 3.f, 3},
        {"round -1.7 toward zero", &rounding, -1.7f, -1.f, -1},
        {"truncate 2.9", &truncating, 2.9f, 2.f, 2},
        {"truncate huge", &truncating, 1e20f, static_cast<f32>(INT32_MAX), INT32_MAX},
        {"clamp below", &clamped, -5.f, 0.f, 0},
        {"clamp above", &clamped, 150.f, 100.f, 100},
        {"clamp inside", &clamped, 42.5f, 42.5f, 42},
        {"clamp nan", &clamped, nan, 0.f, 0},
        {"range 50", &range, 50.f, 0.5f, 0},
        {"range -10", &range, -10.f, 0.f, 0},
        {"range 250", &range, 250.f, 1.f, 1},
        {"range nan", &range, nan, 0.f, 0},
        {"point below", &point, 4.f, 2.f, 2},
        {"point at", &point, 5.f, 2.f, 2},
        {"point above", &point, 6.f, 8.f, 8},
        {"falling range", &falling, 2.5f, 0.75f, 0},
    };
    for (const Case& c : cases) {
        const Result r = applyTo(*c.step, c.in);
        EXPECT_FLOAT_EQ(r.value.number, c.number) << c.label;
        EXPECT_EQ(r.value.integer, c.integer) << c.label;
        // Even the step to int leaves the kind as it came in this form; in the attribute form, by
        // contrast, it produces an int attribute.
        EXPECT_EQ(r.kind, PVK_FLOAT) << c.label;
    }
    // An int value is taken as the number it holds.
    const Result fromInt = applyTo(range, 25.f, PVK_INT);
    // 25 of 100 gives 0.25 in the number field although the kind still says int.
    EXPECT_FLOAT_EQ(fromInt.value.number, 0.25f);
    EXPECT_EQ(fromInt.kind, PVK_INT);
}

TEST(DataBindingTransformsTest, TimeStepsGiveClockAndTimerTexts)
{
    // The second argument chooses the timer text. Without it the hour is part of the text; with it
    // the hour shows only when there is one.
    FloatToTimeTransform clock(0, false);
    FloatToTimeTransform timer(0, true);
    struct Case
    {
        f32 seconds;
        const char* clock;
        const char* timer;
    };
    // 3725 is 3600 + 2 * 60 + 5, hence 1:02:05. Exactly zero is "N/A" on the clock but 00:00 on
    // the timer, while 0.5 already counts as a time on both.
    const Case cases[] = {
        {65.4f, "0:01:05", "01:05"},
        {0.f, "N/A", "00:00"},
        {0.5f, "0:00:00", "00:00"},
        {3725.f, "1:02:05", "1:02:05"},
        {65.9f, "0:01:05", "01:05"}, // the same whole second: the same text
        {std::numeric_limits<f32>::infinity(), nullptr, nullptr},
    };
    // Both steps live through the whole table, so a text wrongly kept from an earlier row would
    // show in a later one.
    for (const Case& c : cases) {
        const Result a = applyTo(clock, c.seconds);
        const Result b = applyTo(timer, c.seconds);
        EXPECT_EQ(a.kind, PVK_STRING);
        EXPECT_EQ(b.kind, PVK_STRING);
        if (c.clock) {
            EXPECT_STREQ(a.value.text.c_str(), c.clock) << c.seconds;
            EXPECT_STREQ(b.value.text.c_str(), c.timer) << c.seconds;
        } else {
            // For infinity no particular text is asked for, only that there is one.
            EXPECT_FALSE(a.value.text.empty());
        }
    }
    // After "N/A" a non-zero value below one second is a new text.
    applyTo(clock, 0.f);
    // 0 and 0.25 share the whole second 0, so a step that compared nothing but whole seconds would
    // go on showing "N/A".
    EXPECT_STREQ(applyTo(clock, 0.25f).value.text.c_str(), "0:00:00");
}

TEST(DataBindingTransformsTest, VectorElementPicksOnePartAsAFloat)
{
    VectorElementTransform step(0);
    const s32 elements[] = {0, 1, 2, 7};
    const f32 expected[] = {1.f, 2.f, 3.f, 1.f}; // an index out of range gives 1
    for (int i = 0; i < 4; ++i) {
        step.setSubElement(elements[i]);
        AttributeValue value;
        value.vector3.set(1.f, 2.f, 3.f);
        // Set anew in each round because the step overwrites it with PVK_FLOAT, and the next round
        // has to start from a vector again.
        PropertyValueKind kind = PVK_VECTOR3D;
        step.applyToValue(value, kind);
        EXPECT_EQ(kind, PVK_FLOAT);
        EXPECT_FLOAT_EQ(value.number, expected[i]) << elements[i];
    }
}

TEST(DataBindingTransformsTest, PrintfFormatsAcceptedAndRefused)
{
    struct Case
    {
        const wchar_t* format;
        bool valid;
        PropertyValueKind kind;
        // Held as a float for both kinds; applyTo turns it into an int for PVK_INT, so 255.f
        // reaches %x as 255.
        f32 number;
        const wchar_t* expected;
    };
    // Accepted formats hold at most one number conversion, with flags, width and precision written
    // out, plus any "%%". Just one number is passed, so a second conversion or a "*" would read an
    // argument that is not there, and %s or %n would take the number for a pointer. Length
    // modifiers, unfinished conversions and huge widths are refused as well.
    const Case cases[] = {
        {L"Example count, %d", true, PVK_INT, 7.f, L"Example count, 7"},
        {L"%d", true, PVK_FLOAT, 2.9f, L"2"},   // an int conversion takes the int part
        {L"%.2f", true, PVK_INT, 3.f, L"3.00"}, // a real one the int widened
        {L"[%08.3f]", true, PVK_FLOAT, 12.345f, L"[0012.345]"},
        {L"%x", true, PVK_INT, 255.f, L"ff"},
        {L"%X!", true, PVK_INT, -1.f, L"FFFFFFFF!"},
        {L"%+i", true, PVK_INT, 4.f, L"+4"},
        {L"%-4u|", true, PVK_INT, 12.f, L"12  |"},
        {L"%e", true, PVK_FLOAT, 1500.f, L"1.500000e+03"},
        {L"%g", true, PVK_FLOAT, 0.5f, L"0.5"},
        {L"100%% of %d%%", true, PVK_INT, 3.f, L"100% of 3%"},
        {L"no number", true, PVK_FLOAT, 3.f, L"no number"},
        {L"\x00e9t\x00e9 %d", true, PVK_INT, 1.f, L"\x00e9t\x00e9 1"},
        // Refused: shown as they stand.
        {L"%s", false, PVK_INT, 1.f, L"%s"},
        {L"%n", false, PVK_INT, 1.f, L"%n"},
        {L"%p", false, PVK_INT, 1.f, L"%p"},
        {L"%c", false, PVK_INT, 65.f, L"%c"},
        {L"%*d", false, PVK_INT, 1.f, L"%*d"},
        {L"%.*f", false, PVK_FLOAT, 1.f, L"%.*f"},
        {L"%ld", false, PVK_INT, 1.f, L"%ld"},
        {L"%lf", false, PVK_FLOAT, 1.f, L"%lf"},
        {L"%d and %d", false, PVK_INT, 1.f, L"%d and %d"},
        {L"50%", false, PVK_INT, 1.f, L"50%"},
        {L"%5", false, PVK_INT, 1.f, L"%5"},
        {L"%1000d", false, PVK_INT, 1.f, L"%1000d"},
        {L"%.999f", false, PVK_FLOAT, 1.f, L"%.999f"},
        {L"%-+ #0-d", false, PVK_INT, 1.f, L"%-+ #0-d"},
    };
    for (const Case& c : cases) {
        PrintfTransform step(0);
        step.setFormattedText(c.format);
        // The format's length identifies a failing row.
        EXPECT_EQ(step.getFormat().isValid(), c.valid) << std::wstring(c.format).size();
        const Result r = applyTo(step, c.number, c.kind);
        EXPECT_EQ(r.kind, PVK_STRING);
        EXPECT_EQ(std::wstring(r.value.wideText.c_str()), std::wstring(c.expected));
        // The narrow text is filled along with the wide one, also for a refused format.
        EXPECT_FALSE(r.value.text.empty());
    }
}

TEST(DataBindingTransformsTest, PrintfOutputStaysWithinItsBuffer)
{
    // A width of 511 after a long text: the result is cut at 511 characters.
    std::wstring format(300, L'a');
    format += L"%511.3f";
    PrintfTransform step(0);
    step.setFormattedText(format.c_str());
    ASSERT_TRUE(step.getFormat().isValid());
    // 300 letters and a field 511 wide would make 811 characters. The limit is kCapacity - 1, or
    // 511, which leaves one place for the terminator.
    const Result r = applyTo(step, 1e30f);
    EXPECT_EQ(r.value.wideText.size(), PrintfFormat::kCapacity - 1);
    // Text longer than the buffer, refused or not, is cut the same way.
    step.setFormattedText(std::wstring(2000, L'%').c_str());
    EXPECT_EQ(applyTo(step, 1.f).value.wideText.size(), PrintfFormat::kCapacity - 1); // 1000 "%%" pairs
    // The closing "%s" makes this format invalid, so it is copied as plain text, and that way must
    // respect the limit too.
    step.setFormattedText((std::wstring(2000, L'b') + L"%s").c_str());
    EXPECT_EQ(applyTo(step, 1.f).value.wideText.size(), PrintfFormat::kCapacity - 1);
}

// Steps read from a level, warnings going to the level's log.
class DataBindingTransformsLogTest : public test::TestLevel
{
protected:
    // Counts the log lines that contain the piece, each line once.
    int linesWith(const char* piece) const
    {
        int count = 0;
        for (const std::string& line : log())
            if (line.find(piece) != std::string::npos)
                ++count;
        return count;
    }
};

TEST_F(DataBindingTransformsLogTest, ARefusedFormatWarnsOnceAndTheAttributeFormSharesIt)
{
    SetPtr in(createAttributeSet());
    // The 3 in the name matches the chain index given to the step below; a step with another index
    // would not read it.
    in->addString("FormattedText3", L"%s left");
    PrintfTransform step(3);
    step.readAttributes(in.get(), nullptr);
    // Five uses of a refused format must not add to the single warning.
    for (int i = 0; i < 5; ++i)
        applyTo(step, 2.f);
    EXPECT_EQ(linesWith("FormattedText3"), 1);

    // The attribute form: an int attribute goes to an int conversion, the set keeps only the text.
    SetPtr set(createAttributeSet());
    step.setFormattedText(L"%03d");
    set->addInt("Source", 7);
    // A bystander that has to be gone once the step has run, which the count of 1 below confirms.
    set->addFloat("Other", 1.f);
    step.applyToAttributes(set.get(), "Source");
    ASSERT_EQ(set->getAttributeCount(), 1u);
    EXPECT_EQ(std::wstring(set->getAttributeAsStringW("Source").c_str()), L"007");
    step.setFormattedText(L"%.1f");
    // Added again because the previous call removed it. This time it is the source, and "Source"
    // is what goes.
    set->addFloat("Other", 1.f);
    step.applyToAttributes(set.get(), "Other"); // a float attribute: the real conversion
    EXPECT_EQ(std::wstring(set->getAttributeAsStringW("Other").c_str()), L"1.0");
}

TEST(DataBindingTransformsTest, AttributeFormsReplaceTheSetWithTheResult)
{
    struct Case
    {
        std::unique_ptr<DataBindingTransform> step;
        io::E_ATTRIBUTE_TYPE type;
        // Null for the float result, which is compared as a number because its printed form could
        // vary.
        const char* text;
    };
    // 2.5 rounds to the int 3, is 0.025 of the way from 0 to 100, and reads as two whole seconds
    // on the clock.
    Case cases[3] = {
        {DataBindingTransform::create(0, DBT_FLOAT_TO_INT), io::EAT_INT, "3"},
        {DataBindingTransform::create(0, DBT_FLOAT_RANGE), io::EAT_FLOAT, nullptr},
        {DataBindingTransform::create(0, DBT_FLOAT_TO_CLOCK), io::EAT_STRING, "0:00:02"},
    };
    for (Case& c : cases) {
        SetPtr set(createAttributeSet());
        set->addFloat("Source", 2.5f);
        set->addInt("Left", 1);
        c.step->applyToAttributes(set.get(), "Source");
        ASSERT_EQ(set->getAttributeCount(), 1u);
        EXPECT_EQ(set->getAttributeType("Source"), c.type);
        if (c.text)
            EXPECT_STREQ(set->getAttributeAsString("Source").c_str(), c.text);
        else
            EXPECT_FLOAT_EQ(set->getAttributeAsFloat("Source"), 0.025f);
    }
    SetPtr set(createAttributeSet());
    set->addVector3d("Source", core::vector3df(4.f, 5.f, 6.f));
    VectorElementTransform element(0);
    // Element 2 is the third part of (4, 5, 6), hence the 6.
    element.setSubElement(2);
    element.applyToAttributes(set.get(), "Source");
    EXPECT_FLOAT_EQ(set->getAttributeAsFloat("Source"), 6.f);
}

TEST(DataBindingTransformsTest, FactoryAndSettingsCarryTheChainIndex)
{
    // Type numbers without a step of their own give a None step and not a null pointer, so the
    // result can be used at once.
    for (s32 type : {-1, 0, 8, 100})
        EXPECT_EQ(DataBindingTransform::create(0, type)->getType(), DBT_NONE) << type;
    for (s32 type = 1; type < DBT_COUNT; ++type)
        EXPECT_EQ(DataBindingTransform::create(0, type)->getType(), type);

    FloatRangeTransform range(2);
    EXPECT_STREQ(range.attributeName("RangeEnd"), "RangeEnd2");
    range.setRanges({1.f, 3.f}, {10.f, 20.f});
    SetPtr out(createAttributeSet());
    // The order of the written attributes is checked too: the type comes first, then its settings.
    range.writeAttributes(out.get(), nullptr);
    ASSERT_EQ(out->getAttributeCount(), 3u);
    EXPECT_STREQ(out->getAttributeName(0), "TransformType2");
    EXPECT_STREQ(out->getAttributeAsString(0).c_str(), "Float Range to Range");
    EXPECT_STREQ(out->getAttributeName(1), "RangeStart2");
    EXPECT_STREQ(out->getAttributeName(2), "RangeEnd2");

    FloatRangeTransform read(2);
    read.readAttributes(out.get(), nullptr);
    // 2 lies halfway between 1 and 3, so it maps halfway between 10 and 20. The reading step needs
    // the same index 2 to find the names.
    EXPECT_FLOAT_EQ(read.convert(2.f), 15.f);
}

TEST_F(DataBindingTransformsLogTest, NonFiniteSettingsKeepTheOldValueAndAreLogged)
{
    SetPtr in(createAttributeSet());
    // One bad component refuses the whole vector. Had the 5 been taken as the upper end, 150 would
    // come out as 5 and not as 100.
    in->addVector2d("Range0", core::vector2df(std::numeric_limits<f32>::quiet_NaN(), 5.f));
    in->addVector2d("RangeStart0", core::vector2df(1.f, std::numeric_limits<f32>::infinity()));
    FloatClampedTransform clamped(0);
    clamped.readAttributes(in.get(), nullptr);
    EXPECT_FLOAT_EQ(clamped.convert(150.f), 100.f);
    FloatRangeTransform range(0);
    range.readAttributes(in.get(), nullptr);
    // The default 0 to 100 is still in force, so 50 gives 0.5.
    EXPECT_FLOAT_EQ(range.convert(50.f), 0.5f);
    EXPECT_EQ(linesWith("\"Range0\""), 1);
    EXPECT_EQ(linesWith("\"RangeStart0\""), 1);
}

} // namespace
