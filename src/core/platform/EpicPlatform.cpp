/*
 * Signs the player in, mirrors the service's achievements in a map and sends unlocks to it. The
 * constructor builds the service with hooks for the definitions and the store file, then starts a
 * chain of callbacks: login, connect (creating a product user if needed), definitions, player
 * progress. Unlocks that arrive between the connect and the end of that chain wait in a list and
 * are replayed at its end. Popup names wait in a second list, which both a new unlock and tick()
 * try to empty. Callbacks capture this, so the service is a member owned by the platform.
 */
#include "core/platform/EpicPlatform.h"

#include "core/SettingsFolder.h"
#include "core/attributes/TextCodec.h"
#include "core/attributes/XmlReader.h"
#include "core/log/Log.h"
#include "core/platform/AchievementSync.h"
#include "core/util/FileUtils.h"
#include "platform/online/OnlineServices.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <sys/stat.h>

namespace {

// Exchange codes longer than this are not taken (the launcher's are far shorter).
constexpr std::size_t kMaxExchangeCodeLength = 127;

// Letter case is ignored, so "TRUE", "Yes" and "1" count as true; null and every other text count
// as false.
bool isTrueText(const char* text)
{
    if (!text)
        return false;
    std::string value = text;
    std::transform(value.begin(), value.end(), value.begin(), [](unsigned char c) { return std::tolower(c); });
    return value == "true" || value == "1" || value == "yes";
}

// A file that gives no reader yields an empty list. An entry with an invalid id is skipped with a
// warning, and the entries after it are still read.
std::vector<online::AchievementDefinition> readDefinitions(const std::string& path)
{
    std::vector<online::AchievementDefinition> definitions;
    std::unique_ptr<XmlReader> reader = XmlReader::open(path);
    while (reader && reader->read()) {
        if (reader->getNodeType() != irr::io::EXN_ELEMENT || std::strcmp(reader->getNodeName(), "Achievement") != 0)
            continue;
        online::AchievementDefinition definition;
        definition.id = reader->getAttributeValueSafe("id");
        if (!online::isValidAchievementId(definition.id)) {
            logFormat("Warning: %s: achievement id \"%s\" is not 1 to %zu letters, digits, '_', '-' or '.'; "
                      "it cannot be unlocked.",
                      path.c_str(), definition.id.c_str(), online::kMaxAchievementIdLength);
            continue;
        }
        definition.lockedDisplayName = text::utf8ToWide(reader->getAttributeValueSafe("name"));
        definition.lockedDescription = text::utf8ToWide(reader->getAttributeValueSafe("description"));
        definition.hidden = isTrueText(reader->getAttributeValue("hidden"));
        definitions.push_back(std::move(definition));
    }
    return definitions;
}

// The store's folder holds what the service caches about the player: the user's eyes only.
std::string prepareStoreFolder(const std::string& chosen)
{
    std::string folder = chosen.empty() ? getSettingsFilePath("OnlineCache") : chosen;
    if (folder.empty())
        return std::string();
    // Trailing slashes go first so that exactly one can be added at the end: "a/b//" becomes "a/b"
    // and is returned as "a/b/". The size test keeps a lone "/" from becoming empty.
    while (folder.size() > 1 && folder.back() == '/')
        folder.pop_back();
    // mkdir creates only the last level, so a missing parent folder ends here too. The empty
    // result leaves the store path empty, and nothing is saved in this run.
    if (mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        logFormat("Warning: Could not create the online cache folder %s: %s; achievements are not kept.",
                  folder.c_str(), std::strerror(errno));
        return std::string();
    }
    // mkdir leaves the mode of an existing folder alone, so the mode is set here for a folder that
    // was already there.
    chmod(folder.c_str(), 0700);
    return folder + "/";
}

// The result points into buffer, which the caller must keep alive and unchanged while it uses the
// text. An empty id is shown as "NULL".
const wchar_t* idText(const std::string& id, std::wstring& buffer)
{
    buffer = id.empty() ? std::wstring(L"NULL") : text::utf8ToWide(id);
    return buffer.c_str();
}

} // namespace

