#pragma once

// The GUI fixture with the game's device published (the TrueType fonts need it), the shared
// definitions the rich texts read colours and emoji from, and rich texts in the packaged font.

#include "GUIFixture.h"
#include "content/scene/DefinitionCache.h"
#include "core/DeviceAccess.h"
#include "gui/GUIFreeTypeText.h"
#include "gui/font/CGUITTFont.h"

namespace test {

class FreeTypeTextTest : public GUITest
{
protected:
    static constexpr const char* kFontPath = "Content/Fonts/DejaVuSans.ttf";

    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        m_screens->getServices().definitions = &m_definitions;
    }
    void TearDown() override
    {
        if (m_screens)
            m_screens->getServices().definitions = nullptr;
        GUITest::TearDown();
        CGUITTFont::destroyFontCaches();
        setGameDevice(nullptr);
    }

    GUIFreeTypeText* makeText(const irr::core::recti& rect, irr::gui::IGUIElement* parent = nullptr, irr::s32 size = 20)
    {
        auto* text = new GUIFreeTypeText(L"", false, env(), parent ? parent : root(), -1, rect);
        text->drop();
        text->setFont(kFontPath, size);
        return text;
    }

    DefinitionCache m_definitions;
};

} // namespace test
