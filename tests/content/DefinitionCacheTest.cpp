/*
 * Checks a cache that reads definition files from XML, keeps them by path and finds them by name.
 * Each test writes its files to a temporary folder and asks the cache for them, comparing returned
 * pointers and the count of file reads to tell a cached answer from a fresh one. A cached
 * definition, or a failed read, stays as it is until the cache is cleared. Clearing also loads the
 * game's own list of definitions again.
 */
#include "content/scene/DefinitionCache.h"
#include "common/TempDir.h"
#include "core/attributes/AttributeSet.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace irr;

namespace {

std::string definitionXml(const char* body)
{
    return std::string("<?xml version=\"1.0\"?>\n<Definition>\n") + body + "</Definition>\n";
}

class DefinitionCacheTest : public ::testing::Test
{
protected:
    std::string write(const std::string& name, const char* body) { return m_dir.write(name, definitionXml(body)); }
    test::TempDir m_dir;
    DefinitionCache m_cache;
};

TEST_F(DefinitionCacheTest, AFileIsReadOnceAndSharedByPath)
{
    const std::string path = write("Lamp.xml", R"(<Attribute type="float" name="Brightness" value="0.5" />
<Group><Attribute type="path" name="Mesh" value="Content/Models/Lamp.irrmesh" /></Group>
<Attribute type="int" name="Charges" value="3" />
<Attribute type="userPointer" name="Ignored" value="1" />
<Attribute type="nonsense" name="AlsoIgnored" value="1" />
<Attribute type="stringwarray" name="Lines" count="2" value0="one" value1="two" />
)");
    Definition* first = m_cache.get(path.c_str());
    ASSERT_NE(first, nullptr);
    // The same pointer shows that the entry is shared, and the read count of 1 shows that neither
    // repeated lookup went back to the disk.
    EXPECT_EQ(m_cache.get(path.c_str()), first);
    EXPECT_EQ(m_cache.getByName(path.c_str()), first);
    EXPECT_EQ(m_cache.fileReadCount(), 1u);

    AttributeSet& set = *first->attributes;
    // The five are Path, which the cache puts first, then Brightness, Mesh, Charges and Lines. The
    // attribute inside the group is taken in beside the others, and the two with types that cannot
    // be read are left out.
    ASSERT_EQ(set.getAttributeCount(), 5u);
    EXPECT_STREQ(set.getAttributeName(0), "Path");
    EXPECT_STREQ(set.getAttributeAsString(0).c_str(), path.c_str());
    EXPECT_FLOAT_EQ(set.getAttributeAsFloat("Brightness"), 0.5f);
    EXPECT_EQ(set.getAttributeType("Mesh"), io::EAT_STRING) << "a path attribute is a string";
    EXPECT_STREQ(set.getAttributeAsString("Mesh").c_str(), "Content/Models/Lamp.irrmesh");
    EXPECT_EQ(set.getAttributeAsInt("Charges"), 3);
    EXPECT_EQ(set.getAttributeAsArray("Lines").size(), 2u);
    EXPECT_STREQ(first->name.c_str(), "Lamp");
}

TEST_F(DefinitionCacheTest, PathsDifferingInCaseAreTwoEntriesAndMissingFilesAreTriedOnce)
{
    write("Case.xml", R"(<Attribute type="int" name="A" value="1" />)");
    // Needs a file system that tells upper from lower case; elsewhere both names mean the same
    // file and copy_file throws.
    std::filesystem::copy_file(m_dir.file("Case.xml"), m_dir.file("case.xml"));
    Definition* upper = m_cache.get(m_dir.file("Case.xml").c_str());
    Definition* lower = m_cache.get(m_dir.file("case.xml").c_str());
    ASSERT_NE(upper, nullptr);
    ASSERT_NE(lower, nullptr);
    EXPECT_NE(upper, lower);

    // Two requests for a missing file may add only one read, so the failure itself has to be
    // remembered.
    const size_t reads = m_cache.fileReadCount();
    EXPECT_EQ(m_cache.get(m_dir.file("Missing.xml").c_str()), nullptr);
    EXPECT_EQ(m_cache.get(m_dir.file("Missing.xml").c_str()), nullptr);
    EXPECT_EQ(m_cache.fileReadCount(), reads + 1);
    EXPECT_EQ(m_cache.get(""), nullptr);
}

TEST_F(DefinitionCacheTest, FindByNamePrefersTheExactFileName)
{
    // Loaded in both orders, the exact name wins through the first pass.
    for (bool suffixFirst : {true, false}) {
        // A new cache for each order, so entries from the first pass cannot decide the second.
        DefinitionCache local;
        const std::string exact = write("ember.xml", "");
        const std::string suffixed = write("emberling.xml", "");
        if (suffixFirst) {
            local.get(suffixed.c_str());
            local.get(exact.c_str());
        } else {
            local.get(exact.c_str());
            local.get(suffixed.c_str());
        }
        Definition* found = local.findByName("ember");
        ASSERT_NE(found, nullptr);
        EXPECT_STREQ(found->name.c_str(), "ember");
        EXPECT_STREQ(local.findByName("emberl")->name.c_str(), "emberling") << "second pass: contained anywhere";
        EXPECT_EQ(local.findByName("Ember"), nullptr) << "names are not lower-cased";
        EXPECT_EQ(local.findByName("frost"), nullptr);
    }
}

TEST_F(DefinitionCacheTest, StringListsSkipThePath)
{
    const std::string path = write("Lines.xml", R"(<Attribute type="string" name="A" value="first" />
<Attribute type="int" name="B" value="2" />)");
    core::array<core::stringc> list;
    // An entry already in the list must be gone afterwards: the list is replaced, not extended.
    // The file's two values then fill it, with the Path entry skipped and the int 2 turned into
    // text.
    list.push_back("stale");
    m_cache.getStringList(path.c_str(), list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_STREQ(list[0].c_str(), "first");
    EXPECT_STREQ(list[1].c_str(), "2");
    core::array<core::stringw> wide;
    m_cache.getWideStringList(m_dir.file("none.xml").c_str(), wide);
    EXPECT_EQ(wide.size(), 0u);
}

TEST_F(DefinitionCacheTest, ClearReadsChangedFilesAgainAndReloadsTheList)
{
    const std::string path = write("Changing.xml", R"(<Attribute type="int" name="V" value="1" />)");
    EXPECT_EQ(m_cache.get(path.c_str())->attributes->getAttributeAsInt("V"), 1);
    write("Changing.xml", R"(<Attribute type="int" name="V" value="2" />)");
    // The file on disk already says 2, but the cache answers from memory.
    EXPECT_EQ(m_cache.get(path.c_str())->attributes->getAttributeAsInt("V"), 1) << "kept until cleared";
    m_cache.clear();
    // The game's own list names the demo definitions, loaded again by clear.
    EXPECT_NE(m_cache.findByName("lantern"), nullptr);
    EXPECT_EQ(m_cache.findByName("changing"), nullptr);
    // The definition is fetched anew after clear instead of through a pointer kept from before,
    // and only now is the changed file read.
    EXPECT_EQ(m_cache.get(path.c_str())->attributes->getAttributeAsInt("V"), 2);

    // A list may only name content paths.
    const std::string list =
        m_dir.write("List.xml", "<attributes>\n<path name=\"Bad\" value=\"" + path
                                    + "\" />\n<path name=\"Up\" value=\"../x.xml\" /></attributes>\n");
    DefinitionCache strict;
    strict.preloadDefinitions(list.c_str());
    EXPECT_EQ(strict.size(), 0u);
}

} // namespace
