// A character's water ripples: one particle object child made from an attribute set, shown
// while the character is in water, its drawing node on the level's ripple list for as long as
// the character lives. The particle class is a stand-in that keeps the set it was given.
#include "CharacterTestSupport.h"

#include "characters/WaterRipples.h"
#include "levels/LevelManager.h"
#include "scene/SceneObjectTypes.h"

#include <IAttributes.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using namespace irr;

namespace {

// Follows ripples from createWaterRipples to the level's list. The fixture registers this class
// for SOT_PARTICLE, so the character's call builds one as its child and hands it the attribute
// set, which is kept for the tests to read. The prepareEmitter hook then answers with the child's
// drawing node, and that node is what the level manager lists. Both the class registration and the
// hook are shared beyond a single test, so SetUp installs them and TearDown takes them out again.
class RecordingParticles : public SceneObject
{
public:
    RecordingParticles(scene::ISceneNode* parent, scene::ISceneManager* manager)
        : SceneObject(parent, manager, -1, SOT_PARTICLE)
    {
        // The node that draws the particles, as the real class builds one.
        drawing = manager->addEmptySceneNode(this);
    }
    // Gives back the reference taken in deserializeAttributes; read is still null if no set ever
    // arrived.
    ~RecordingParticles() override
    {
        if (read)
            read->drop();
    }
    void deserializeAttributes(io::IAttributes* in, io::SAttributeReadWriteOptions* options) override
    {
        SceneObject::deserializeAttributes(in, options);
        ++reads;
        if (read)
            read->drop();
        // The grab keeps the set alive after the caller lets go of it, so a test can look up
        // values long after creation. A set from an earlier read has been dropped by then, which
        // leaves one reference to give back.
        read = in;
        read->grab();
    }
    // "(absent)" makes a missing attribute differ from an empty one in a failed comparison. The
    // characters are copied into the result before the temporary engine string ends.
    std::string text(const char* name) const
    {
        return read && read->existsAttribute(name) ? read->getAttributeAsString(name).c_str() : "(absent)";
    }
    static scene::ISceneNode* create(scene::ISceneNode* parent, scene::ISceneManager* manager)
    {
        return new RecordingParticles(parent, manager);
    }

    io::IAttributes* read = nullptr;
    int reads = 0;
    // The scene graph owns this node as a child of the particle object, so the destructor does not
    // drop it.
    scene::ISceneNode* drawing = nullptr;
};

class WaterRipplesTest : public chartest::CharacterFixture
{
protected:
    void SetUp() override
    {
        CharacterFixture::SetUp();
        registerSceneObjectClass(SOT_PARTICLE, &RecordingParticles::create);
        // The hook captures the fixture, so it must not outlive the test. It counts its calls and
        // answers null for an object of another class.
        waterRippleServices().prepareEmitter = [this](SceneObject* object) -> scene::ISceneNode* {
            ++m_prepared;
            auto* particles = dynamic_cast<RecordingParticles*>(object);
            return particles ? particles->drawing : nullptr;
        };
    }
    void TearDown() override
    {
        // A null creator unregisters the class, and the fresh services object discards the hook
        // with its pointer to this fixture.
        registerSceneObjectClass(SOT_PARTICLE, nullptr);
        waterRippleServices() = WaterRippleServices();
        CharacterFixture::TearDown();
    }
    CharacterObject* character(bool player)
    {
        return loadCharacter([player](io::IAttributes* a) {
            // The three extents differ, so a size taken from the wrong axis shows: three times 0.8
            // is 2.4, while three times the depth of 0.6 would be 1.8.
            a->addVector3d("ControllerExtents", core::vector3df(0.8f, 2.0f, 0.6f));
            a->addBool("PlayerControlled", player);
        });
    }
    // Answers null for no ripple child and also for more than one, so a non-null result proves
    // there is exactly one.
    static RecordingParticles* ripplesOf(CharacterObject* character)
    {
        RecordingParticles* found = nullptr;
        int count = 0;
        for (scene::ISceneNode* child : character->getChildren())
            if (auto* particles = dynamic_cast<RecordingParticles*>(child)) {
                found = particles;
                ++count;
            }
        return count == 1 ? found : nullptr;
    }
    static bool listed(const LevelManager& levels, scene::ISceneNode* node)
    {
        const auto& list = levels.getRippleEmitters();
        return std::find(list.begin(), list.end(), node) != list.end();
    }

