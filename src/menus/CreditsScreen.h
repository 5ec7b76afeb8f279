#pragma once

// The rolling credits: "Content/Config/Credits.xml" laid out as one tall column of titles,
// names, voice lines and pictures that scrolls up from the bottom of the screen so the whole
// column passes in 210 seconds (twenty times faster while confirm, the left mouse button or a
// touch is held). Opened from the menu it closes at the end or on back; opened during play it
// neither closes nor speeds up.

#include "gui/GUIElementBase.h"
#include "gui/GUIMenuScreen.h"

#include <string>
#include <string_view>
#include <vector>

class GUIFreeTypeText;
class LevelManager;

// One entry of the credits file, as read: nothing is laid out yet.
struct CreditBlock
{
    enum class Kind
    {
        Credit, // title and names
        Voice,  // character (title) and performer (names)
        Image,
    };
    Kind kind = Kind::Credit;
    std::wstring title;
    std::wstring names;                 // as written (a voice's performers)
    std::vector<std::wstring> nameList; // a credit's names, split at ","
    std::vector<std::string> paths;     // an image's pictures; a refused path is kept empty
    std::vector<std::string> hideIf;    // Save category attributes that hide the pictures
    int width = 0, height = 0, cropHeight = 0;
    bool hideInMenu = false;
};

// The "Credit", "Voice" and "Image" elements of the text in document order; everything else
// is skipped. Sizes are clamped to 0..kMaxPictureSize; picture paths that break the content
// path rule are logged (naming sourceName) and left empty.
std::vector<CreditBlock> parseCredits(std::string_view text, const std::string& sourceName);

class CreditsScreen : public GUIMenuScreen
{
public:
    static constexpr const char* kCreditsPath = "Content/Config/Credits.xml";
    static constexpr irr::s32 kBackSoundId = 8;
    static constexpr irr::s32 kMaxPictureSize = 4096;
    static constexpr float kPassSeconds = 210.0f;
    static constexpr float kFastFactor = 20.0f;

    // levels: its save manager answers the pictures' hide flags and its music restarts in
    // game (null: nothing hidden, no music).
    CreditsScreen(GUIScreen* parent, irr::gui::IGUIEnvironment* environment, bool inGame,
                  LevelManager* levels = nullptr, const std::string& path = kCreditsPath);
    ~CreditsScreen() override;

    // Makes the screen over the active screen and pushes it on the screen manager.
    static CreditsScreen* openCredits(irr::gui::IGUIEnvironment* environment, bool inGame, LevelManager* levels);

    void update() override;
    void back(irr::gui::IGUIElement* button) override;
    void open() override;
    void bringListsToFront() override;
    const irr::c8* getTypeName() const override { return "GUIImage"; }

    // Pixels per second: the screen height and the column pass in 210 s.
    float getScrollSpeed() const;
    GUIImage* getContent() const { return m_content.get(); }
    float getScrollY() const { return m_scrollY; }
    irr::s32 getTotalHeight() const { return m_totalHeight; }
    bool isOpenedInGame() const { return m_inGame; }

private:
    void buildColumn(const std::string& path);
    GUIFreeTypeText* makeText(const char* elementName, const char* fontName, irr::s32 width,
                              irr::gui::EGUI_ALIGNMENT alignment, const wchar_t* text);
    // True when at least one picture took room (the gap was added below it).
    bool layoutImage(const CreditBlock& block, irr::s32 gap);
    bool isSaveFlagSet(const std::string& name) const;

    GUIElementHandle<GUIImage> m_content;
    float m_scrollY = 0.0f;
    irr::s32 m_totalHeight = 0;
    bool m_inGame = false;
    LevelManager* m_levels;
};