// The order counts: the store path is settled first because the store hooks read it, the hooks are
// filled before the options move into the service, and the sign-in comes last because it needs the
// service.
EpicPlatform::EpicPlatform(EpicPlatformOptions options) : m_options(std::move(options))
{
    logMessage("[EOS SDK] Initialized. Setting Logging Callback ...");
    logMessage("[EOS SDK] Logging Callback Set");

    const std::string folder = prepareStoreFolder(m_options.storeFolder);
    if (!folder.empty())
        m_storePath = folder + kStoreFileName;

    online::ServiceOptions serviceOptions;
    serviceOptions.loadDefinitions = [path = m_options.challengesPath]() { return readDefinitions(path); };
    serviceOptions.makeUserId = m_options.makeUserId;
    // Answers true only when readWholeFile succeeds. An empty path and a file that is not there
    // both count as no store, without a warning.
    serviceOptions.store.load = [this](std::string& bytes) {
        bytes.clear();
        struct stat info
        {};
        if (m_storePath.empty() || stat(m_storePath.c_str(), &info) != 0)
            return false; // no store yet: a first run
        if (readWholeFile(m_storePath, bytes, online::kMaxStoreBytes, "online store"))
            return true;
        // Written over later, it would be lost: keep it aside like a damaged one.
        const std::string aside = m_storePath + ".damaged";
        // On this platform rename replaces an earlier ".damaged" file, so only the latest one is
        // kept. If the rename fails, the path is cleared, which makes the save hook refuse for the
        // rest of the run and leaves the unreadable file as it is.
        if (std::rename(m_storePath.c_str(), aside.c_str()) == 0)
            logFormat("Warning: the online store %s could not be read; kept as %s, achievements start empty.",
                      m_storePath.c_str(), aside.c_str());
        else
            m_storePath.clear();
        return false;
    };
    serviceOptions.store.damaged = [this](const std::string& why) {
        const std::string aside = m_storePath + ".damaged";
        if (std::rename(m_storePath.c_str(), aside.c_str()) == 0) {
            logFormat("Warning: the online store %s is damaged (%s); kept as %s, achievements start empty.",
                      m_storePath.c_str(), why.c_str(), aside.c_str());
            return;
        }
        // Never write over what could not be set aside.
        logFormat("Warning: the online store %s is damaged (%s) and could not be kept aside (%s); "
                  "achievements are not saved in this run.",
                  m_storePath.c_str(), why.c_str(), std::strerror(errno));
        m_storePath.clear();
    };
    // An empty path means that there is no usable folder or that a bad store could not be moved
    // away; in both cases nothing may be written.
    serviceOptions.store.save = [this](const std::string& bytes) {
        if (m_storePath.empty())
            return false;
        return writeFileAtomically(m_storePath, bytes, "online store");
    };
    m_service = std::make_unique<online::LocalService>(std::move(serviceOptions));
    m_service->addDisplaySettingsNotify([this](bool visible, bool exclusive) { onOverlayNotice(visible, exclusive); });
    signIn();
}

EpicPlatform::~EpicPlatform() = default;

// Options without a lookup function behave as if no key had been given.
irr::core::stringc EpicPlatform::commandLineValue(const char* key) const
{
    return m_options.commandLineValue ? m_options.commandLineValue(key) : irr::core::stringc();
}

// The service runs first because its answers can add popups, which the loop can then show in the
// same tick. A popup leaves the list only after m_popup accepted it; the first refusal ends the
// loop, so the names keep their order.
void EpicPlatform::tick()
{
    m_service->tick();
    while (!m_waitingPopups.empty() && m_popup && m_popup(m_waitingPopups.front()))
        m_waitingPopups.erase(m_waitingPopups.begin());
}

// Uses the launcher's exchange code when AUTH_TYPE asks for it, otherwise the password type with
// an empty token. A code of 128 characters or more is left out, and the login then goes ahead with
// an empty token.
void EpicPlatform::signIn()
{
    online::LoginCredentialType type = online::LoginCredentialType::Password;
    std::string token;
    if (commandLineValue("AUTH_TYPE") == "exchangecode") {
        // The code itself is a credential: it is never logged.
        logMessage("[EOS SDK] Logging In with Exchange Code");
        type = online::LoginCredentialType::ExchangeCode;
        const irr::core::stringc code = commandLineValue("AUTH_PASSWORD");
        if (code.size() <= kMaxExchangeCodeLength)
            token = code.c_str();
    }
    m_service->authLogin(type, token, [this](online::Result result, const std::string& accountId) {
        std::wstring buffer;
        logFormatWide(L"[EOS SDK] Login Complete - User ID: %ls", idText(accountId, buffer));
        // The account id decides whether the chain goes on; the result is only logged.
        if (!accountId.empty()) {
            m_accountId = accountId;
            connectLogin();
        } else {
            m_signInFailed = true;
        }
        if (result != online::Result::Success)
            logFormatWide(L"[EOS SDK] Login Failed - Error Code: %ls",
                          text::utf8ToWide(online::resultToString(result)).c_str());
    });
}

