// The animation condition on a character with an animated mesh: which frame steps meet it,
// counted from a profile animation or as absolute mesh frames.
#include "AnimatedFigure.h"
#include "FigureFolderFixture.h"

#include "characters/AnimationCondition.h"
#include "core/attributes/AttributeSet.h"
#include "triggers/TriggerObject.h"

#include <IAnimatedMeshSceneNode.h>
#include <IAttributes.h>

#include <gtest/gtest.h>

#include <memory>
#include <string>

using namespace irr;

namespace {

constexpr const char* kMesh = "Content/Test/Figure.x";

class SteppedFigure : public CharacterObject
{
public:
    using CharacterObject::CharacterObject;
    using CharacterObject::m_currentAnimationFrame;
};

std::string swingProfileXml()
{
    return std::string("<?xml version=\"1.0\"?>\n<Profile>\n  <BaseAnimation path=\"") + kMesh
           + "\"/>\n"
             "  <Animation name=\"Walk\" state=\"Walking\" startFrame=\"1\" endFrame=\"30\"/>\n"
             "  <Animation name=\"Swing\" state=\"Animation Only\" startFrame=\"100\" endFrame=\"120\"/>\n"
             "</Profile>\n";
}

class AnimationConditionTest : public chartest::FigureFolderFixture
{
protected:
    void SetUp() override
    {
        setUpFolder("animation-condition-", kMesh, "Content/Test/FigureProfile.xml", swingProfileXml());
        m_figure = loadCharacter<SteppedFigure>([](io::IAttributes* a) { a->addString("MeshFileName", kMesh); });
        m_figure->loadPendingMesh();
        m_figure->setID(21);
        m_figure->setName("Swinger");
        m_node = static_cast<scene::IAnimatedMeshSceneNode*>(m_figure->getMeshNode());
        ASSERT_NE(m_node, nullptr);
        // The playhead is set by the test alone.
        m_node->setAnimationSpeed(0.f);
        m_node->setFrameLoop(100, 120);
        m_owner = new TriggerObject(smgr()->getRootSceneNode(), smgr(), 60);
        m_owner->drop();
        registerIds();
    }
    std::unique_ptr<AnimationCondition>
    condition(const std::initializer_list<std::pair<const char*, const char*>>& text)
    {
        std::unique_ptr<AnimationCondition> made(
            static_cast<AnimationCondition*>(createCondition(CT_ANIMATION, m_owner)));
        io::IAttributes* in = device()->getFileSystem()->createEmptyAttributes(driver());
        for (const auto& [name, value] : text)
            in->addString(name, value);
        made->deserializeAttributes(in, nullptr);
        in->drop();
        return made;
    }
    // One frame: the character records where its animation stood, then the mesh moves on.
    bool step(AnimationCondition& c, float before, float now)
    {
        m_figure->m_currentAnimationFrame = before;
        m_node->setCurrentFrame(now);
        c.update();
        return c.isMet();
    }

    SteppedFigure* m_figure = nullptr;
    scene::IAnimatedMeshSceneNode* m_node = nullptr;
    TriggerObject* m_owner = nullptr;
};

// Frames 10 and 15 of an animation that starts at frame 100 (the figure's last frame is 119):
// met when the playhead reaches 110 or 115 from below; on a wrap (the previous frame above the current one) only listed frames at
// or before the current frame count.
TEST_F(AnimationConditionTest, ProfileFramesCountFromTheAnimationsStartAndAcrossAWrap)
{
    auto swing = condition({{"AnimatedObjectID", "@21"},
                            {"UseCharacterProfile", "true"},
                            {"AnimationName", "Swing"},
                            {"AnimationFrames", "10,15"}});
    EXPECT_EQ(swing->getTypeIndex(), CT_ANIMATION);
    struct Case
    {
        float before;
        float now;
        bool met;
    };
    const Case cases[] = {
        {108.f, 109.f, false}, {109.4f, 110.f, true}, {110.f, 111.f, false}, {109.f, 113.f, true},
        {114.f, 115.f, true},  {115.f, 115.f, false}, {118.f, 103.f, false}, {118.f, 112.f, true},
        {115.f, 119.f, false}, {119.f, 111.f, true}, // wrapped past 110 only
        {105.f, 109.6f, true},                       // rounded to 110
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.before) + " -> " + std::to_string(c.now));
        EXPECT_EQ(step(*swing, c.before, c.now), c.met);
    }
    EXPECT_EQ(swing->getFrameOffsetStart(), 100);
    EXPECT_EQ(swing->getAnimatedCharacter(), m_figure);
}

