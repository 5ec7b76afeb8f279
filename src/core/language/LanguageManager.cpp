/*
 * Loads a list of languages with their text tables and answers requests for texts, fonts and paths
 * in the language that the Game_Language setting names. Constructing a manager runs the whole
 * load, which also chooses that setting when the system language is new. Later lookups go through
 * getCurrentLanguage, which reads the setting again, so a changed setting takes effect without
 * loading the tables again. Texts the current language lacks come from the first listed one. The
 * hooks in languageServices() that name actions and emojis are read during the load, so they must
 * be filled before a manager is constructed.
 */
#include "core/language/LanguageManager.h"

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/platform/Platform.h"
#include "core/util/ScreenUtils.h"
#include "core/util/TextUtils.h"

#include <IGUIEnvironment.h>
#include <IGUIFont.h>
#include <IrrlichtDevice.h>

#include <cstdlib>
#include <filesystem>

namespace {

// Not owned: setInstance points it at a manager, and that manager's destructor clears it.
LanguageManager* currentLanguageManager = nullptr;

irr::core::stringw wideAttribute(const XmlReader& reader, const char* name)
{
    const char* value = reader.getAttributeValue(name);
    return value ? text::toStringW(value) : irr::core::stringw();
}

// A missing attribute or text without leading digits gives 0; "12px" gives 12.
int intAttribute(const char* value) { return value ? static_cast<int>(std::strtol(value, nullptr, 10)) : 0; }

// The from text must not be empty, or the loop would never end. The search goes on behind the
// inserted text, so a replacement that itself contains from is not replaced again.
std::string replaceAll(std::string textValue, const std::string& from, const std::string& to)
{
    for (std::size_t at = textValue.find(from); at != std::string::npos; at = textValue.find(from, at + to.size()))
        textValue.replace(at, from.size(), to);
    return textValue;
}

// The folder name ends up in paths: it must name one folder right under the language root.
bool isPlainFolderName(const irr::core::stringw& name)
{
    if (name.empty() || name == L"." || name == L"..")
        return false;
    for (irr::u32 i = 0; i < name.size(); ++i)
        if (name[i] == L'/' || name[i] == L'\\' || name[i] == L':' || name[i] < 32)
            return false;
    return true;
}

// A missing optional file is no error: the table stays empty without a log line.
std::unique_ptr<XmlReader> openIfPresent(const std::string& path)
{
    // With an error code the query does not throw; a path that cannot be checked counts as absent.
    std::error_code error;
    if (!std::filesystem::exists(path, error))
        return nullptr;
    return XmlReader::open(path);
}

irr::core::stringw currentLanguageSetting()
{
    Settings* settings = Settings::getInstance();
    return settings ? settings->getStringW("Game_Language") : irr::core::stringw(L"English");
}

void storeSetting(const char* key, const wchar_t* value)
{
    if (Settings* settings = Settings::getInstance())
        settings->setString(key, value);
}

} // namespace

LanguageServices& languageServices()
{
    // Built on the first call and shared by reference, so a hook set through one call is seen by
    // every later one. Each hook may be empty and is tested before use.
    static LanguageServices services;
    return services;
}

LanguageManager* LanguageManager::getInstance() { return currentLanguageManager; }
void LanguageManager::setInstance(LanguageManager* manager) { currentLanguageManager = manager; }

LanguageManager::LanguageManager(const char* languagesFile) { loadLanguages(languagesFile); }

LanguageManager::~LanguageManager()
{
    // A manager that is not the current one must leave the pointer alone, or destroying an old
    // manager would drop its successor.
    if (currentLanguageManager == this)
        currentLanguageManager = nullptr;
}