// Trades the account's auth token for a product user id. It can run twice in one sign-in: once at
// first, and again after a new product user was created.
void EpicPlatform::connectLogin()
{
    std::string accessToken;
    if (!m_service->copyUserAuthToken(m_accountId, accessToken))
        return;
    m_service->connectLogin(
        accessToken, [this](online::Result result, const std::string& productUserId, const std::string& continuance) {
            if (result == online::Result::Success) {
                m_productUserId = productUserId;
                queryAchievements();
                return;
            }
            // The test for an empty product user limits creation to one attempt. The new id is
            // stored before connectLogin runs again, so a second InvalidUser falls through to the
            // failure below instead of creating user after user.
            if (result == online::Result::InvalidUser && m_productUserId.empty()) {
                m_service->createUser(continuance, [this](online::Result created, const std::string& newUser) {
                    if (created != online::Result::Success) {
                        m_signInFailed = true;
                        return;
                    }
                    m_productUserId = newUser;
                    connectLogin();
                });
                return;
            }
            logFormat("[EOS SDK] Connect Login Complete failed with %s", online::resultToString(result));
            m_signInFailed = true;
        });
}

// The two queries are nested because the second needs the first: the definitions fill the map with
// locked records, and the player's progress is then matched to them by id.
void EpicPlatform::queryAchievements()
{
    m_service->queryDefinitions(m_productUserId, [this](online::Result result) {
        if (result != online::Result::Success) {
            logFormatWide(L"[EOS SDK] Achievements - Get Definitions Error: %ls",
                          text::utf8ToWide(online::resultToString(result)).c_str());
            return;
        }
        logMessage("[EOS SDK] Achievements - Get Definitions Complete");
        m_achievements.clear();
        const std::size_t count = m_service->getDefinitionCount();
        for (std::size_t i = 0; i < count; ++i) {
            online::AchievementDefinition definition;
            if (!m_service->copyDefinition(i, definition)) {
                logMessage("CopyAchievementDefinitions Failure!");
                break;
            }
            AchievementRecord record;
            record.id = definition.id;
            record.displayName = definition.lockedDisplayName.c_str();
            record.description = definition.lockedDescription.c_str();
            record.hidden = definition.hidden;
            m_achievements[record.id] = record;
        }
        if (m_productUserId.empty()) {
            logMessage("Achievements - QueryPlayerAchievements: Current player is invalid!");
            return;
        }
        m_service->queryPlayerAchievements(m_productUserId, [this](online::Result players) {
            if (players != online::Result::Success) {
                logFormatWide(L"[EOS SDK] Achievements - Get Player Achievements Error: %ls",
                              text::utf8ToWide(online::resultToString(players)).c_str());
                return;
            }
            std::wstring buffer;
            logFormatWide(L"[EOS SDK] Achievements - Get Player Achievements Completed - User ID: %ls",
                          idText(m_productUserId, buffer));
            const std::size_t playerCount = m_service->getPlayerAchievementCount();
            for (std::size_t i = 0; i < playerCount; ++i) {
                online::PlayerAchievement achievement;
                if (!m_service->copyPlayerAchievement(i, achievement)) {
                    logMessage("CopyPlayerAchievement Failure!");
                    break;
                }
                // Progress for an id without a definition is ignored. Only full progress unlocks:
                // 1.0 does, 0.5 leaves the record locked.
                auto found = m_achievements.find(achievement.id);
                if (found != m_achievements.end() && achievement.progress >= 1.0)
                    found->second.unlocked = true;
            }
            // The flag must be set before the replay, or unlockAchievement would put each name
            // back in the waiting list. The swap empties the member and lets the loop walk a local
            // list that those calls cannot change.
            m_achievementsReady = true;
            std::vector<std::string> early;
            early.swap(m_earlyUnlocks);
            for (const std::string& name : early)
                unlockAchievement(name.c_str());
        });
    });
}

