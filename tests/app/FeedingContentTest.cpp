// What the feeding screens read from the content scripts' files holds together: every catchable
// creature has a small model that loads, a positive scale and a cry the bank knows; the four
// quests Player.xml names exist in both languages; the sounds 200 and 201 and the residents'
// feeding voices are events of the bank; the limb markers' flip-books and the backdrops are
// there in the sizes the screen expects; the limb names, the experiment's title and the randomize
// word are in both languages.
#include "XmlElements.h"
#include "common/NullDeviceTest.h"
#include "core/util/FileUtils.h"

#include <IAnimatedMesh.h>
#include <ISceneManager.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>

namespace {

using test::XmlElement;
using test::xmlElements;

constexpr const char* kLanguages[] = {"English", "Russian"};

std::string attributeOf(const std::string& file, const char* name)
{
    for (const XmlElement& element : xmlElements(file))
        if (element.name == "Attribute" && element.get("name") == name)
            return element.get("value");
    return "";
}

std::set<std::string> bankEvents()
{
    std::set<std::string> events;
    for (const XmlElement& element : xmlElements("Content/Sound/Demo.bank.xml"))
        if (element.name == "Event")
            events.insert(element.get("path"));
    return events;
}

// A DDS file's width and height (0, 0 when it is not one).
std::pair<uint32_t, uint32_t> ddsSize(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    char header[20] = {};
    if (!in.read(header, sizeof header) || std::string(header, 4) != "DDS ")
        return {0, 0};
    auto word = [&header](int at) {
        return static_cast<uint32_t>(static_cast<unsigned char>(header[at]))
               | static_cast<uint32_t>(static_cast<unsigned char>(header[at + 1])) << 8
               | static_cast<uint32_t>(static_cast<unsigned char>(header[at + 2])) << 16
               | static_cast<uint32_t>(static_cast<unsigned char>(header[at + 3])) << 24;
    };
    return {word(16), word(12)};
}

class FeedingContentTest : public test::NullDeviceTest
{
};

TEST_F(FeedingContentTest, EveryCatchableCreatureHasAModelAScaleAndACry)
{
    const std::set<std::string> events = bankEvents();
    int creatures = 0;
    for (const auto& entry : std::filesystem::directory_iterator("Content/Definitions/Bugs")) {
        const std::string path = "Content/Definitions/Bugs/" + entry.path().filename().string();
        if (attributeOf(path, "Category") != "Munchkits" || attributeOf(path, "Uncatchable") == "true")
            continue;
        ++creatures;
        const std::string mesh = attributeOf(path, "InventoryMeshPath");
        ASSERT_FALSE(mesh.empty()) << path;
        EXPECT_TRUE(isAllowedContentPath(mesh.c_str(), path.c_str(), "InventoryMeshPath")) << path << ": " << mesh;
        EXPECT_NE(smgr()->getMesh(mesh.c_str()), nullptr) << path << ": " << mesh;
        const double scale = std::atof(attributeOf(path, "InventoryMeshScale").c_str());
        EXPECT_TRUE(std::isfinite(scale) && scale > 0.0) << path;
        EXPECT_FALSE(attributeOf(path, "FirstName").empty()) << path;
        EXPECT_TRUE(events.count(attributeOf(path, "CrySoundEvent"))) << path;
    }
    EXPECT_GE(creatures, 10) << "the demo's creatures are all looked at";
    EXPECT_TRUE(fileExists("Content/Definitions/Munchkits.xml")) << "the experiment lists nothing without it";
}

TEST_F(FeedingContentTest, QuestsSoundsAndTextsTheScreensNameExist)
{
    // Player.xml's four quest keys name quests of both languages.
    for (const char* key : {"RandomizerQuest", "SelectLimbQuest", "ZorbsperimentQuest", "TransformLegQuest"}) {
        const std::string quest = attributeOf("Content/Definitions/Player.xml", key);
        ASSERT_FALSE(quest.empty()) << key;
        for (const char* language : kLanguages) {
            bool found = false;
            for (const XmlElement& element : xmlElements(std::string("Content/Language/") + language + "/Quests.xml"))
                found = found || (element.name == "Quest" && element.get("name") == quest);
            EXPECT_TRUE(found) << key << " names " << quest << ", missing in " << language;
        }
    }

    // Sounds 200 and 201 and every resident's feeding voices are events of the bank.
    const std::set<std::string> events = bankEvents();
    std::set<int> ids;
    for (const XmlElement& element : xmlElements("Content/Config/Sounds.xml"))
        if (element.name == "Sound" && (element.getInt("id", -1) == 200 || element.getInt("id", -1) == 201)) {
            ids.insert(element.getInt("id", -1));
            EXPECT_TRUE(events.count("event:/" + element.get("eventName"))) << element.get("eventName");
        }
    EXPECT_EQ(ids, (std::set<int>{200, 201}));
    for (const auto& entry : std::filesystem::directory_iterator("Content/Definitions/Blorvins"))
        for (const char* key : {"SndFeedingScreen_Eating", "SndFeedingScreen_ThrowUp"}) {
            const std::string event = attributeOf(entry.path().string(), key);
            EXPECT_TRUE(events.count(event)) << entry.path() << " " << key << " " << event;
        }

    // The limb names by slot, the experiment's title and the randomize word, in both languages.
    for (const char* language : kLanguages) {
        std::set<int> literals;
        for (const XmlElement& element : xmlElements(std::string("Content/Language/") + language + "/StringLiterals.xml"))
            if (element.name == "StringLiteral" && !element.get("text").empty())
                literals.insert(element.getInt("id", -1));
        for (int id = 320; id <= 334; ++id)
            EXPECT_TRUE(literals.count(id)) << language << " " << id;
        EXPECT_TRUE(literals.count(500)) << language;
        bool randomize = false;
        for (const XmlElement& element :
             xmlElements(std::string("Content/Language/") + language + "/SubstituteLiterals.xml"))
            randomize = randomize || (element.get("id") == "$DefRandomize" && !element.get("text").empty());
        EXPECT_TRUE(randomize) << language;
    }
}

TEST_F(FeedingContentTest, MarkersTextBandShadowAndBackdropsAreThere)
{
    for (const char* name : {"CircleFilled", "Circle04", "Circle06", "Circle07", "Circle09"}) {
        const std::string sheet = std::string("Content/Screens/HUD/") + name + "_128x128.xml";
        const std::vector<XmlElement> elements = xmlElements(sheet);
        ASSERT_EQ(elements.size(), 2u) << sheet;
        const XmlElement& sprite = elements[1];
        const auto [width, height] = ddsSize(elements[0].get("file"));
        EXPECT_EQ(static_cast<int>(width), sprite.getInt("overallWidth", -1)) << sheet;
        EXPECT_EQ(static_cast<int>(height), sprite.getInt("overallHeight", -1)) << sheet;
        EXPECT_EQ(sprite.getInt("width", 0) * sprite.getInt("frameCount", 0), sprite.getInt("overallWidth", -1))
            << sheet;
    }
    for (const char* picture : {"Content/Screens/HUD/TextBGCenter.dds", "Content/Screens/HUD/TextBGLeft.dds",
                                "Content/Screens/HUD/TextBGRight.dds", "Content/Models/Editor/ShadowCircle.dds"})
        EXPECT_NE(ddsSize(picture).first, 0u) << picture;
    // The camp's three times of day (the fallback of every area) and Wembick's green's, 16:9.
    for (const char* area : {"Camp", "ResidentDemo"})
        for (const char* time : {"_Day", "_Night", "_Twilight"}) {
            const std::string path = std::string("Content/Models/UI/Feeding/") + area + time + ".dds";
            const auto [width, height] = ddsSize(path);
            EXPECT_TRUE(height > 0 && width * 9 == height * 16) << path << " " << width << "x" << height;
        }
}

} // namespace
