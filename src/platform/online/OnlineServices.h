#pragma once

// The online services of the game, as a local service with the shape of the online SDK that
// the platform layer talks to: calls start operations, and their completions run later,
// inside tick(), on the thread that ticks. Sign-in accepts any non-empty exchange code; the
// product user and the unlocked achievements live in a store file that the host reads and
// writes (StoreIo), so this layer touches no file itself. There is no overlay; a test hook
// raises its display notice.

#include "platform/online/LocalStore.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace online {

enum class Result
{
    Success,
    InvalidCredentials, // no or an empty exchange code
    InvalidUser,        // the account has no product user yet (a continuance token follows)
    InvalidAuth,        // an unknown account or access token
    InvalidProductUser,
    NotFound,
    InvalidParameters,
    StorageFailed, // the store file could not be written; the change is kept in memory
};
const char* resultToString(Result result);

enum class LoginCredentialType
{
    Password,
    ExchangeCode,
};

struct AchievementDefinition
{
    std::string id;
    std::wstring lockedDisplayName;
    std::wstring lockedDescription;
    bool hidden = false;
};

struct PlayerAchievement
{
    std::string id;
    double progress = 0.0; // 1.0 when unlocked
    std::int64_t unlockTime = -1;
};

// How the service reaches its store file. load answers false when there is no file or it
// cannot be read (bytes empty); damaged is told why a file's bytes were refused, and keeps
// them aside; save writes the whole store and answers whether it was written.
struct StoreIo
{
    std::function<bool(std::string& bytes)> load;
    std::function<void(const std::string& why)> damaged;
    std::function<bool(const std::string& bytes)> save;
};

struct ServiceOptions
{
    // The achievement definitions, read when they are first queried (the content folder is
    // known by then). A repeated id replaces the earlier definition; an id the store could
    // not hold is dropped.
    std::function<std::vector<AchievementDefinition>()> loadDefinitions;
    StoreIo store;
    // Makes the id of a new product user: 32 lower-case hexadecimal digits. Empty: random.
    std::function<std::string()> makeUserId;
    // Seconds since 1970 for unlock times. Empty: the system clock.
    std::function<std::int64_t()> now;
};

class LocalService
{
public:
    explicit LocalService(ServiceOptions options);
    LocalService(const LocalService&) = delete;
    LocalService& operator=(const LocalService&) = delete;

    // Runs the completions queued so far; those they queue wait for the next tick.
    void tick();
    std::size_t pendingCompletions() const { return m_queue.size(); }

    // Auth: the account id on success, empty otherwise.
    void authLogin(LoginCredentialType type, const std::string& token,
                   std::function<void(Result, const std::string& accountId)> done);
    // The access token of a signed-in account; false for an unknown account.
    bool copyUserAuthToken(const std::string& accountId, std::string& accessToken) const;

    // Connect: the product user on success; InvalidUser with a continuance token when the
    // store has none yet.
    void
    connectLogin(const std::string& accessToken,
                 std::function<void(Result, const std::string& productUserId, const std::string& continuance)> done);
    void createUser(const std::string& continuance, std::function<void(Result, const std::string& productUserId)> done);

    void queryDefinitions(const std::string& productUserId, std::function<void(Result)> done);
    std::size_t getDefinitionCount() const { return m_definitionsQueried ? m_definitions.size() : 0; }
    bool copyDefinition(std::size_t index, AchievementDefinition& out) const;

    void queryPlayerAchievements(const std::string& productUserId, std::function<void(Result)> done);
    std::size_t getPlayerAchievementCount() const { return m_playerAchievements.size(); }
    bool copyPlayerAchievement(std::size_t index, PlayerAchievement& out) const;

    void unlockAchievements(const std::string& productUserId, const std::vector<std::string>& ids,
                            std::function<void(Result)> done);

    // Overlay display notice: visible, exclusive input.
    void addDisplaySettingsNotify(std::function<void(bool visible, bool exclusiveInput)> notify);
    void raiseOverlayNoticeForTest(bool visible, bool exclusiveInput);

    const StoreData& storeData() const { return m_store; }

private:
    void post(std::function<void()> completion);
    void loadStore();
    bool saveStore();
    bool knowsDefinition(const std::string& id) const;
    void loadDefinitions();

    ServiceOptions m_options;
    std::vector<AchievementDefinition> m_definitions;
    StoreData m_store;
    bool m_storeLoaded = false;
    bool m_definitionsQueried = false;
    std::vector<PlayerAchievement> m_playerAchievements;
    std::string m_accountId;
    std::string m_accessToken;
    std::string m_continuance;
    std::vector<std::function<void()>> m_queue;
    std::vector<std::function<void(bool, bool)>> m_displayNotifies;
};

} // namespace online
