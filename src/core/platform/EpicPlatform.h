#pragma once

// The platform the Game runs on: the desktop behaviour plus the online services (sign-in and
// achievements), here through the local service of src/platform/online, which keeps the
// product user and the unlocks in a store file in the settings folder. Every service answer
// arrives inside tick(), on the main thread; the game never waits for the sign-in, and a
// failure only leaves the features without effect.

#include "core/platform/Platform.h"

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace online {
class LocalService;
}

struct AchievementRecord
{
    std::string id;
    irr::core::stringw displayName; // the locked display name
    irr::core::stringw description; // the locked description
    bool unlocked = false;
    bool hidden = false;
};

struct EpicPlatformOptions
{
    // The value of a command-line key ("" when absent).
    std::function<irr::core::stringc(const char* key)> commandLineValue;
    std::string challengesPath = "Content/Config/Challenges.xml";
    // Where the store file lives; empty: "OnlineCache/" in the settings folder.
    std::string storeFolder;
    // For tests: the id a new product user gets (empty: random).
    std::function<std::string()> makeUserId;
};

class EpicPlatform : public Platform
{
public:
    static constexpr const char* kStoreFileName = "LocalStore.txt";

    explicit EpicPlatform(EpicPlatformOptions options = EpicPlatformOptions());
    ~EpicPlatform() override;

    void tick() override;
    irr::core::stringw getSystemLanguage() override;
    bool unlockAchievement(const char* name) override;
    bool setAchievementProgress(const char* name, int progress) override { return false; }
    bool setAchievementProgressFloat(const char* name, float progress) override;
    void syncAchievementStates(Challenges* challenges) override;
    bool wantsMenuInput() override { return m_overlayActive; }
    bool isFullscreenForced() override;
    // A finished level asks for a backup of the save that follows it.
    void onLevelEnded() override;

    // Shows the HUD's achievement popup; answers false while there is no HUD, and the popup
    // then waits for the next tick that has one. The Game sets it once the HUD exists.
    void setAchievementPopup(std::function<bool(const irr::core::stringw& displayName)> popup);
    // InputManager::resetInputState, run when the overlay lets the input go.
    void setInputReset(std::function<void()> reset) { m_inputReset = std::move(reset); }
    // SaveManager::requestBackup; the save system lives above the platform, so the Game sets it.
    void setBackupRequest(std::function<void()> request) { m_backupRequest = std::move(request); }

    bool isSignedIn() const { return !m_productUserId.empty(); }
    bool hasSignInFailed() const { return m_signInFailed; }
    bool areAchievementsReady() const { return m_achievementsReady; }
    const std::map<std::string, AchievementRecord>& getAchievements() const { return m_achievements; }
    const std::string& getStorePath() const { return m_storePath; }
    online::LocalService* getService() { return m_service.get(); }

    // The "epiclocale" mapping of getSystemLanguage.
    static irr::core::stringc mapLocale(const irr::core::stringc& locale);

private:
    irr::core::stringc commandLineValue(const char* key) const;
    void signIn();
    void connectLogin();
    void queryAchievements();
    void sendUnlock(AchievementRecord& record);
    void onOverlayNotice(bool visible, bool exclusiveInput);

    EpicPlatformOptions m_options;
    std::unique_ptr<online::LocalService> m_service;
    std::string m_storePath;
    std::string m_accountId;
    std::string m_productUserId;
    bool m_signInFailed = false;
    bool m_overlayActive = false;
    bool m_achievementsReady = false;
    std::map<std::string, AchievementRecord> m_achievements;
    // Unlocks asked for before the achievements were read: sent once they are.
    std::vector<std::string> m_earlyUnlocks;
    std::vector<irr::core::stringw> m_waitingPopups;
    std::function<bool(const irr::core::stringw&)> m_popup;
    std::function<void()> m_inputReset;
    std::function<void()> m_backupRequest;
};
