/*
 * Checks how a language manager picks, loads and falls back between languages. The fixture writes
 * a small set of language files to a temporary folder and installs a Settings object. A test then
 * builds a manager, changes the Game_Language setting and asks for texts, fonts or paths. The
 * manager, the settings and the global service hooks share state, so hooks are set before the
 * manager is built and cleared again after the test. The last test leaves the fixture aside and
 * examines the real language files.
 */
#include "core/language/LanguageManager.h"

#include "common/QuietDevice.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "core/attributes/AttributeSet.h"
#include "core/attributes/TextCodec.h"
#include "core/language/LanguageShortcuts.h"
#include "core/platform/Platform.h"
#include "core/util/ScreenUtils.h"

#include "common/ProcessScope.h"
#include "common/TempDir.h"

#include <IrrlichtDevice.h>
#include <SIrrCreationParameters.h>
#include <irrlicht.h>

#include <gtest/gtest.h>

#include <string>

namespace {

using test::quietDevice;

// Reports a fixed system language. The test hands the object to nothing, so constructing it before
// make() has to be enough to put it in effect.
class SystemLanguagePlatform : public Platform
{
public:
    explicit SystemLanguagePlatform(const wchar_t* language) : m_language(language) {}
    irr::core::stringw getSystemLanguage() override { return m_language; }

private:
    irr::core::stringw m_language;
};

// Three languages: English first (locale "English"), a Greek one with fonts and a third
// whose locale also contains "Greek".
const char* const kLanguages = R"(<?xml version="1.0" encoding="UTF-8"?>
<Languages>
  <Language folderName="English" displayName="English" locale="English en_GB"
            fontSizeMenuSmall="24" fontMenuSmall="Fonts/Sans.ttf"/>
  <Language folderName="Greek" displayName="Ελληνικά" locale="Greek el_GR" glyphBased="1"
            fontSizeMenuSmall="40" fontMenuSmall="Fonts/Sans.TTF" fontSizeTitle="30"
            fontSizeBitmap="20" fontBitmap="Fonts/Bitmap.xml"/>
  <Language folderName="GreekToo" displayName="Other" locale="Greek"/>
</Languages>)";

// The English files hold more ids and keys than the Greek ones, and GreekToo gets no literal files
// at all, so lookups have gaps from which a fallback can be seen.
class LanguageManagerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Comes before the Settings are created and loaded, so that they work in the temporary
        // folder.
        setSettingsFolderOverride(m_tmp.file("Settings"));
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        m_settings->setTemporaryDeviceCreator(quietDevice);
        testing::internal::CaptureStdout();
        m_settings->load(false);
        testing::internal::GetCapturedStdout();
        Settings::setInstance(m_settings.get());
        // Drops hooks left from elsewhere. A test starts without font, action or emoji services
        // and installs the ones it needs.
        languageServices() = LanguageServices();

        m_tmp.write("Language/Languages.xml", kLanguages);
        // Id 2 appears twice to show which entry wins, and id 5 is missing from the Greek file to
        // show the fallback.
        m_tmp.write("Language/English/StringLiterals.xml", R"(<StringLiterals>
  <StringLiteral id="1" text="Loading"/>
  <StringLiteral id="2" text="First"/>
  <StringLiteral id="2" text="Second"/>
  <StringLiteral id="5" text="Only English"/>
</StringLiterals>)");
        m_tmp.write("Language/Greek/StringLiterals.xml", R"(<StringLiterals>
  <StringLiteral id="1" text="Φόρτωση"/>
</StringLiterals>)");
        // The key $InputPauseGame collides on purpose with the one generated from an action called
        // "Pause Game".
        m_tmp.write("Language/English/SubstituteLiterals.xml", R"(<SubstituteLiterals>
  <SubstituteLiteral id="$BuildNotes" text="Notes"/>
  <SubstituteLiteral id="$OnlyEnglish" text="From English"/>
  <SubstituteLiteral id="$InputPauseGame" text="From the file"/>
</SubstituteLiterals>)");
        m_tmp.write("Language/Greek/SubstituteLiterals.xml", R"(<SubstituteLiterals>
  <SubstituteLiteral id="$BuildNotes" text="Σημειώσεις"/>
  <SubstituteLiteral id="$buildnotes" text="lower"/>
</SubstituteLiterals>)");
    }
    // The hooks may hold lambdas that capture a test's locals by reference, and the global
    // settings pointer refers to m_settings, so both are cleared before the fixture is destroyed.
    void TearDown() override
    {
        languageServices() = LanguageServices();
        Settings::setInstance(nullptr);
        setSettingsFolderOverride("");
    }
    // Keeps what the constructor prints in m_output. GoogleTest allows one stdout capture at a
    // time, so this must not be called while another capture is open.
    std::unique_ptr<LanguageManager> make()
    {
        testing::internal::CaptureStdout();
        auto manager = std::make_unique<LanguageManager>(m_tmp.file("Language/Languages.xml").c_str());
        m_output = testing::internal::GetCapturedStdout();
        return manager;
    }
    // Changes the setting alone. A manager that already exists has to notice the new value at its
    // next lookup, which the tests below rely on.
    void choose(const wchar_t* folder) { m_settings->setString("Game_Language", folder); }
    std::string setting(const char* key) const { return m_settings->getString(key).c_str(); }

    test::TempDir m_tmp;
    std::unique_ptr<Settings> m_settings;
    std::string m_output;
};

