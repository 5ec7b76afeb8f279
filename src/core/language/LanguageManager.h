#pragma once

// Every language the game offers, read once from Languages.xml and the files in each
// language's folder. The current language is the Game_Language setting, read by every look-up,
// so changing that setting switches all later texts at once; reload() then tells the holders of
// localised copies to refresh them.

#include "core/Event.h"

#include <irrString.h>
#include <irrTypes.h>
#include <path.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace irr::gui {
class IGUIFont;
}
class XmlReader;

// Substitution keys pass through 8-bit characters: each character keeps its low 8 bits.
using SubstitutionTable = std::map<std::string, irr::core::stringw>;

struct Language
{
    irr::core::stringw folderName; // the folder under the language root; the Game_Language value
    irr::core::stringw displayName;
    irr::core::stringw locale; // matched against the platform's system language
    bool glyphBased = false;
    std::map<irr::s32, irr::core::stringw> stringLiterals;
    std::unique_ptr<SubstitutionTable> substituteLiterals; // null only for the stand-in language
    // One font per index of the three lists.
    std::vector<std::string> fontNames;
    std::vector<std::string> fontFiles;
    std::vector<irr::s32> fontSizes;
};

// What the language manager needs from the libraries above it. app fills the hooks; an empty
// hook means the service does not exist (start-up, tools, tests).
struct LanguageServices
{
    // The cached TrueType font of a file at a pixel size (outline 0).
    std::function<irr::gui::IGUIFont*(const irr::io::path& file, irr::u32 pixelSize)> trueTypeFont;
    // The names of player 0's first action map; false when there is no such map yet.
    std::function<bool(std::vector<std::string>& names)> actionNames;
    // The attribute names of the emoji definition after its own "Path"; empty when missing.
    std::function<std::vector<std::string>()> emojiNames;
    // Re-reads the data kept in localised copies (notification definitions, progress config).
    std::function<void()> refreshLocalizedData;
    // Makes the outline variant of a font of the current language (null: no font there) ready
    // through a throw-away text button carrying the text; unset: only the plain font is made.
    std::function<void(irr::gui::IGUIFont* font, const wchar_t* text)> warmOutlineFont;
};
LanguageServices& languageServices();

class LanguageManager
{
public:
    static constexpr const char* kLanguagesPath = "Content/Language/Languages.xml";

    // Loads the given languages file; each language's folder lies beside it.
    explicit LanguageManager(const char* languagesFile = kLanguagesPath);
    ~LanguageManager();
    LanguageManager(const LanguageManager&) = delete;
    LanguageManager& operator=(const LanguageManager&) = delete;

    // The manager of the running game, set by the Game; null outside a run.
    static LanguageManager* getInstance();
    static void setInstance(LanguageManager* manager);

    Event<> languageReloaded;

    // True when at least one language was read; otherwise one empty stand-in is kept.
    bool loadLanguages(const char* languagesFile);
    void loadStringLiterals(const std::string& path);
    void loadSubstituteLiterals(const std::string& path);

    irr::u32 getLanguageCount() const { return static_cast<irr::u32>(m_languages.size()); }
    const irr::core::stringw& getLanguageName(irr::u32 index) const { return m_languages[index]->displayName; }
    const Language& getLanguage(irr::u32 index) const { return *m_languages[index]; }
    // The language whose folder name matches (ASCII letters in any case). An unknown name is
    // replaced in the settings by the first language's, and 0 answered.
    irr::u32 getLanguageIndex(const wchar_t* folderName);
    const Language& getCurrentLanguage();
    bool isGlyphBased();

    // The current language's text, else the first language's, else an empty text.
    const irr::core::stringw& getStringLiteral(irr::s32 id);
    const irr::core::stringw& getLocalizedText(const wchar_t* key);

    // 12 for a key the current language has no font for.
    irr::s32 getFontSize(const char* key);
    irr::s32 getScaledFontSize(const char* key);
    std::string getFontPath(const char* key);
    irr::gui::IGUIFont* getFont(const char* key);
    irr::u32 getFontCount();
    irr::gui::IGUIFont* getFontByIndex(irr::u32 index);
    // Loads every font of the current language, so that the first screen does not.
    void preloadFonts();

    // Every "English" in the path becomes the current language's folder name.
    irr::io::path localizePath(const irr::io::path& path);
    void reload();

    // The readers behind the loaders, on any XML source (the fuzz target feeds them bytes).
    // A Language node whose folder name is not one plain folder gives false.
    static bool readLanguageNode(const XmlReader& reader, Language& language);
    static void readStringLiterals(XmlReader& reader, std::map<irr::s32, irr::core::stringw>& table);
    static void readSubstituteLiterals(XmlReader& reader, SubstitutionTable& table);
    // The 8-bit form under which substitution keys are stored.
    static std::string narrowKey(const wchar_t* key);

private:
    Language& lastLanguage() { return *m_languages.back(); }
    void addGeneratedKeys(SubstitutionTable& table);
    // The index of the font key in the current language, -1 when absent.
    int findFont(const Language& language, const char* key) const;

    std::vector<std::unique_ptr<Language>> m_languages;
    std::string m_folder; // the language root, ending in "/"
    const irr::core::stringw m_emptyText;
};