// Returns false when the folder name cannot be used in a path. The three font lists run in
// parallel: one index gives a font's key, size and file.
bool LanguageManager::readLanguageNode(const XmlReader& reader, Language& language)
{
    language.folderName = wideAttribute(reader, "folderName");
    language.displayName = wideAttribute(reader, "displayName");
    language.locale = wideAttribute(reader, "locale");
    language.glyphBased = intAttribute(reader.getAttributeValue("glyphBased")) != 0;
    // "fontSize<Key>" gives the size of font <Key>, "font<Key>" its file.
    for (int i = 0; i < reader.getAttributeCount(); ++i) {
        const std::string name = reader.getAttributeName(i);
        if (name.find("fontSize") == std::string::npos)
            continue;
        // For example fontSizeTitle="20" with fontTitle="a.ttf" adds the key "Title", the size 20
        // and the file "a.ttf".
        language.fontNames.push_back(replaceAll(name, "fontSize", ""));
        language.fontSizes.push_back(intAttribute(reader.getAttributeValue(i)));
        const char* file = reader.getAttributeValue(replaceAll(name, "fontSize", "font").c_str());
        // A font without a file still gets an entry, which keeps the three lists at equal length.
        language.fontFiles.push_back(file ? file : "");
    }
    return isPlainFolderName(language.folderName);
}

bool LanguageManager::loadLanguages(const char* languagesFile)
{
    const std::string file = languagesFile ? languagesFile : "";
    const std::size_t slash = file.find_last_of('/');
    // Keeps the trailing slash: "a/b/List.xml" gives "a/b/", and a bare file name gives an empty
    // prefix.
    m_folder = slash == std::string::npos ? std::string() : file.substr(0, slash + 1);

    std::unique_ptr<XmlReader> reader = file.empty() ? nullptr : openIfPresent(file);
    Platform* platform = Platform::getInstance();
    const irr::core::stringw systemLanguage = platform ? platform->getSystemLanguage() : irr::core::stringw(L"English");
    m_languages.clear();

    Settings* settings = Settings::getInstance();
    // A language is chosen only if the system language differs from the one stored at the last
    // choice. While both say "german", whatever the player has since put in Game_Language stays;
    // once the system says "french", the choice is made anew.
    bool choosing =
        !settings || !settings->hasKey("Game_Client_Language")
        || !equalsIgnoringAsciiCase(settings->getStringW("Game_Client_Language").c_str(), systemLanguage.c_str());

    while (reader && reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT || std::string(reader->getNodeName()) != "Language")
            continue;
        auto language = std::make_unique<Language>();
        // Must exist before loadSubstituteLiterals runs, which does nothing for a language without
        // a table.
        language->substituteLiterals = std::make_unique<SubstitutionTable>();
        if (!readLanguageNode(*reader, *language)) {
            logFormat("Warning: %s: language folder \"%s\" is not one plain folder name; the language is skipped",
                      file.c_str(), text::wideToUtf8(language->folderName.c_str()).c_str());
            continue;
        }
        // Stored before its tables are read, because both load calls below write into the last
        // language of the list.
        m_languages.push_back(std::move(language));
        const std::string folder = m_folder + text::wideToUtf8(lastLanguage().folderName.c_str()) + "/";
        loadStringLiterals(folder + "StringLiterals.xml");
        loadSubstituteLiterals(folder + "SubstituteLiterals.xml");

        // The locale only has to contain the system language, in the same case; find gives -1 when
        // it does not. The first match in list order wins, since choosing then turns false. An
        // empty system language matches nothing.
        if (choosing && !systemLanguage.empty() && lastLanguage().locale.find(systemLanguage.c_str()) >= 0) {
            storeSetting("Game_Language", lastLanguage().folderName.c_str());
            storeSetting("Game_Client_Language", systemLanguage.c_str());
            choosing = false;
        }
    }
    // No listed locale matched. The system language is stored here too, so the next start does not
    // choose again and overwrite a later choice by the player.
    if (choosing) {
        storeSetting("Game_Language", L"English");
        storeSetting("Game_Client_Language", systemLanguage.c_str());
    }

    if (m_languages.empty()) {
        logMessage("ERROR: Could not find any language folders.");
        // Lookups index m_languages[0] without a check, so the list must never stay empty. This
        // entry has no folder, texts or fonts.
        m_languages.push_back(std::make_unique<Language>());
        return false;
    }
    return true;
}

// Reads to the end of the file. A repeated id keeps its last text, and an element without an id
// lands under 0.
void LanguageManager::readStringLiterals(XmlReader& reader, std::map<irr::s32, irr::core::stringw>& table)
{
    while (reader.read()) {
        if (reader.getNodeType() == irr::io::EXN_ELEMENT && std::string(reader.getNodeName()) == "StringLiteral")
            table[intAttribute(reader.getAttributeValue("id"))] = wideAttribute(reader, "text");
    }
}