// Game_Client_Language remembers the system language seen last. The choice is made anew when that
// value is absent or differs from the system's by more than case; otherwise Game_Language stays as
// stored.
TEST_F(LanguageManagerTest, FirstStartChoosesByTheSystemLanguageAndKeepsThePlayersChoice)
{
    struct Case
    {
        const wchar_t* system;
        const wchar_t* storedClient; // null: no Game_Client_Language yet
        const wchar_t* storedLanguage;
        const char* language;
        const char* client;
    };
    const Case cases[] = {
        {L"English", nullptr, L"Greek", "English", "English"},       // first start
        {L"Greek", nullptr, L"English", "Greek", "Greek"},           // first of two matches
        {L"Klingon", nullptr, L"Greek", "English", "Klingon"},       // no locale matches
        {L"english", L"ENGLISH", L"Greek", "Greek", "ENGLISH"},      // case only: unchanged
        {L"Greek", L"English", L"English", "Greek", "Greek"},        // the system changed
        {L"English", L"English", L"GreekToo", "GreekToo", "English"} // the player's choice
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.language << " " << c.client);
        SystemLanguagePlatform platform(c.system);
        // m_settings is shared by the cases, so the value left by the previous one must go. A null
        // storedClient then means an absent attribute, not an empty one.
        static_cast<AttributeSet*>(m_settings->getAttributes())->removeAttribute("Game_Client_Language");
        if (c.storedClient)
            m_settings->setString("Game_Client_Language", c.storedClient);
        choose(c.storedLanguage);
        auto manager = make();
        EXPECT_EQ(setting("Game_Language"), c.language);
        EXPECT_EQ(setting("Game_Client_Language"), c.client);
        // GreekToo has neither fonts nor literal files but still counts as a language.
        EXPECT_EQ(manager->getLanguageCount(), 3u);
    }
}

// The three font lists run in parallel: one index gives the name, file and size of the same font.
// Here 0 is MenuSmall, 1 is Title and 2 is Bitmap.
TEST_F(LanguageManagerTest, LanguagesCarryTheirAttributesAndFonts)
{
    auto manager = make();
    const Language& greek = manager->getLanguage(1);
    EXPECT_EQ(greek.displayName, irr::core::stringw(L"Ελληνικά"));
    EXPECT_TRUE(greek.glyphBased);
    EXPECT_FALSE(manager->getLanguage(0).glyphBased);
    ASSERT_EQ(greek.fontNames.size(), 3u);
    EXPECT_EQ(greek.fontNames[1], "Title");
    EXPECT_EQ(greek.fontFiles[1], ""); // a size without a file
    EXPECT_EQ(greek.fontSizes[2], 20);

    choose(L"Greek");
    EXPECT_TRUE(manager->isGlyphBased());
    EXPECT_EQ(manager->getFontSize("MenuSmall"), 40);
    // An unknown font key gives size 12 instead of failing, so a key in the wrong case yields 12
    // and not 40.
    EXPECT_EQ(manager->getFontSize("menusmall"), 12); // keys are case-sensitive
    EXPECT_EQ(manager->getFontPath("Missing"), "");
    EXPECT_EQ(manager->getFontPath("Bitmap"), "Fonts/Bitmap.xml");
    EXPECT_EQ(manager->getFontCount(), 3u);
}