// True means that the request was accepted: sent now, kept for later, or already unlocked. A name
// kept for later is not checked yet; if it turns out to be unknown, that shows only in the log
// when the list is replayed.
bool EpicPlatform::unlockAchievement(const char* name)
{
    if (!name)
        return false;
    if (m_productUserId.empty()) {
        logMessage("Achievements - UnlockAchievements: Current player is invalid!");
        return false;
    }
    if (!m_achievementsReady) {
        // Accepted now and sent once the player's achievements are known.
        if (std::find(m_earlyUnlocks.begin(), m_earlyUnlocks.end(), name) == m_earlyUnlocks.end())
            m_earlyUnlocks.push_back(name);
        return true;
    }
    auto found = m_achievements.find(name);
    if (found == m_achievements.end()) {
        logFormat("Achievement %s not found on Epic.", name);
        return false;
    }
    if (!found->second.unlocked)
        sendUnlock(found->second);
    return true;
}

// Marks the record before the service answers, so a repeated request for the same achievement is
// not sent twice. An error in the answer is only logged; the mark stays.
void EpicPlatform::sendUnlock(AchievementRecord& record)
{
    record.unlocked = true;
    m_service->unlockAchievements(m_productUserId, {record.id}, [this](online::Result result) {
        if (result != online::Result::Success) {
            logFormatWide(L"[EOS SDK] Achievements - Unlock Achievements Error: %ls",
                          text::utf8ToWide(online::resultToString(result)).c_str());
            return;
        }
        std::wstring buffer;
        logFormatWide(L"[EOS SDK] Achievements - Unlock Achievement Completed - User ID: %ls",
                      idText(m_productUserId, buffer));
    });
    // The popup does not wait for the service's answer. It goes behind those already waiting and
    // is tried at once; if m_popup is unset or refuses, tick() tries again.
    m_waitingPopups.push_back(record.displayName);
    while (!m_waitingPopups.empty() && m_popup && m_popup(m_waitingPopups.front()))
        m_waitingPopups.erase(m_waitingPopups.begin());
}

bool EpicPlatform::setAchievementProgressFloat(const char* name, float progress)
{
    return setAchievementProgress(name, static_cast<int>(progress));
}

// Until the player's progress has been read, the records would report everything as locked, so
// nothing is copied before that. Ids that challenges does not have are passed over, since the
// applier's answer is not used.
void EpicPlatform::syncAchievementStates(Challenges* challenges)
{
    const AchievementStateApplier apply = getAchievementStateApplier();
    if (!challenges || !m_achievementsReady || !apply)
        return;
    for (const auto& [id, record] : m_achievements)
        apply(challenges, id.c_str(), record.unlocked, record.hidden);
}

void EpicPlatform::onLevelEnded()
{
    if (m_backupRequest)
        m_backupRequest();
}

void EpicPlatform::setAchievementPopup(std::function<bool(const irr::core::stringw&)> popup)
{
    m_popup = std::move(popup);
}

// Opening needs both flags, but closing needs both to be gone. From inactive, (true, false)
// changes nothing and (true, true) activates; a following (true, false) keeps it active, and
// (false, false) ends it and runs the input reset once.
void EpicPlatform::onOverlayNotice(bool visible, bool exclusiveInput)
{
    if (m_overlayActive) {
        m_overlayActive = visible || exclusiveInput;
        if (!m_overlayActive && m_inputReset)
            m_inputReset();
    } else {
        m_overlayActive = visible && exclusiveInput;
    }
}

// Chinese and English match by prefix, Mexican Spanish by the whole text, all case-sensitive:
// "zh-TW" gives "zh-Hans", "en-GB" gives "en", "es-MX" gives "es-419". Others, such as "es-ES",
// come back unchanged.
irr::core::stringc EpicPlatform::mapLocale(const irr::core::stringc& locale)
{
    const std::string value = locale.c_str();
    if (value.rfind("zh", 0) == 0)
        return "zh-Hans";
    if (value == "es-MX")
        return "es-419";
    if (value.rfind("en", 0) == 0)
        return "en";
    return locale;
}

irr::core::stringw EpicPlatform::getSystemLanguage()
{
    const irr::core::stringc language = mapLocale(commandLineValue("epiclocale"));
    logFormat("System Language: %s", language.c_str());
    return text::toStringW(language.c_str());
}

// Only the exact text "1" counts; "true" does not.
bool EpicPlatform::isFullscreenForced() { return commandLineValue("fullscreen") == "1"; }
