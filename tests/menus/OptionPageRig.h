#pragma once

// The ground an option page stands on in a test: a null-driver GUI with a screen manager, a
// real settings store writing Config.xml into the test's folder, and the menu services a page
// asks (restart requests counted, the running device's fullscreen mode and vertical sync).

#include "core/DeviceAccess.h"
#include "core/Settings.h"
#include "core/SettingsFolder.h"
#include "gui/GUIFixture.h"
#include "menus/MainMenuScreen.h"
#include "menus/MenuScreens.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
#include <string>

namespace test {

class OptionPageTest : public GUITest
{
protected:
    void SetUp() override
    {
        GUITest::SetUp();
        setGameDevice(device());
        setSettingsFolderOverride(tmp().file("Settings"));
        m_settings = std::make_unique<Settings>("Jan  1 2026");
        testing::internal::CaptureStdout();
        m_settings->load(false);
        testing::internal::GetCapturedStdout();
        Settings::setInstance(m_settings.get());
        menuServices() = MenuServices();
        menuServices().requestRestart = [this] { ++restartRequests; };
        menuServices().fullscreenModeInUse = [this] { return fullscreenInUse; };
        menuServices().vsyncInUse = [this] { return vsyncInUse; };
        menuServices().runningDriverType = [] { return 5; };
        m_settings->valueChanged.addHandler(this, &OptionPageTest::onSettingChanged);
    }
    void TearDown() override
    {
        MainMenuScreen::setReopenOptionsAfterRestart(false);
        m_screens->clearAllStacks();
        m_screens->processDeferredDeletes();
        menuServices() = MenuServices();
        Settings::setInstance(nullptr);
        m_settings.reset();
        setSettingsFolderOverride("");
        setGameDevice(nullptr);
        GUITest::TearDown();
    }

    // Pushes a made page (as the options menu does) and lets it come in.
    template <typename Page>
    Page* show(Page* page)
    {
        m_screens->pushScreen(page, nullptr);
        page->drop();
        ticks(3);
        return page;
    }
    void ticks(int count)
    {
        for (int i = 0; i < count; ++i)
            screenTick();
    }
    bool onStack(const GUIScreen* screen) const
    {
        for (GUIScreen* s : m_screens->getStack(0))
            if (s == screen)
                return true;
        return false;
    }
    // Config.xml as the store wrote it last (its text is UTF-16; the keys and values are ASCII,
    // so the zero bytes are left out).
    std::string configText() const
    {
        std::ifstream in(m_settings->getFilePath().c_str(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::erase(bytes, '\0');
        return bytes;
    }
    void onSettingChanged(const char*, const SettingValue&) { ++settingWrites; }

    std::unique_ptr<Settings> m_settings;
    int restartRequests = 0;
    int settingWrites = 0;
    int fullscreenInUse = 1;
    bool vsyncInUse = true;
};

} // namespace test
