// Every picture the shipped texts name exists, checked on the started game with its own
// tables: each language file's emoji tags (/e[name]/e) and "$Emoji" keys name an emoji whose
// picture is on disk, its input glyph tags (/i[action]/i) name an action of the input map, and
// every character of the picture table stands for such an emoji. A failure lists each name
// that resolves to nothing with the file that names it.
#include "GameRun.h"
#include "XmlElements.h"
#include "content/scene/DefinitionCache.h"
#include "core/attributes/AttributeSet.h"
#include "core/language/LanguageManager.h"
#include "gui/GUIFreeTypeText.h"
#include "input/InputActionMap.h"
#include "input/InputManager.h"

#include <gtest/gtest.h>

#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// Its helpers are static and keep nothing between calls: each asks the running game's tables
// again, so they work only while the game is up.
class ShippedTextIconsGameTest : public test::WindowlessGameTest
{
protected:
    static DefinitionCache* definitions() { return game.getScreenManager()->getServices().definitions; }
    // A name resolves in two steps: it must be an attribute of the emoji definition, and that
    // attribute's value must be the path of a regular file, looked up from the working directory.
    // A missing definition or a path that is a folder counts as unresolved.
    static bool emojiResolves(const std::string& name)
    {
        Definition* emoji = definitions() ? definitions()->get(GUIFreeTypeText::kEmojiPath) : nullptr;
        if (!emoji || !emoji->attributes->existsAttribute(name.c_str()))
            return false;
        const std::string path = emoji->attributes->getAttributeAsString(name.c_str()).c_str();
        return std::filesystem::is_regular_file(path);
    }
    static bool actionResolves(const std::string& name)
    {
        InputActionMap* map = InputManager::getInstance()->getActionMap(0, 0);
        // Index 0 is a real action, so only a negative result means the name was not found.
        return map && map->findAction(name.c_str()) >= 0;
    }
    static bool keyResolves(const std::string& key)
    {
        // Widens byte by byte, which is right for plain ASCII keys such as those emojiKeys cuts
        // out. The key keeps its leading "$", and only the presence of a text is checked here, not
        // a picture.
        const std::wstring wide(key.begin(), key.end());
        return !LanguageManager::getInstance()->getLocalizedText(wide.c_str()).empty();
    }
    // The names of every tag "<open>name]" in the text.
    static std::vector<std::string> tagNames(const std::string& text, const char* open)
    {
        std::vector<std::string> names;
        for (std::size_t at = text.find(open); at != std::string::npos; at = text.find(open, at + 1)) {
            // Both openings in use, "/e[" and "/i[", are three characters long, and a new one must
            // be too. In "Press /i[Jump]/i" the tag is at 6, the name starts at 9 and the bracket
            // is at 13, giving "Jump". A tag without a closing bracket yields no name.
            const std::size_t from = at + 3;
            const std::size_t close = text.find(']', from);
            if (close != std::string::npos)
                names.push_back(text.substr(from, close - from));
        }
        return names;
    }
    static std::vector<std::string> emojiKeys(const std::string& text)
    {
        std::vector<std::string> keys;
        for (std::size_t at = text.find("$Emoji"); at != std::string::npos; at = text.find("$Emoji", at + 1)) {
            // Starts past the "$", which is not alphanumeric and would end the key at once.
            // "$EmojiCoin, please" gives "$EmojiCoin". The cast is needed because isalnum is
            // undefined for negative char values, which the bytes of accented letters can be.
            std::size_t end = at + 1;
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                ++end;
            keys.push_back(text.substr(at, end - at));
        }
        return keys;
    }
};

TEST_F(ShippedTextIconsGameTest, EveryPictureTheShippedTextsNameExists)
{
    // Without the map or the definitions every name would be listed as unresolved, hiding the real
    // cause, so the test stops here.
    ASSERT_TRUE(InputManager::getInstance() && InputManager::getInstance()->getActionMap(0, 0));
    ASSERT_NE(definitions(), nullptr);
    std::string unresolved;
    // Had nothing been read, the list of unresolved names would be empty and the test would pass;
    // these counts rule that out at the end.
    int files = 0, tags = 0;
    for (const test::XmlElement& language : test::xmlElements("Content/Language/Languages.xml")) {
        const std::string folder = language.get("folderName");
        // An empty name would make the walk below cover the whole language folder instead of one
        // language.
        if (folder.empty())
            continue;
        for (const auto& entry : std::filesystem::recursive_directory_iterator("Content/Language/" + folder)) {
            if (entry.path().extension() != ".xml")
                continue;
            ++files;
            const std::string file = entry.path().generic_string();
            for (const test::XmlElement& element : test::xmlElements(file))
                for (const auto& [attribute, text] : element.attributes) {
                    for (const std::string& name : tagNames(text, "/e[")) {
                        ++tags;
                        if (!emojiResolves(name))
                            unresolved += file + ": emoji " + name + "\n";
                    }
                    for (const std::string& name : tagNames(text, "/i[")) {
                        ++tags;
                        if (!actionResolves(name))
                            unresolved += file + ": input action " + name + "\n";
                    }
                    for (const std::string& key : emojiKeys(text)) {
                        ++tags;
                        if (!keyResolves(key))
                            unresolved += file + ": key " + key + "\n";
                    }
                }
        }
    }
    EXPECT_GE(files, 8) << "both languages' files are read";
    EXPECT_GT(tags, 0) << "the files name pictures";

    // The picture table: each character's emoji exists; the journal tutorial's last character
    // is one of them.
    Definition* table = definitions()->get(GUIFreeTypeText::kPictureCharactersPath);
    ASSERT_NE(table, nullptr) << GUIFreeTypeText::kPictureCharactersPath;
    bool tutorialEnd = false;
    for (irr::u32 i = 0; i < table->attributes->getAttributeCount(); ++i) {
        const std::string name = table->attributes->getAttributeName(static_cast<irr::s32>(i));
        // rfind with position 0 matches only at the start, so attributes that are not code points
        // are passed over.
        if (name.rfind("U+", 0) != 0)
            continue;
        tutorialEnd = tutorialEnd || name == "U+03FC";
        // The value is an emoji name, not a path: the character leads to the emoji, and
        // emojiResolves follows that to the file.
        const std::string emoji = table->attributes->getAttributeAsString(static_cast<irr::s32>(i)).c_str();
        if (!emojiResolves(emoji))
            unresolved +=
                std::string(GUIFreeTypeText::kPictureCharactersPath) + ": " + name + " as emoji " + emoji + "\n";
    }
    EXPECT_TRUE(tutorialEnd) << "the tutorial's last note ends in U+03FC";
    EXPECT_TRUE(unresolved.empty()) << "names that resolve to nothing:\n" << unresolved;
}

} // namespace
