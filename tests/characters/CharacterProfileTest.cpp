// Character profiles as files give them: the reader's tables, the cache and the pool's preload.
#include "CountingNew.h"
#include "common/LogLines.h"
#include "common/NullDeviceTest.h"
#include "common/ProcessScope.h"

#include "characters/CharacterProfile.h"
#include "characters/CharacterProfileCache.h"
#include "core/jobs/WorkerPool.h"

#include <IFileSystem.h>

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <string>

using namespace irr;

namespace {

// Wraps the entries in an XML declaration and a root element. Both fixtures use it: one parses the
// result from memory, the other writes it to disk for the cache to load.
std::string profileXml(const std::string& entries)
{
    return "<?xml version=\"1.0\"?>\n<CharacterProfile>\n" + entries + "</CharacterProfile>\n";
}

class CharacterProfileTest : public test::NullDeviceTest
{
protected:
    // Reads the entries as a profile file named "Content/Test/Profile.xml".
    CharacterProfile& read(const std::string& entries)
    {
        // A return of 0 means the text was read. EXPECT is used and not ASSERT because a fatal
        // assertion returns from its function without a value, which does not compile in a
        // function that returns a reference.
        EXPECT_EQ(0, m_profile.loadFromBytes(profileXml(entries), "Content/Test/Profile.xml"));
        return m_profile;
    }
    // One object serves a whole test, and read() hands out a reference to it. A second read() in
    // the same test therefore changes what an earlier reference shows.
    CharacterProfile m_profile;
};

TEST_F(CharacterProfileTest, ReadsAnimationFields)
{
    // "Walk" sets nearly all the attributes, so that a field filled from the wrong one shows up.
    // "Idle" gives frames only and so shows the defaults.
    const CharacterProfile& p = read(
        R"(<Animation name="Walk" state="Walking" startFrame="1" endFrame="30" blendTime="0.5" overrideFPS="1.5"
             footstepSound="Step" sound="Huff" nextAnimation="Stop" enableInterp="A,B" disableInterp="C"
             lockedBones="Neck" interruptOffset="4" eyelidOverride="2" lookOverride="0" mouthOverride="1"
             footstepFrames="3,,9" footstepJoints="L_Foot:R_Foot, Hips" soundFrames="Step:3,9;Step:12;Sigh:20;Bare"
             collisionFollowsAnimation="1"/>
           <Animation name="Idle" startFrame="31" endFrame="60"/>)");
    const ProfileAnimation* walk = p.findAnimation("Walk");
    ASSERT_NE(nullptr, walk);
    EXPECT_EQ("Walking", walk->state);
    EXPECT_EQ(1, walk->startFrame);
    EXPECT_EQ(30, walk->endFrame);
    // After reading, the source range equals the clip's own range, here 1 to 30.
    EXPECT_EQ(1, walk->sourceStartFrame);
    EXPECT_EQ(30, walk->sourceEndFrame);
    // A blend time given in the file comes back a thousandth longer, 0.5 as 0.501. The default of
    // 0.25 checked for "Idle" has nothing added. EXPECT_FLOAT_EQ allows only a few units in the
    // last place, so a plain 0.5 would fail here.
    EXPECT_FLOAT_EQ(0.501f, walk->blendTime);
    EXPECT_FLOAT_EQ(1.5f, walk->overrideFPS);
    EXPECT_EQ("Step", walk->footstepSound);
    EXPECT_EQ("Huff", walk->sound);
    EXPECT_EQ("Stop", walk->nextAnimation);
    EXPECT_EQ("A,B", walk->enableInterp);
    EXPECT_EQ("C", walk->disableInterp);
    EXPECT_EQ("Neck", walk->lockedBones);
    EXPECT_EQ(4, walk->interruptOffset);
    // The text gives 2 for the eyelids, 0 for the look and 1 for the mouth: the flag is set for 2
    // as well as for 1.
    EXPECT_TRUE(walk->eyelidOverride);
    EXPECT_FALSE(walk->lookOverride);
    EXPECT_TRUE(walk->mouthOverride);
    EXPECT_EQ(1, walk->collisionFollowsAnimation);
    // The empty item in "3,,9" is skipped. Read as a number it would have put a frame 0 between
    // the two.
    EXPECT_EQ((std::vector<s32>{3, 9}), walk->footstepFrames);
    // Commas separate the groups and colons the joints inside a group, so "L_Foot:R_Foot, Hips" is
    // two groups, as many as there are footstep frames. The blank before "Hips" is not part of the
    // name.
    ASSERT_EQ(2u, walk->footstepJoints.size());
    EXPECT_EQ((std::vector<core::stringc>{"L_Foot", "R_Foot"}), walk->footstepJoints[0]);
    EXPECT_EQ((std::vector<core::stringc>{"Hips"}), walk->footstepJoints[1]);
    // A name keeps its first frame list; an entry without ":" names no frames and is dropped.
    ASSERT_EQ(2u, walk->soundFrames.size());
    // Semicolons part the entries, and a colon parts the name from its frames. Of
    // "Step:3,9;Step:12" the 12 is lost, since the lists of a repeated name are not joined. at()
    // throws for a missing name, which fails the test.
    EXPECT_EQ((std::vector<s32>{3, 9}), walk->soundFrames.at("Step"));
    EXPECT_EQ((std::vector<s32>{20}), walk->soundFrames.at("Sigh"));

    const ProfileAnimation* idle = p.findAnimation("Idle");
    ASSERT_NE(nullptr, idle);
    // What a clip gets when its element leaves the attributes out: a quarter of a second of blend
    // and an unchanged rate of 1.
    EXPECT_FLOAT_EQ(0.25f, idle->blendTime);
    EXPECT_FLOAT_EQ(1.0f, idle->overrideFPS);
    EXPECT_TRUE(idle->footstepJoints.empty());
    EXPECT_TRUE(p.isLoaded());
}

TEST_F(CharacterProfileTest, LooksUpClipsByName)
{
    const CharacterProfile& p = read(R"(<Animation name="Walk" startFrame="5" endFrame="30" nextAnimation="Stop"/>
        <Animation name="Bow" startFrame="1" endFrame="9"/>
        <Animation name="Angry" startFrame="40" endFrame="50"/>
        <Animation name="Walk" startFrame="70" endFrame="80"/>)");
    // File order after a leading empty name, duplicates included, then the terminator.
    const c8* const* names = p.getAnimationNames();
    // Four elements give five names, because the list begins with an empty one. Both "Walk"
    // entries are listed, although look-ups by name know a single "Walk".
    const std::vector<std::string> expected = {"", "Walk", "Bow", "Angry", "Walk"};
    for (std::size_t i = 0; i < expected.size(); ++i) {
        ASSERT_NE(nullptr, names[i]);
        EXPECT_EQ(expected[i], names[i]);
    }
    // The null pointer is what ends a walk over the list, as no count comes with it.
    EXPECT_EQ(nullptr, names[expected.size()]);
    // The later entry of a name replaces the earlier one.
    EXPECT_EQ(70, p.getAnimationFrameRange("Walk").start);
    EXPECT_EQ(80, p.getAnimationFrameRange("Walk").end);
    // An unknown clip gives the range 0 to 0 and no error, so a caller that must tell it from a
    // real clip has to use findAnimation().
    EXPECT_EQ(0, p.getAnimationFrameRange("Missing").start);
    EXPECT_EQ(0, p.getAnimationFrameRange("Missing").end);
    EXPECT_TRUE(p.getNextAnimation("Missing").empty());
    // The later "Walk" names no next animation, and the "Stop" of the first is gone: a repeated
    // name replaces the whole entry and does not merge the fields.
    EXPECT_TRUE(p.getNextAnimation("Walk").empty());
    // Name order: Angry, Bow, Walk.
    EXPECT_EQ("Angry", p.getAnimationByIndex(0)->name);
    // The index runs over the distinct names, three here, so 2 is the last valid one. Both 3 and
    // -1 give null.
    EXPECT_EQ("Walk", p.getAnimationByIndex(2)->name);
    EXPECT_EQ(nullptr, p.getAnimationByIndex(3));
    EXPECT_EQ(nullptr, p.getAnimationByIndex(-1));
    // "Bow" is the clip that starts at frame 1, and that decides, although "Angry" comes before it
    // by name.
    EXPECT_EQ("Bow", p.getDefaultAnimation()->name);
}

TEST_F(CharacterProfileTest, LookUpsAllocateNothing)
{
    // Characters look clips and sounds up by name every frame.
    const CharacterProfile& p = read(R"(<Animation name="Walk" startFrame="1" endFrame="30" nextAnimation="Stop"/>
        <Sound name="Step" path="event:/Step"/>)");
    SKIP_WITHOUT_ALLOCATION_COUNTING();
    // Taken after the profile is read, so that the allocations of reading are not counted.
    const std::size_t before = countedAllocations();
    int found = 0;
    for (int i = 0; i < 100; ++i) {
        // The results are summed so that the calls have a visible effect and their answers are
        // checked too. The look-up of "Missing" adds 0 but takes the path of a failed search.
        found += p.findAnimation("Walk") != nullptr;
        found += p.findAnimation("Missing") != nullptr;
        found += p.getAnimationFrameRange("Walk").end;
        found += p.getNextAnimation("Walk").size();
        found += p.findSound("Step", "Content/Definitions/Anyone.xml") != nullptr;
    }
    EXPECT_EQ(before, countedAllocations());
    // One round adds 1 for the clip, 30 for the end frame, 4 for the letters of "Stop" and 1 for
    // the sound, 36 in all. A hundred rounds make 3600.
    EXPECT_EQ(100 * (1 + 30 + 4 + 1), found);
}

TEST_F(CharacterProfileTest, DefaultClipWithoutFrameOneIsTheFirstByName)
{
    // Neither clip starts at frame 1. "Zed" is first in the file, but "Ant" is first by name and
    // is chosen.
    const CharacterProfile& p = read(R"(<Animation name="Zed" startFrame="2"/><Animation name="Ant" startFrame="5"/>)");
    EXPECT_EQ("Ant", p.getDefaultAnimation()->name);
    CharacterProfile empty;
    EXPECT_EQ(nullptr, empty.getDefaultAnimation());
    // A profile that has read nothing still has a list to walk: the empty name, then the
    // terminator. The array itself is not null.
    ASSERT_NE(nullptr, empty.getAnimationNames()[0]);
    EXPECT_EQ(nullptr, empty.getAnimationNames()[1]);
}

TEST_F(CharacterProfileTest, ReadsSoundsByNameAndDefinition)
{
    const CharacterProfile& p = read(
        R"(<Sound name="Hey" path="event:/Hey" subtitleID="12" behavior="Shout" startFrameOffset="3" repeatFrameOffset="7"
                  frequentness="0.5" loop="TRUE" queue="yes" volume="0.25"/>
           <Sound name="Hey" path="event:/HeyChef" definition="Content/Definitions/Chef.xml"/>
           <Sound name="Odd" frequentness="0" volume="-1"/>
           <Sound name="Odder" frequentness="inf" volume="nan"/>)");
    // No "Hey" is written for Other.xml, so the entry without a definition answers. Chef.xml has
    // its own entry and gets that one further down.
    const ProfileSound* hey = p.findSound("Hey", "Content/Definitions/Other.xml");
    ASSERT_NE(nullptr, hey);
    EXPECT_EQ("event:/Hey", hey->path);
    EXPECT_EQ(12, hey->subtitleID);
    EXPECT_EQ("Shout", hey->behavior);
    EXPECT_EQ(3, hey->startFrameOffset);
    EXPECT_EQ(7, hey->repeatFrameOffset);
    EXPECT_FLOAT_EQ(0.5f, hey->frequentness);
    // "TRUE" counts as true whatever its case, while the "yes" given for queue does not.
    EXPECT_TRUE(hey->loop);
    EXPECT_FALSE(hey->queue);
    EXPECT_FLOAT_EQ(0.25f, hey->volume);
    EXPECT_EQ("event:/HeyChef", p.findSound("Hey", "Content/Definitions/Chef.xml")->path);
    EXPECT_EQ(nullptr, p.findSound("Nobody", ""));
    // Values that are not above 0 or not finite keep the defaults.
    for (const char* name : {"Odd", "Odder"}) {
        const ProfileSound* s = p.findSound(name, "");
        ASSERT_NE(nullptr, s) << name;
        // The two entries try 0, -1, infinity and not-a-number. All four end as 1, so none of them
        // can silence a sound or spoil later arithmetic.
        EXPECT_FLOAT_EQ(1.0f, s->frequentness) << name;
        EXPECT_FLOAT_EQ(1.0f, s->volume) << name;
    }
}

TEST_F(CharacterProfileTest, ReadsMeshesTypeAndSkippedJoints)
{
    struct Case
    {
        const char* entries;
        s32 type;
        const char* base;
        const char* talking;
    };
    // A missing element and an empty path differ. Without the element the mesh path stays empty,
    // while an element with path="" or with no path at all takes the built-in default. An empty or
    // absent type gives CT_STRANGER, an unknown one -1 and a warning.
    const Case cases[] = {
        {"", CT_STRANGER, "", ""},
        {R"(<PlayerStatus characterType="Chef"/><BaseAnimation path=""/><TalkingAnimation/>)", CT_CHEF,
         CharacterProfile::kDefaultBaseAnimationPath, CharacterProfile::kDefaultTalkingAnimationPath},
        {R"(<PlayerStatus characterType=""/><BaseAnimation path="Content/Models/A.x"/>)", CT_STRANGER,
         "Content/Models/A.x", ""},
        {R"(<PlayerStatus characterType="Pirate"/><TalkingAnimation path="Content/Models/T.x"/>)", -1, "",
         "Content/Models/T.x"},
        // Paths outside the content tree are refused: no mesh.
        {R"(<BaseAnimation path="/etc/A.x"/><TalkingAnimation path="Content/../../T.x"/>)", CT_STRANGER, "", ""},
    };
    for (const Case& c : cases) {
        // A new log for each case, opened before the read, so that a warning from one case cannot
        // satisfy another.
        test::CaughtLog log(device());
        // The cases share one profile object, so they also depend on the reader starting afresh:
        // the third expects no talking mesh although the second has just set one.
        const CharacterProfile& p = read(c.entries);
        EXPECT_EQ(c.type, p.getCharacterType()) << c.entries;
        EXPECT_EQ(c.base, p.getBaseAnimationPath()) << c.entries;
        EXPECT_EQ(c.talking, p.getTalkingAnimationPath()) << c.entries;
        if (c.type == -1)
            EXPECT_TRUE(log.contains("Warning: Character type: Pirate is not a valid type.")) << log.text();
    }
    // Blanks around the names are removed and the commas stay, so the result can be split at
    // commas without trimming.
    EXPECT_EQ("Neck,Jaw,Eye_L", read(R"(<SkipInterp jointNames=" Neck, Jaw ,Eye_L "/>)").getSkipInterpJoints());
}

TEST_F(CharacterProfileTest, ActsOnElementsOnly)
{
    // An end tag named like an entry is no entry of its own (its name would reach the literals).
    const CharacterProfile& p = read(R"(<Animation name="Wave" startFrame="1" endFrame="9"></Animation>
        <Sound name="Hi" path="event:/Hi"></Sound>)");
    EXPECT_EQ(1u, p.getAnimations().size());
    EXPECT_EQ(nullptr, p.findAnimation(""));
    // Index 0 is the empty name and index 1 is "Wave", so a null at 2 proves that the end tag
    // added no clip.
    EXPECT_EQ(nullptr, p.getAnimationNames()[2]);
    EXPECT_EQ(1u, p.getSounds().size());
}

TEST_F(CharacterProfileTest, IgnoresFootstepJointGroupsPastTheFrames)
{
    // The warning is written while the profile is being read, so the log has to be open before
    // that.
    test::CaughtLog log(device());
    const CharacterProfile& p =
        read(R"(<Animation name="Run" footstepFrames="4,12" footstepJoints="L_Foot,R_Foot,Tail,Head"/>)");
    const ProfileAnimation* run = p.findAnimation("Run");
    // Four groups stand against the two frames 4 and 12. The first two are kept in order and
    // "Tail" and "Head" are dropped.
    ASSERT_EQ(2u, run->footstepJoints.size());
    EXPECT_EQ("R_Foot", run->footstepJoints[1][0]);
    EXPECT_TRUE(log.contains("Content/Test/Profile.xml")) << log.text();
    EXPECT_TRUE(log.contains("\"Run\"")) << log.text();
}

TEST_F(CharacterProfileTest, NumbersSaturateAndPathsFollowTheContentRule)
{
    test::CaughtLog log(device());
    const CharacterProfile& p = read(
        R"(<Animation name="Big" startFrame="99999999999" endFrame="-99999999999" footstepFrames="4294967296,7"
                      blendTime="nan" overrideFPS="inf" customPath="../Outside.x"/>)");
    const ProfileAnimation* big = p.findAnimation("Big");
    EXPECT_EQ(INT_MAX, big->startFrame);
    EXPECT_EQ(INT_MIN, big->endFrame);
    // 4294967296 is two to the power of 32 and would wrap to 0 in 32 bits. It is held at INT_MAX
    // instead, and the 7 after it is still read.
    EXPECT_EQ((std::vector<s32>{INT_MAX, 7}), big->footstepFrames);
    EXPECT_FLOAT_EQ(0.25f, big->blendTime);
    EXPECT_FLOAT_EQ(1.0f, big->overrideFPS);
    // The path climbs out of the content tree, so it is left empty and logged, but the clip that
    // carried it is kept.
    EXPECT_TRUE(big->customPath.empty());
    EXPECT_TRUE(log.contains("customPath")) << log.text();
}

TEST_F(CharacterProfileTest, ReadingAgainStartsFromNothing)
{
    // Fills a clip, a sound and the type, so that each has something the second read must clear.
    read(R"(<Animation name="Wave"/><Sound name="Hi"/><PlayerStatus characterType="Chef"/>)");
    const CharacterProfile& p = read(R"(<Animation name="Nod"/>)");
    EXPECT_EQ(nullptr, p.findAnimation("Wave"));
    EXPECT_TRUE(p.getSounds().empty());
    EXPECT_EQ(CT_STRANGER, p.getCharacterType());
    EXPECT_EQ(nullptr, p.getAnimationNames()[2]);
    m_profile.clear();
    EXPECT_FALSE(m_profile.isLoaded());
    EXPECT_TRUE(m_profile.getAnimations().empty());
}

// ---- the cache --------------------------------------------------------------------------------

class CharacterProfileCacheTest : public test::NullDeviceTest
{
protected:
    // The base comes first, since it provides the temporary folder used below. The working
    // directory is changed last, and from then on the relative "Content/..." paths of the tests
    // resolve inside that folder.
    void SetUp() override
    {
        NullDeviceTest::SetUp();
        // Earlier tests of the program may have filled the process's cache.
        characterProfileCache().shutdown();
        std::filesystem::create_directories(tmp().path() / "Content/Config");
        std::filesystem::create_directories(tmp().path() / "Content/Models");
        m_cwd = std::make_unique<test::ScopedWorkingDirectory>(tmp().path());
    }
    // Undoes SetUp in reverse. The cache is emptied so that no profile reaches the next test, and
    // the old working directory is back before the base cleans up.
    void TearDown() override
    {
        characterProfileCache().shutdown();
        m_cwd.reset();
        NullDeviceTest::TearDown();
    }
    void writeProfile(const std::string& path, const std::string& entries) { tmp().write(path, profileXml(entries)); }
    // Held by pointer so that the change of directory can begin in SetUp and end in TearDown, not
    // with the fixture's own lifetime.
    std::unique_ptr<test::ScopedWorkingDirectory> m_cwd;
};

TEST_F(CharacterProfileCacheTest, LoadsOncePerPath)
{
    writeProfile("Content/Models/Walker.xml", R"(<Animation name="Walk" startFrame="1" endFrame="20"/>)");
    const std::shared_ptr<CharacterProfile> first = getCharacterProfile("Content/Models/Walker.xml");
    ASSERT_TRUE(first->isLoaded());
    EXPECT_EQ(20, first->getAnimationFrameRange("Walk").end);
    // Compares the pointers: the second request gives the same object, not an equal copy.
    EXPECT_EQ(first, getCharacterProfile("Content/Models/Walker.xml"));
    EXPECT_EQ(1u, characterProfileCache().size());
}

TEST_F(CharacterProfileCacheTest, ReadsThroughTheEngineFileSystem)
{
    // A profile inside a mounted archive (a folder archive here), not on disk under Content/.
    tmp().write("Mounted/Content/Models/Packed.xml", profileXml(R"(<Animation name="Hop" endFrame="12"/>)"));
    // The two false arguments keep letter case and folders significant. With folders ignored the
    // archive would list the file by its bare name, not by the path asked for below.
    ASSERT_TRUE(
        fileSystem()->addFileArchive((tmp().path() / "Mounted").string().c_str(), false, false, io::EFAT_FOLDER));
    test::CaughtLog log(device()); // the game's device from here on
    const std::shared_ptr<CharacterProfile> packed = getCharacterProfile("Content/Models/Packed.xml");
    EXPECT_TRUE(packed->isLoaded()) << log.text();
    EXPECT_EQ(12, packed->getAnimationFrameRange("Hop").end);
}

TEST_F(CharacterProfileCacheTest, UnloadableGivesTheDefaultAndTriesAgain)
{
    test::CaughtLog log(device());
    const std::shared_ptr<CharacterProfile> missing = getCharacterProfile("Content/Models/Later.xml");
    ASSERT_NE(nullptr, missing);
    EXPECT_FALSE(missing->isLoaded());
    EXPECT_EQ(missing, characterProfileCache().getDefault());
    EXPECT_EQ(missing, getCharacterProfile("Content/Models/Later.xml"));
    // A failed load is not stored under its path. That is why the file written further down is
    // found by the next request.
    EXPECT_FALSE(characterProfileCache().contains("Content/Models/Later.xml"));
    // Logged once, however often it is asked for.
    std::size_t lines = 0;
    // The result of the comparison is added as 0 or 1, so this counts the lines that mention the
    // path. Two requests came before it, and one line is expected.
    for (const std::string& line : log.lines())
        lines += line.find("Content/Models/Later.xml") != std::string::npos;
    EXPECT_EQ(1u, lines) << log.text();

    writeProfile("Content/Models/Later.xml", R"(<Animation name="Nod"/>)");
    const std::shared_ptr<CharacterProfile> later = getCharacterProfile("Content/Models/Later.xml");
    EXPECT_TRUE(later->isLoaded());
    EXPECT_NE(missing, later);

    // Refused paths never reach the file system.
    for (const char* refused : {"/etc/passwd", "Content/../../x.xml", "C:/x.xml"})
        EXPECT_EQ(characterProfileCache().getDefault(), getCharacterProfile(refused)) << refused;
    // "Later.xml" is the single entry. Neither the refused paths nor the shared default profile
    // count.
    EXPECT_EQ(1u, characterProfileCache().size());
}

TEST_F(CharacterProfileCacheTest, EmptyingKeepsWhatCharactersHold)
{
    writeProfile("Content/Models/Walker.xml", R"(<Animation name="Walk" startFrame="1" endFrame="20"/>)");
    std::shared_ptr<CharacterProfile> held = getCharacterProfile("Content/Models/Walker.xml");
    // The cache lets go of its references only, and the shared pointer held here keeps the profile
    // alive.
    characterProfileCache().clear();
    EXPECT_EQ(0u, characterProfileCache().size());
    // The character's profile is whole; the next request reads the file into a new one.
    EXPECT_TRUE(held->isLoaded());
    EXPECT_EQ(20, held->getAnimationFrameRange("Walk").end);
    // As the old profile is still held, its address cannot be reused, so different pointers do
    // mean a new object.
    EXPECT_NE(held, getCharacterProfile("Content/Models/Walker.xml"));
}

TEST_F(CharacterProfileCacheTest, PoolPreloadsTheListingAndEmptiesAtUnload)
{
    writeProfile("Content/Models/A.xml", R"(<Animation name="A"/>)");
    writeProfile("Content/Models/B.xml", R"(<Animation name="B"/>)");
    // The listing mixes <string> and <path> elements, and both are loaded. "Missing.xml" has no
    // file, which must not stop the preload or leave an entry, so a size of two is expected.
    tmp().write(WorkerPool::kCharacterProfileListPath, R"(<?xml version="1.0"?>
<attributes>
	<string name="Walker" value="Content/Models/A.xml" />
	<path name="Runner" value="Content/Models/B.xml" />
	<string name="Gone" value="Content/Models/Missing.xml" />
</attributes>
)");
    WorkerPool pool;
    // As the game's wiring fills them.
    pool.characterProfiles.getCharacterProfile = [](const char* path) { characterProfileCache().get(path); };
    pool.characterProfiles.clearProfiles = [] { characterProfileCache().clear(); };
    pool.characterProfiles.releaseProfiles = [] { characterProfileCache().shutdown(); };
    pool.preloadCharacterProfiles();
    EXPECT_TRUE(characterProfileCache().contains("Content/Models/A.xml"));
    EXPECT_TRUE(characterProfileCache().contains("Content/Models/B.xml"));
    EXPECT_EQ(2u, characterProfileCache().size());
    // The pool does not touch the cache itself but goes through the functions set above. Without
    // them the cache would stay full.
    pool.onLevelUnload();
    EXPECT_EQ(0u, characterProfileCache().size());

    // Without the listing nothing is loaded, silently.
    std::filesystem::remove(WorkerPool::kCharacterProfileListPath);
    test::CaughtLog log(device());
    pool.preloadCharacterProfiles();
    EXPECT_EQ(0u, characterProfileCache().size());
    EXPECT_TRUE(log.lines().empty()) << log.text();
}

} // namespace