    // No test passes this to the character, yet its list receives the drawing node. As a member it
    // exists before SetUp and until after TearDown.
    LevelManager m_levels;
    int m_prepared = 0;
};

TEST_F(WaterRipplesTest, OneHiddenChildIsReadFromTheRippleSettings)
{
    struct Case
    {
        bool player;
        const char* minSize;
        const char* maxSize;
        int minLife, maxLife;
        const char* startScale;
    } cases[] = {
        // Width 0.8: three and four times it; the player's ripples live shorter, start larger.
        {false, "2.400000, 2.400000", "3.200000, 3.200000", 1500, 2500, "0.200000, 0.200000"},
        {true, "2.400000, 2.400000", "3.200000, 3.200000", 1000, 2000, "0.400000, 0.400000"},
    };
    for (const Case& c : cases) {
        CharacterObject* walker = character(c.player);
        walker->createWaterRipples();
        walker->createWaterRipples(); // made once
        RecordingParticles* ripples = ripplesOf(walker);
        ASSERT_NE(ripples, nullptr) << c.player;
        // Two create calls but one read: the second call neither adds a child nor loads the first
        // one again.
        EXPECT_EQ(ripples->reads, 1);
        EXPECT_STREQ(ripples->getName(), "WaterRipples");
        EXPECT_FALSE(ripples->isVisible());
        EXPECT_TRUE(ripples->isDebugObject()) << "never written with the level";
        EXPECT_EQ(walker->getWaterRipples(), ripples);

        // Pairs are compared in their text form, so the six decimals and the comma are part of the
        // expected value.
        EXPECT_EQ(ripples->text("MinStartSize"), c.minSize);
        EXPECT_EQ(ripples->text("MaxStartSize"), c.maxSize);
        EXPECT_EQ(ripples->read->getAttributeAsInt("MinLifeTime"), c.minLife);
        EXPECT_EQ(ripples->read->getAttributeAsInt("MaxLifeTime"), c.maxLife);
        EXPECT_EQ(ripples->text("StartScale"), c.startScale);
        EXPECT_EQ(ripples->text("EndScale"), "1.000000, 1.000000");
        EXPECT_EQ(ripples->text("EmitterType"), "Point");
        EXPECT_EQ(ripples->text("Face"), "Up");
        EXPECT_EQ(ripples->text("ScaleType"), "Start/End Scale");
        EXPECT_EQ(ripples->text("SortType"), "Youngest");
        EXPECT_EQ(ripples->text("StartRotation"), "0.000000, 360.000000");
        EXPECT_EQ(ripples->read->getAttributeAsColor("MinStartColor"), video::SColor(255, 255, 255, 255));
        EXPECT_EQ(ripples->read->getAttributeAsInt("FadeOutTime"), 1000);
        EXPECT_TRUE(ripples->read->getAttributeAsBool("GlobalParticles"));
        EXPECT_FALSE(ripples->read->getAttributeAsBool("Prewarm"));
        EXPECT_FALSE(ripples->read->getAttributeAsBool("Visible"));
    }
}

TEST_F(WaterRipplesTest, WaterShowsThemAndTheRipplePassListsTheirNodeWhileTheCharacterLives)
{
    CharacterObject* walker = character(false);
    walker->createWaterRipples();
    RecordingParticles* ripples = ripplesOf(walker);
    ASSERT_NE(ripples, nullptr);
    EXPECT_EQ(m_prepared, 1);
    EXPECT_TRUE(listed(m_levels, ripples->drawing));
    EXPECT_EQ(m_levels.getRippleEmitters().size(), 1u);

    // Nothing is updated between the tag change and the check, so visibility has to follow the tag
    // within the call itself.
    walker->addTags("InWater");
    EXPECT_TRUE(ripples->isVisible());
    walker->removeTags("InWater");
    EXPECT_FALSE(ripples->isVisible());

    // Removing the walker may free it and its ripples, so only the level's list is looked at
    // afterwards.
    walker->remove();
    EXPECT_TRUE(m_levels.getRippleEmitters().empty()) << "a character that goes takes its entry along";
}

TEST_F(WaterRipplesTest, WithoutTheParticleClassOrTheHookNothingBreaks)
{
    // Discards the hook SetUp installed. The child is still made, but with no drawing node to hand
    // over the list stays empty.
    waterRippleServices() = WaterRippleServices();
    CharacterObject* walker = character(false);
    walker->createWaterRipples();
    ASSERT_NE(ripplesOf(walker), nullptr) << "shown in water, drawn by no ripple pass";
    EXPECT_TRUE(m_levels.getRippleEmitters().empty());

    registerSceneObjectClass(SOT_PARTICLE, nullptr);
    CharacterObject* other = character(false);
    other->createWaterRipples();
    EXPECT_EQ(other->getWaterRipples(), nullptr);
    // There are no ripples to show here; the tag change only has to get through with a null ripple
    // object.
    other->addTags("InWater");
}

} // namespace