TEST_F(LanguageManagerTest, TrueTypeFontsComeFromTheFontServiceAtScreenSize)
{
    std::vector<std::pair<std::string, irr::u32>> requests;
    // The lambda writes to requests by reference. That list is declared before the manager and so
    // outlives it.
    languageServices().trueTypeFont = [&](const irr::io::path& file, irr::u32 size) {
        requests.emplace_back(file.c_str(), size);
        return nullptr;
    };
    auto manager = make();
    choose(L"Greek");
    manager->getFont("MenuSmall"); // extension in capitals
    EXPECT_EQ(manager->getFont("Title"), nullptr);
    EXPECT_EQ(manager->getFont("Bitmap"), nullptr); // no device: the engine loader is not there
    manager->preloadFonts();
    // Three getFont calls and a preload may add two requests in total, so neither the Title font
    // without a file nor the .xml font may reach this service.
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].first, "Fonts/Sans.TTF");
    // The service receives the size after scaling to the screen, not the 40 from the language
    // file.
    EXPECT_EQ(requests[0].second, static_cast<irr::u32>(scaleToScreen(40)));
}

TEST_F(LanguageManagerTest, StringLiteralsFallBackToTheFirstLanguage)
{
    auto manager = make();
    // The free functions getStringLiteral and getLocalizedString take no manager and go through
    // this instance, so it must be set before they are used.
    LanguageManager::setInstance(manager.get());
    choose(L"greek"); // folder names match in any case
    EXPECT_EQ(manager->getStringLiteral(1), irr::core::stringw(L"Φόρτωση"));
    EXPECT_EQ(manager->getStringLiteral(5), irr::core::stringw(L"Only English"));
    EXPECT_EQ(manager->getStringLiteral(99), irr::core::stringw());
    EXPECT_STREQ(getStringLiteral(5), L"Only English");
    EXPECT_STREQ(getStringLiteral(99), L"");
    choose(L"English");
    EXPECT_EQ(getLocalizedString(2), irr::core::stringw(L"Second")); // the last entry of an id wins
    // The instance is a plain pointer to a local manager and has to be cleared before that manager
    // goes out of scope.
    LanguageManager::setInstance(nullptr);
    EXPECT_STREQ(getStringLiteral(2), L""); // no manager: nothing to show
}

TEST_F(LanguageManagerTest, UnknownOrUnsafeLanguageSettingBecomesTheFirstLanguage)
{
    auto manager = make();
    for (const wchar_t* value : {L"French", L"../../Secrets", L""}) {
        choose(value);
        EXPECT_EQ(manager->getStringLiteral(1), irr::core::stringw(L"Loading"));
        EXPECT_EQ(setting("Game_Language"), "English");
        // The lookup above has already rewritten the setting to English. Choosing the bad value
        // again makes localizePath meet it too, rather than a corrected one.
        choose(value);
        EXPECT_EQ(manager->localizePath("Content/Language/English/Quests.xml"),
                  irr::io::path("Content/Language/English/Quests.xml"));
    }
    choose(L"Greek");
    // Just the language folder inside the path is swapped. A path without one, such as the level
    // below, comes back unchanged.
    EXPECT_EQ(manager->localizePath("Content/Language/English/Quests.xml"),
              irr::io::path("Content/Language/Greek/Quests.xml"));
    EXPECT_EQ(manager->localizePath("Content/Levels/Demo.irr"), irr::io::path("Content/Levels/Demo.irr"));
}

TEST_F(LanguageManagerTest, ListedFolderNamesMustBePlainFolders)
{
    // Replaces the list from SetUp. A parent step, a slash and an empty name are refused, which
    // leaves Plain at index 0 and a warning in the output.
    m_tmp.write("Language/Languages.xml", R"(<Languages>
  <Language folderName="../Escape" locale="English"/>
  <Language folderName="a/b" locale="English"/>
  <Language folderName="" locale="English"/>
  <Language folderName="Plain" locale="Other"/>
</Languages>)");
    auto manager = make();
    ASSERT_EQ(manager->getLanguageCount(), 1u);
    EXPECT_EQ(manager->getLanguage(0).folderName, irr::core::stringw(L"Plain"));
    EXPECT_NE(m_output.find("Warning:"), std::string::npos);
}

TEST_F(LanguageManagerTest, MissingListGivesOneEmptyLanguage)
{
    m_tmp.write("Language/Languages.xml", "<Languages><Other/></Languages>");
    // Covers a file that does not exist and one that parses but lists no Language. Both must leave
    // one empty language, so that the lookups below have something to work on and return blanks or
    // defaults.
    for (const std::string& file : {m_tmp.file("Language/Missing.xml"), m_tmp.file("Language/Languages.xml")}) {
        testing::internal::CaptureStdout();
        LanguageManager manager(file.c_str());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_NE(output.find("ERROR: Could not find any language folders."), std::string::npos);
        EXPECT_EQ(manager.getLanguageCount(), 1u);
        EXPECT_EQ(manager.getStringLiteral(1), irr::core::stringw());
        EXPECT_EQ(manager.getLocalizedText(L"$BuildNotes"), irr::core::stringw());
        EXPECT_EQ(manager.getFontSize("MenuSmall"), 12);
        EXPECT_EQ(manager.getFont("MenuSmall"), nullptr);
        EXPECT_EQ(manager.localizePath("Content/English/A.xml"), irr::io::path("Content/English/A.xml"));
    }
}