void LanguageManager::readSubstituteLiterals(XmlReader& reader, SubstitutionTable& table)
{
    while (reader.read()) {
        if (reader.getNodeType() == irr::io::EXN_ELEMENT && std::string(reader.getNodeName()) == "SubstituteLiteral")
            table[narrowKey(wideAttribute(reader, "id").c_str())] = wideAttribute(reader, "text");
    }
}

// Keeps the low byte of each character, so 0x0141 becomes 0x41, "A". Loading and getLocalizedText
// both convert keys here, which makes them meet in the same form. A null key gives an empty
// string.
std::string LanguageManager::narrowKey(const wchar_t* key)
{
    std::string narrow;
    for (; key && *key; ++key)
        narrow += static_cast<char>(static_cast<unsigned char>(*key & 0xFF));
    return narrow;
}

void LanguageManager::loadStringLiterals(const std::string& path)
{
    if (m_languages.empty())
        return;
    if (std::unique_ptr<XmlReader> reader = openIfPresent(path))
        readStringLiterals(*reader, lastLanguage().stringLiterals);
}

void LanguageManager::loadSubstituteLiterals(const std::string& path)
{
    if (m_languages.empty() || !lastLanguage().substituteLiterals)
        return;
    SubstitutionTable& table = *lastLanguage().substituteLiterals;
    if (std::unique_ptr<XmlReader> reader = openIfPresent(path))
        readSubstituteLiterals(*reader, table);
    // Runs even when the file is missing, and after it is read, so a generated key replaces an
    // equal one from the file.
    addGeneratedKeys(table);
}

void LanguageManager::addGeneratedKeys(SubstitutionTable& table)
{
    const LanguageServices& services = languageServices();
    std::vector<std::string> actions;
    // Without action names the emoji keys are left out as well.
    if (!services.actionNames || !services.actionNames(actions))
        return;
    // The action "Move Left" becomes the key "$InputMoveLeft" with the text "/i[Move Left]/i":
    // spaces leave the key but stay in the text.
    for (const std::string& action : actions)
        table["$Input" + replaceAll(action, " ", "")] = text::toStringW("/i[" + action + "]/i");
    if (!services.emojiNames)
        return;
    // Likewise "big_smile" becomes "$Emojibigsmile" with the text "/e[big_smile]/e".
    for (const std::string& emoji : services.emojiNames())
        table["$Emoji" + replaceAll(emoji, "_", "")] = text::toStringW("/e[" + emoji + "]/e");
}

// Compares folder names without regard to ASCII case. An unknown name gives index 0 and rewrites
// the setting to the first language, so a mere lookup can change the settings.
irr::u32 LanguageManager::getLanguageIndex(const wchar_t* folderName)
{
    for (std::size_t i = 0; i < m_languages.size(); ++i)
        if (equalsIgnoringAsciiCase(m_languages[i]->folderName.c_str(), folderName ? folderName : L""))
            return static_cast<irr::u32>(i);
    // Also a folder name from a hand-edited settings file ends here unless the list names it.
    if (!m_languages.empty())
        storeSetting("Game_Language", m_languages[0]->folderName.c_str());
    return 0;
}

// The reference points into m_languages and dies when loadLanguages clears that list.
const Language& LanguageManager::getCurrentLanguage()
{
    return *m_languages[getLanguageIndex(currentLanguageSetting().c_str())];
}

bool LanguageManager::isGlyphBased() { return getCurrentLanguage().glyphBased; }

const irr::core::stringw& LanguageManager::getStringLiteral(irr::s32 id)
{
    const Language& current = getCurrentLanguage();
    auto found = current.stringLiterals.find(id);
    if (found != current.stringLiterals.end())
        return found->second;
    found = m_languages[0]->stringLiterals.find(id);
    if (found != m_languages[0]->stringLiterals.end())
        return found->second;
    // A member rather than a temporary, because the caller receives a reference.
    return m_emptyText;
}

