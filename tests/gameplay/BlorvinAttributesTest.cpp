// The resident's attributes: their order after the character's, what each kind of write
// stores, the size setters' rebuild, and the slot, RandomPart and ForceLosePart setters.
#include "BlorvinTestSupport.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "scene/AttributeWriteFlags.h"
#include "scene/SceneServices.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// The order is significant: the table test compares these names by position, so a new resident
// attribute has to be added here at its place in the table.
const char* const kResidentAttributes[] = {
    "UpperLegSize",  "LowerLegSize",  "UpperArmSize",      "LowerArmSize",   "BiteSize",      "NextBodyTransform",
    "BugsFed",       "BugsFedList",   "BugsHistoryList",   "LimbsLocked",    "IsBeingFed",    "PlayTransformSound",
    "SpawnTransformAsObject", "EmotionAnimName", "Nose", "TeethRight", "TeethLeft", "UpperArmRight",
    "UpperArmLeft",  "LowerArmRight", "LowerArmLeft",      "UpperLegRight",  "UpperLegLeft",  "LowerLegRight",
    "LowerLegLeft",  "Head",          "HornRight",         "HornLeft",       "Body",          "RandomPart",
    "ForceLosePart"};
constexpr irr::u32 kResidentAttributeCount = sizeof(kResidentAttributes) / sizeof(kResidentAttributes[0]);

// The attributes that a checkpoint stores and that an editor or level file write leaves out.
const char* const kFeedingState[] = {"NextBodyTransform", "BugsFed",    "BugsFedList",        "BugsHistoryList",
                                     "IsBeingFed",        "LimbsLocked", "PlayTransformSound", "SpawnTransformAsObject"};

class BlorvinAttributesTest : public test::ResidentLevelTest
{
protected:
    BlorvinObject* load(const std::string& residentAttributes = "")
    {
        test::ResidentClassSpec spec;
        spec.residentAttributes = residentAttributes;
        // The counter gives each load its own class file, so a second call in one test does not
        // reuse the first one's file.
        const std::string cls = writeResidentClass("BlorvinAttributesTest" + std::to_string(++m_classes), spec);
        return loadResidentLevel(cls);
    }
    // Runs a real write into an empty attribute set and returns the names in the order written;
    // the flags decide which kind of write it is.
    static std::vector<std::string> written(const BlorvinObject& resident, irr::s32 flags)
    {
        AttributeSet* out = createAttributeSet();
        irr::io::SAttributeReadWriteOptions options;
        options.Flags = flags;
        resident.serializeAttributes(out, &options);
        std::vector<std::string> names;
        // The names are copied into strings because the set and its own texts go away with the
        // drop below.
        for (irr::u32 i = 0; i < out->getAttributeCount(); ++i)
            names.emplace_back(out->getAttributeName(static_cast<irr::s32>(i)));
        out->drop();
        return names;
    }
    static bool has(const std::vector<std::string>& names, const char* name)
    {
        return std::find(names.begin(), names.end(), name) != names.end();
    }
    // Number of classes written so far by this test, used to make their file names differ.
    int m_classes = 0;
};

TEST_F(BlorvinAttributesTest, TableFollowsTheCharactersInOrder)
{
    const PropertyTable& table = BlorvinObject::properties();
    // The character's attributes come first, so the resident's first one, UpperLegSize, is
    // expected at exactly this index.
    const irr::u32 base = CharacterObject::properties().size();
    // Stops the test on a wrong size, since the loop below would otherwise index past the end of a
    // shorter table.
    ASSERT_EQ(table.size(), base + kResidentAttributeCount);
    for (irr::u32 i = 0; i < kResidentAttributeCount; ++i)
        EXPECT_STREQ(table[base + i].name, kResidentAttributes[i]) << i;
}

// A level written from the editor keeps sizes, bite and emotion; a checkpoint adds the feeding
// state, and the slot texts only while the game runs; RandomPart is never written.
TEST_F(BlorvinAttributesTest, WritesStoreWhatTheirKindKeeps)
{
    BlorvinObject* resident =
        load("<enum name=\"UpperArmSize\" value=\"Tall\" /><enum name=\"BiteSize\" value=\"Overbite\" />"
             "<string name=\"EmotionAnimName\" value=\"Grin\" /><string name=\"BugsFedList\" value=\"Zorb;\" />");
    ASSERT_NE(resident, nullptr);

    // The last two rows use the same flags and differ just in whether the game runs. That alone
    // removes the slot texts; the feeding state and ForceLosePart stay.
    const struct
    {
        const char* what;
        irr::s32 flags;
        bool runtime, feedingState, slots, forceLose;
    } cases[] = {
        {"editor", irr::io::EARWF_FOR_EDITOR, true, false, false, false},
        {"level file", irr::io::EARWF_FOR_FILE, true, false, false, false},
        {"checkpoint", EARWF_FULL_STATE | irr::io::EARWF_FOR_FILE, true, true, true, true},
        {"baked checkpoint", EARWF_FULL_STATE | irr::io::EARWF_FOR_FILE, false, true, false, true},
    };
    for (const auto& c : cases) {
        runState().runtimeActive = c.runtime;
        const std::vector<std::string> names = written(*resident, c.flags);
        // The flag is shared state, so it is switched for the write alone and set back before the
        // checks.
        runState().runtimeActive = true;
        for (const char* name : {"UpperArmSize", "BiteSize", "EmotionAnimName"})
            EXPECT_TRUE(has(names, name)) << c.what << " " << name;
        for (const char* name : kFeedingState)
            EXPECT_EQ(has(names, name), c.feedingState) << c.what << " " << name;
        for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
            EXPECT_EQ(has(names, bodyPartSlotNames[slot]), c.slots) << c.what << " " << bodyPartSlotNames[slot];
        EXPECT_EQ(has(names, "ForceLosePart"), c.forceLose) << c.what;
        EXPECT_FALSE(has(names, "RandomPart")) << c.what;
    }
}