// A generated key drops the spaces and underscores of a name, while the text keeps the name whole:
// "happy_face" is found as $Emojihappyface and gives /e[happy_face]/e.
TEST_F(LanguageManagerTest, SubstitutionKeysFromFilesActionsAndEmoji)
{
    languageServices().actionNames = [](std::vector<std::string>& names) {
        names = {"Pause Game", "Jump"};
        return true;
    };
    languageServices().emojiNames = [] { return std::vector<std::string>{"happy_face", "Sad"}; };
    auto manager = make();
    choose(L"Greek");
    struct Case
    {
        const wchar_t* key;
        const wchar_t* text;
    };
    const Case cases[] = {
        {L"$BuildNotes", L"Σημειώσεις"},
        {L"$buildnotes", L"lower"},                // keys differ by case
        {L"$OnlyEnglish", L"From English"},        // the first language stands in
        {L"$InputPauseGame", L"/i[Pause Game]/i"}, // generated keys replace the file's
        {L"$InputJump", L"/i[Jump]/i"},
        {L"$Emojihappyface", L"/e[happy_face]/e"},
        {L"$EmojiSad", L"/e[Sad]/e"},
        {L"$Nothing", L""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(manager->getLocalizedText(c.key), irr::core::stringw(c.text)) << text::wideToUtf8(c.key);
}

// When actionNames returns false, generation stops before the emoji names are requested. The
// file's own $InputPauseGame then stays in place.
TEST_F(LanguageManagerTest, WithoutAnActionMapNoKeysAreGenerated)
{
    int emojiAsked = 0;
    languageServices().actionNames = [](std::vector<std::string>&) { return false; };
    languageServices().emojiNames = [&] {
        ++emojiAsked;
        return std::vector<std::string>{"Sad"};
    };
    auto manager = make();
    EXPECT_EQ(manager->getLocalizedText(L"$EmojiSad"), irr::core::stringw());
    EXPECT_EQ(manager->getLocalizedText(L"$InputPauseGame"), irr::core::stringw(L"From the file"));
    EXPECT_EQ(emojiAsked, 0);
}

TEST_F(LanguageManagerTest, ReloadRefreshesLocalisedDataThenFires)
{
    std::vector<std::string> order;
    // Both hooks append to one list, which proves the order: data is refreshed first, so handlers
    // of languageReloaded can already use it.
    languageServices().refreshLocalizedData = [&] { order.push_back("refresh"); };
    auto manager = make();
    struct Listener
    {
        std::vector<std::string>* order;
        void onReloaded() { order->push_back("reloaded"); }
    } listener{&order};
    manager->languageReloaded.addHandler(&listener, &Listener::onReloaded);
    choose(L"Greek");
    manager->reload();
    EXPECT_EQ(order, (std::vector<std::string>{"refresh", "reloaded"}));
    EXPECT_EQ(manager->getStringLiteral(1), irr::core::stringw(L"Φόρτωση"));
}

// A plain TEST without the fixture, so the default constructor reads the real language files and
// no Settings are installed.
TEST(LanguageContent, ShippedLanguagesHaveEveryMenuFontAndTranslatedTexts)
{
    LanguageManager manager; // no settings: the current language is English
    ASSERT_GE(manager.getLanguageCount(), 2u);
    for (irr::u32 i = 0; i < manager.getLanguageCount(); ++i) {
        const Language& language = manager.getLanguage(i);
        for (const char* key : {"MenuSmall", "MenuMedium", "CharacterMedium", "CharacterLarge"}) {
            // Having the key is not enough: the entry at the same index in fontFiles must name a
            // file.
            bool found = false;
            for (std::size_t f = 0; f < language.fontNames.size(); ++f)
                found = found || (language.fontNames[f] == key && !language.fontFiles[f].empty());
            EXPECT_TRUE(found) << key;
        }
        EXPECT_FALSE(language.stringLiterals.at(1).empty());
        EXPECT_FALSE(language.substituteLiterals->at("$BuildNotes").empty());
    }
    // The second language is written in another script.
    EXPECT_GT(static_cast<unsigned>(manager.getLanguage(1).stringLiterals.at(1)[0]), 0x400u);
}

} // namespace