const irr::core::stringw& LanguageManager::getLocalizedText(const wchar_t* key)
{
    const std::string narrow = narrowKey(key);
    const Language* first = m_languages[0].get();
    // The current language is asked first, then the first listed one. An entry whose text is empty
    // still counts as found and stops the search.
    for (const Language* language : {&getCurrentLanguage(), first}) {
        if (!language->substituteLiterals)
            continue;
        auto found = language->substituteLiterals->find(narrow);
        if (found != language->substituteLiterals->end())
            return found->second;
    }
    return m_emptyText;
}

// Keys must match exactly, including case. A null or unknown key gives -1, which each caller turns
// into its own default.
int LanguageManager::findFont(const Language& language, const char* key) const
{
    for (std::size_t i = 0; key && i < language.fontNames.size(); ++i)
        if (language.fontNames[i] == key)
            return static_cast<int>(i);
    return -1;
}

irr::s32 LanguageManager::getFontSize(const char* key)
{
    const Language& language = getCurrentLanguage();
    const int index = findFont(language, key);
    return index < 0 ? 12 : language.fontSizes[index];
}

irr::s32 LanguageManager::getScaledFontSize(const char* key) { return scaleToScreen(getFontSize(key)); }

std::string LanguageManager::getFontPath(const char* key)
{
    const Language& language = getCurrentLanguage();
    const int index = findFont(language, key);
    return index < 0 ? std::string() : language.fontFiles[index];
}

// A file ending in "ttf", in any case, goes to the trueTypeFont hook at a size scaled to the
// screen; other files go to the engine by path alone, without a size. Null means that no font
// could be had.
irr::gui::IGUIFont* LanguageManager::getFont(const char* key)
{
    const Language& language = getCurrentLanguage();
    const int index = findFont(language, key);
    const std::string path = index < 0 ? std::string() : language.fontFiles[index];
    const std::size_t dot = path.find_last_of('.');
    if (dot != std::string::npos && equalsIgnoringAsciiCase(path.substr(dot + 1).c_str(), "ttf")) {
        const LanguageServices& services = languageServices();
        if (!services.trueTypeFont)
            return nullptr;
        // The index is valid here: an unknown key leaves the path empty, and an empty path has no
        // dot.
        const int size = scaleToScreen(language.fontSizes[index]);
        return services.trueTypeFont(irr::io::path(path.c_str()), static_cast<irr::u32>(size > 0 ? size : 0));
    }
    // The engine's own font loader; an unknown key has no file and so no font.
    irr::IrrlichtDevice* device = getGameDevice();
    if (path.empty() || !device || !device->getGUIEnvironment())
        return nullptr;
    return device->getGUIEnvironment()->getFont(irr::io::path(path.c_str()));
}

irr::u32 LanguageManager::getFontCount() { return static_cast<irr::u32>(getCurrentLanguage().fontNames.size()); }

// The index must be below getFontCount(); it is not checked here.
irr::gui::IGUIFont* LanguageManager::getFontByIndex(irr::u32 index)
{
    return getFont(getCurrentLanguage().fontNames[index].c_str());
}

// Requests every font of the current language once, then hands it to the warming hook with the
// text of literal 1. The hook can receive a null font.
void LanguageManager::preloadFonts()
{
    const LanguageServices& services = languageServices();
    for (irr::u32 i = 0; i < getFontCount(); ++i) {
        irr::gui::IGUIFont* font = getFontByIndex(i);
        if (services.warmOutlineFont)
            services.warmOutlineFont(font, getStringLiteral(1).c_str());
    }
}

irr::io::path LanguageManager::localizePath(const irr::io::path& path)
{
    // Only a listed language's folder name goes into a path, never the setting's raw text; the
    // stand-in language without a folder leaves paths as they are.
    const irr::core::stringw& folder = getCurrentLanguage().folderName;
    if (folder.empty())
        return path;
    // Replaces every "English" in the path, in exactly that case: with the folder "German",
    // "English/English_a.png" becomes "German/German_a.png".
    return irr::io::path(replaceAll(path.c_str(), "English", text::wideToUtf8(folder.c_str())).c_str());
}

// Reads no language file again. The refresh hook runs before the event, so listeners find the
// localized data already refreshed.
void LanguageManager::reload()
{
    if (const LanguageServices& services = languageServices(); services.refreshLocalizedData)
        services.refreshLocalizedData();
    languageReloaded.fire();
}