TEST_F(BlorvinAttributesTest, WriteOnlyAttributesReadBackEmpty)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // Writing triggers an action and stores nothing to read back. LimbsLocked below is the
    // contrast: an ordinary attribute that keeps its text.
    resident->getAttribute("RandomPart").setString("Zorb");
    EXPECT_STREQ(resident->getAttribute("RandomPart").getString().c_str(), "");
    resident->getAttribute("ForceLosePart").set(true);
    EXPECT_FALSE(resident->getAttribute("ForceLosePart").get<bool>());
    resident->getAttribute("LimbsLocked").setString("Nose;Head;");
    EXPECT_EQ(resident->getLimbsLocked(), "Nose;Head;");
}

// Losing a part asks for a save even when there is nothing to lose, but not in a user level.
TEST_F(BlorvinAttributesTest, ForceLosePartQueuesASave)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // Loading must not have queued a save already, or the later checks would prove nothing.
    ASSERT_FALSE(m_levels->isSaveQueued());
    resident->setForceLosePart(false);
    EXPECT_FALSE(m_levels->isSaveQueued());

    // The user level case comes before the call that queues, because the queued state is not
    // cleared in between. The hook is removed right after the call so that the last one runs as in
    // a normal level.
    sceneServices().isUserLevel = [] { return true; };
    resident->setForceLosePart(true);
    sceneServices().isUserLevel = nullptr;
    EXPECT_FALSE(m_levels->isSaveQueued());

    resident->setForceLosePart(true);
    EXPECT_TRUE(m_levels->isSaveQueued());
}

// Texts that would build paths outside the content tree are refused with one warning.
TEST_F(BlorvinAttributesTest, PartTextsMustBePlainNames)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // One text for each kind of refusal: a step to the parent folder, a space, an absolute path
    // and a plain subfolder.
    const char* refused[] = {"../Zorb", "Zorb Bug", "/tmp/x.obj", "Zorb/Deep"};
    for (const char* text : refused) {
        // Emptied for each text so that the count below covers just the two calls that follow.
        m_log.clear();
        resident->setRandomPart(text);
        resident->setSlotAttribute(BPS_HEAD, text);
        int warnings = 0;
        // A line counts when it names both Tavro and the refused text. Two setters with one
        // warning each make two.
        for (const std::string& line : m_log)
            warnings += line.find("Tavro") != std::string::npos && line.find(text) != std::string::npos ? 1 : 0;
        EXPECT_EQ(warnings, 2) << text;
        EXPECT_STREQ(resident->getSlotAttribute(BPS_HEAD), "") << text;
    }
    m_log.clear();
    // Digits, underscores and hyphens belong to a plain name, and an empty text is accepted
    // without a warning.
    resident->setSlotAttribute(BPS_HEAD, "Zorb_2-b");
    resident->setRandomPart("");
    EXPECT_FALSE(logHas("refuses"));
}

// Setting a size to what it is keeps the built body; another value builds it again.
TEST_F(BlorvinAttributesTest, SizeSettersRebuildABuiltBodyOnChange)
{
    BlorvinObject* resident = load();
    ASSERT_NE(resident, nullptr);
    // There is no body yet, so this just stores the value that the later call with 2 has to
    // recognise as unchanged.
    resident->setUpperArmSize(2);
    EXPECT_EQ(resident->getUpperArmSize(), 2);
    tick(); // the body is built on the first frame with a mesh node
    ASSERT_TRUE(resident->isBodyBuilt());
    // Held, so that a new part cannot take the old one's address.
    irr::scene::ISceneNode* part = resident->getPartNode(BPS_NOSE);
    ASSERT_NE(part, nullptr);
    part->grab();
    // Both setters receive the current value, so the nose node must remain the very same object.
    resident->setUpperArmSize(2);
    resident->setBiteSize(resident->getBiteSize());
    EXPECT_EQ(resident->getPartNode(BPS_NOSE), part);
    // Going from 2 to 0 rebuilds within the call: the body counts as built again without another
    // frame, and the nose is a new node.
    resident->setUpperArmSize(0);
    EXPECT_TRUE(resident->isBodyBuilt());
    EXPECT_NE(resident->getPartNode(BPS_NOSE), part);
    // Gives back the reference taken above, which kept the replaced node alive for the comparison.
    part->drop();
}

} // namespace