// Without the profile the frames are the mesh's own; an animation the profile lacks offsets
// nothing (and is looked up again), and an object that is no character never meets it.
TEST_F(AnimationConditionTest, AbsoluteFramesUnknownAnimationsAndOtherObjects)
{
    auto absolute = condition({{"AnimatedObjectID", "@21"}, {"AnimationFrames", "110"}});
    EXPECT_TRUE(step(*absolute, 109.f, 110.f));
    auto relative = condition({{"AnimatedObjectID", "@21"}, {"AnimationFrames", "10"}});
    EXPECT_FALSE(step(*relative, 109.f, 110.f)) << "frame 10 lies outside the playing loop";

    auto unknown = condition({{"AnimatedObjectID", "@21"},
                              {"UseCharacterProfile", "true"},
                              {"AnimationName", "Cartwheel"},
                              {"AnimationFrames", "10"}});
    EXPECT_FALSE(step(*unknown, 109.f, 110.f));
    EXPECT_EQ(unknown->getFrameOffsetStart(), 0);

    auto empty = condition({{"AnimatedObjectID", "@21"}, {"AnimationFrames", ""}});
    EXPECT_FALSE(step(*empty, 100.f, 120.f));
    auto huge = condition({{"AnimatedObjectID", "@21"}, {"AnimationFrames", "99999999999,110"}});
    EXPECT_TRUE(step(*huge, 109.f, 110.f)) << "an out-of-range entry does not spoil the others";

    auto notACharacter = condition({{"AnimatedObjectID", "@60"}, {"AnimationFrames", "110"}});
    EXPECT_FALSE(step(*notACharacter, 109.f, 110.f));
    EXPECT_EQ(notACharacter->getAnimatedCharacter(), nullptr);
}

// The name is written as one of the profile's animations where it is one, else as text; the
// clone reads the same frames.
TEST_F(AnimationConditionTest, TheNameIsWrittenAsTheProfilesChoiceWhereItIsOne)
{
    struct Case
    {
        const char* name;
        bool asEnum;
    };
    for (const Case& c : {Case{"Swing", true}, Case{"", true}, Case{"Cartwheel", false}}) {
        SCOPED_TRACE(c.name);
        auto made = condition({{"AnimatedObjectID", "@21"},
                               {"UseCharacterProfile", "true"},
                               {"AnimationName", c.name},
                               {"AnimationFrames", "10,20"}});
        io::IAttributes* out = device()->getFileSystem()->createEmptyAttributes(driver());
        made->serializeAttributes(out, nullptr);
        EXPECT_STREQ(out->getAttributeAsString("AnimationName").c_str(), c.name);
        EXPECT_EQ(out->getAttributeType("AnimationName") == io::EAT_ENUM, c.asEnum);
        EXPECT_STREQ(out->getAttributeAsString("AnimationFrames").c_str(), "10,20");
        out->drop();
        std::unique_ptr<Condition> copy(made->clone(m_owner));
        EXPECT_EQ(step(static_cast<AnimationCondition&>(*copy), 109.f, 110.f), c.asEnum && *c.name);
    }
    auto plain = condition({{"AnimatedObjectID", "@21"}, {"AnimationName", "Swing"}, {"AnimationFrames", "5"}});
    io::IAttributes* out = device()->getFileSystem()->createEmptyAttributes(driver());
    plain->serializeAttributes(out, nullptr);
    EXPECT_FALSE(out->existsAttribute("AnimationName")) << "written only with the profile in use";
    out->drop();
}

} // namespace
