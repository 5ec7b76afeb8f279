/*
 * Runs sign-in, user creation and achievement calls against one store held in memory. authLogin
 * changes its state at once, while the later operations do their work inside closures that tick()
 * runs. The expected order is authLogin, copyUserAuthToken, connectLogin, createUser if there is
 * no product user yet, then the achievement calls, which compare their user id with the stored
 * one. The store is loaded by the first connectLogin that passes its token check and saved after a
 * new user or a new unlock. Query results stay in members, and the copy functions read them by
 * index.
 */
#include "platform/online/OnlineServices.h"

#include <chrono>
#include <random>
#include <utility>

namespace online {

namespace {

constexpr const char* kLocalAccountId = "00000000000000000000000000000001";

std::string randomHexId()
{
    std::random_device device;
    static const char digits[] = "0123456789abcdef";
    std::string id;
    for (int i = 0; i < 32; ++i)
        id += digits[device() & 15u];
    return id;
}

std::int64_t systemNow()
{
    return std::chrono::duration_cast<std::chrono::seconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

} // namespace

const char* resultToString(Result result)
{
    // With no default label, a compiler that warns about unhandled enumerators can point out a
    // newly added Result. A value outside the enum ends at "Unknown".
    switch (result) {
    case Result::Success: return "Success";
    case Result::InvalidCredentials: return "InvalidCredentials";
    case Result::InvalidUser: return "InvalidUser";
    case Result::InvalidAuth: return "InvalidAuth";
    case Result::InvalidProductUser: return "InvalidProductUser";
    case Result::NotFound: return "NotFound";
    case Result::InvalidParameters: return "InvalidParameters";
    case Result::StorageFailed: return "StorageFailed";
    }
    return "Unknown";
}

// Fills in the two functions that later code calls without a check. loadDefinitions and the store
// functions may stay empty and are tested where they are used.
LocalService::LocalService(ServiceOptions options) : m_options(std::move(options))
{
    if (!m_options.makeUserId)
        m_options.makeUserId = randomHexId;
    if (!m_options.now)
        m_options.now = systemNow;
}

void LocalService::loadDefinitions()
{
    if (m_definitionsQueried)
        return;
    // Set before the loader is tried, so a missing loader or an empty list also counts as queried
    // and is not tried again.
    m_definitionsQueried = true;
    if (!m_options.loadDefinitions)
        return;
    for (AchievementDefinition& definition : m_options.loadDefinitions()) {
        // An id the store file could not hold would never persist.
        if (!isValidAchievementId(definition.id))
            continue;
        // Replacing in place keeps ids unique and indexes steady: the ids a, b, a give two
        // entries, with the later a at index 0.
        bool replaced = false;
        for (AchievementDefinition& known : m_definitions)
            if (known.id == definition.id) {
                known = definition;
                replaced = true;
            }
        if (!replaced)
            m_definitions.push_back(definition);
    }
}

void LocalService::post(std::function<void()> completion) { m_queue.push_back(std::move(completion)); }

void LocalService::tick()
{
    std::vector<std::function<void()>> due;
    // The queue is emptied before anything runs. A completion may call post, and growing the
    // vector being walked could invalidate the loop.
    due.swap(m_queue);
    for (std::function<void()>& completion : due)
        completion();
}

void LocalService::loadStore()
{
    if (m_storeLoaded)
        return;
    // Set even if the load then fails. Reading the file again later would overwrite unlocks that
    // so far exist only in memory.
    m_storeLoaded = true;
    std::string bytes;
    if (!m_options.store.load || !m_options.store.load(bytes))
        return;
    std::string why;
    // A refused file leaves m_store empty, so connectLogin goes on as for a new user. damaged is
    // called before any save can replace the file, since saving needs a user or a continuance that
    // exists only after this load.
    if (!parseStore(bytes, m_store, why) && m_options.store.damaged)
        m_options.store.damaged(why);
}

// A missing save function counts as a failed save.
bool LocalService::saveStore() { return m_options.store.save && m_options.store.save(formatStore(m_store)); }

bool LocalService::knowsDefinition(const std::string& id) const
{
    for (const AchievementDefinition& definition : m_definitions)
        if (definition.id == id)
            return true;
    return false;
}

void LocalService::authLogin(LoginCredentialType type, const std::string& token,
                             std::function<void(Result, const std::string&)> done)
{
    // A refused login leaves the account and token of an earlier login in place.
    const bool accepted = type == LoginCredentialType::ExchangeCode && !token.empty();
    if (accepted) {
        m_accountId = kLocalAccountId;
        // Never the exchange code itself: nothing that could be replayed leaves the login.
        m_accessToken = randomHexId();
    }
    // The closure tests accepted again because m_accountId may still hold the id of an earlier
    // login, which a refused one must not hand out.
    post([accepted, done = std::move(done), account = m_accountId]() {
        if (done)
            done(accepted ? Result::Success : Result::InvalidCredentials, accepted ? account : std::string());
    });
}

bool LocalService::copyUserAuthToken(const std::string& accountId, std::string& accessToken) const
{
    if (accountId.empty() || accountId != m_accountId)
        return false;
    accessToken = m_accessToken;
    return true;
}

void LocalService::connectLogin(const std::string& accessToken,
                                std::function<void(Result, const std::string&, const std::string&)> done)
{
    post([this, accessToken, done = std::move(done)]() {
        // Compared when the closure runs: if another authLogin replaces the token before the tick,
        // this call ends in InvalidAuth. The empty test matters because m_accessToken is itself
        // empty before the first login.
        if (accessToken.empty() || accessToken != m_accessToken) {
            done(Result::InvalidAuth, std::string(), std::string());
            return;
        }
        loadStore();
        if (m_store.productUserId.empty()) {
            // Replaces any token given out before, so only the latest one can create a user.
            m_continuance = randomHexId();
            done(Result::InvalidUser, std::string(), m_continuance);
            return;
        }
        done(Result::Success, m_store.productUserId, std::string());
    });
}

void LocalService::createUser(const std::string& continuance, std::function<void(Result, const std::string&)> done)
{
    post([this, continuance, done = std::move(done)]() {
        // m_continuance is empty before one is issued and after one is used, so equality alone
        // would let an empty token through.
        if (continuance.empty() || continuance != m_continuance) {
            done(Result::InvalidAuth, std::string());
            return;
        }
        // A token works once. It is spent even if the id made below is refused, and the caller
        // then needs another connectLogin to get a new one.
        m_continuance.clear();
        std::string id = m_options.makeUserId();
        // makeUserId can come from the host, and parseStore would refuse the whole store over a
        // malformed user id.
        if (!isValidProductUserId(id)) {
            done(Result::InvalidParameters, std::string());
            return;
        }
        m_store.productUserId = id;
        // A store that cannot be written still lets this run play: the user is made again
        // next time, and the unlocks are written once a save succeeds.
        saveStore();
        done(Result::Success, id);
    });
}

void LocalService::queryDefinitions(const std::string& productUserId, std::function<void(Result)> done)
{
    post([this, productUserId, done = std::move(done)]() {
        // Before a user is loaded or created the stored id is empty, so an empty argument would
        // match without the first test.
        if (productUserId.empty() || productUserId != m_store.productUserId) {
            done(Result::InvalidProductUser);
            return;
        }
        loadDefinitions();
        done(Result::Success);
    });
}

bool LocalService::copyDefinition(std::size_t index, AchievementDefinition& out) const
{
    if (!m_definitionsQueried || index >= m_definitions.size())
        return false;
    out = m_definitions[index];
    return true;
}

void LocalService::queryPlayerAchievements(const std::string& productUserId, std::function<void(Result)> done)
{
    post([this, productUserId, done = std::move(done)]() {
        if (productUserId.empty() || productUserId != m_store.productUserId) {
            done(Result::InvalidProductUser);
            return;
        }
        // Loads the definitions if needed, so queryDefinitions does not have to come first.
        loadDefinitions();
        m_playerAchievements.clear();
        // The result has one entry per definition, in the same order. A locked achievement keeps
        // progress 0.0 and time -1, and a stored unlock with no definition is left out here but
        // stays in the store.
        for (const AchievementDefinition& definition : m_definitions) {
            PlayerAchievement achievement;
            achievement.id = definition.id;
            for (const StoredUnlock& unlock : m_store.unlocks)
                if (unlock.id == definition.id) {
                    achievement.progress = 1.0;
                    achievement.unlockTime = unlock.unlockTime;
                }
            m_playerAchievements.push_back(achievement);
        }
        done(Result::Success);
    });
}

bool LocalService::copyPlayerAchievement(std::size_t index, PlayerAchievement& out) const
{
    if (index >= m_playerAchievements.size())
        return false;
    out = m_playerAchievements[index];
    return true;
}

void LocalService::unlockAchievements(const std::string& productUserId, const std::vector<std::string>& ids,
                                      std::function<void(Result)> done)
{
    post([this, productUserId, ids, done = std::move(done)]() {
        if (productUserId.empty() || productUserId != m_store.productUserId) {
            if (done)
                done(Result::InvalidProductUser);
            return;
        }
        loadDefinitions();
        bool changed = false;
        bool unknown = false;
        for (const std::string& id : ids) {
            // An unknown id does not stop the rest: for one known and one unknown id, the known
            // one is unlocked and the result is NotFound.
            if (!knowsDefinition(id)) {
                unknown = true;
                continue;
            }
            bool stored = false;
            for (const StoredUnlock& unlock : m_store.unlocks)
                stored = stored || unlock.id == id;
            // A repeated unlock keeps its first time. A full store takes no more, because
            // parseStore refuses a file with more than kMaxStoredUnlocks.
            if (stored || m_store.unlocks.size() >= kMaxStoredUnlocks)
                continue;
            m_store.unlocks.push_back({id, m_options.now()});
            // Brings an earlier query result up to date, so copyPlayerAchievement shows the unlock
            // without a new query.
            for (PlayerAchievement& achievement : m_playerAchievements)
                if (achievement.id == id) {
                    achievement.progress = 1.0;
                    achievement.unlockTime = m_store.unlocks.back().unlockTime;
                }
            changed = true;
        }
        Result result = unknown ? Result::NotFound : Result::Success;
        // A failed save outranks NotFound. As each save writes the whole store, a later successful
        // one includes these unlocks.
        if (changed && !saveStore())
            result = Result::StorageFailed;
        if (done)
            done(result);
    });
}

void LocalService::addDisplaySettingsNotify(std::function<void(bool, bool)> notify)
{
    if (notify)
        m_displayNotifies.push_back(std::move(notify));
}

void LocalService::raiseOverlayNoticeForTest(bool visible, bool exclusiveInput)
{
    // The listeners are read when the closure runs, so one added before that tick is told as well.
    post([this, visible, exclusiveInput]() {
        for (const auto& notify : m_displayNotifies)
            notify(visible, exclusiveInput);
    });
}

} // namespace online
