/*
 * Covers the text format of the local store and the service working on top of it. Formatted data
 * must parse back the same, and a faulty file must leave nothing behind but an error that starts
 * with the line number. The service part follows one login chain, from exchange code to auth token
 * to continuance to new user, where each step's callback waits for a tick.
 */
#include "platform/online/LocalStore.h"
#include "platform/online/OnlineServices.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// A product user id is 32 lower-case hex digits; the parser refuses shorter or upper-case ones.
const std::string kUser = "0123456789abcdef0123456789abcdef";

TEST(LocalStoreTest, ReadsWhatItWritesAndTakesTheFirstOfARepeatedUnlock)
{
    online::StoreData data;
    data.productUserId = kUser;
    // The second entry tries the edges: dot, dash and underscore in the id, and a time of zero,
    // which is valid.
    data.unlocks = {{"FirstSteps", 1700000000}, {"Night.Owl-2_b", 0}};
    online::StoreData back;
    std::string error;
    ASSERT_TRUE(online::parseStore(online::formatStore(data), back, error)) << error;
    EXPECT_EQ(back.productUserId, kUser);
    ASSERT_EQ(back.unlocks.size(), 2u);
    EXPECT_EQ(back.unlocks[1].id, "Night.Owl-2_b");

    // Carriage returns and blank lines are accepted. The target still holds the earlier user and
    // unlocks, so this also shows that parsing replaces old content: the user ends up empty and A
    // keeps time 5, not 9.
    ASSERT_TRUE(online::parseStore("OnlineStore 1\r\n\r\nunlock A 5\nunlock A 9\n", back, error)) << error;
    ASSERT_EQ(back.unlocks.size(), 1u);
    EXPECT_EQ(back.unlocks[0].unlockTime, 5);
    EXPECT_TRUE(back.productUserId.empty());
}

TEST(LocalStoreTest, RefusesTheWholeFileAtTheFirstFault)
{
    const struct
    {
        const char* bytes;
        const char* line;
    } cases[] = {
        {"", "line 0"},
        {"garbage\n", "line 1"},
        {"OnlineStore 2\n", "line 1"},
        {"OnlineStore 1\nuser 0123\n", "line 2"},                             // short id
        {"OnlineStore 1\nuser 0123456789ABCDEF0123456789ABCDEF\n", "line 2"}, // upper case
        {"OnlineStore 1\nunlock A\n", "line 2"},                              // no time
        {"OnlineStore 1\nunlock A -1\n", "line 2"},                           // negative time
        {"OnlineStore 1\nunlock A 1234567890123456789\n", "line 2"},          // 19 digits
        {"OnlineStore 1\nunlock ../x 1\n", "line 2"},                         // path characters
        {"OnlineStore 1\nunlock A  1\n", "line 2"},                           // empty field
        {"OnlineStore 1\nunlock A 1\nsecret x\n", "line 3"},                  // unknown record
        {"OnlineStore 1\nunlock A 1 2\n", "line 2"},                          // extra field
    };
    for (const auto& c : cases) {
        online::StoreData data;
        // Filled beforehand, so the check below proves that a failed parse clears the data.
        data.productUserId = "left over";
        std::string error;
        EXPECT_FALSE(online::parseStore(c.bytes, data, error)) << c.bytes;
        // Searching backwards from position 0 can match only at the start, which makes this a
        // prefix test.
        EXPECT_EQ(error.rfind(c.line, 0), 0u) << c.bytes << " -> " << error;
        EXPECT_TRUE(data.productUserId.empty() && data.unlocks.empty()) << c.bytes;
    }
    // Unlike a repeated unlock, a second user record is a fault, even with the same id.
    const std::string twoUsers = "OnlineStore 1\nuser " + kUser + "\nuser " + kUser + "\n";
    online::StoreData data;
    std::string error;
    EXPECT_FALSE(online::parseStore(twoUsers, data, error));
    // An unlock id may have up to 128 characters; 129 are refused.
    EXPECT_FALSE(online::parseStore("OnlineStore 1\nunlock " + std::string(129, 'a') + " 1\n", data, error));
    EXPECT_TRUE(online::parseStore("OnlineStore 1\nunlock " + std::string(128, 'a') + " 1\n", data, error));
}

TEST(LocalStoreTest, CompletionsRunOnlyInsideTick)
{
    online::ServiceOptions options;
    options.loadDefinitions = [] {
        online::AchievementDefinition a;
        a.id = "A";
        return std::vector<online::AchievementDefinition>{a};
    };
    online::LocalService service(options);
    // Starts at a value the login does not give, so the first check can tell that the callback has
    // not run yet.
    online::Result result = online::Result::NotFound;
    std::string account;
    service.authLogin(online::LoginCredentialType::ExchangeCode, "code", [&](online::Result r, const std::string& id) {
        result = r;
        account = id;
    });
    EXPECT_EQ(result, online::Result::NotFound);
    service.tick();
    EXPECT_EQ(result, online::Result::Success);
    std::string token;
    ASSERT_TRUE(service.copyUserAuthToken(account, token));
    EXPECT_NE(token, "code"); // the exchange code is spent, never handed on

    // A completion queued by a completion waits for the next tick.
    int connects = 0;
    // The account has no product user yet, so the connect ends in InvalidUser and hands over a
    // continuance token, which createUser trades for a new user.
    service.connectLogin(token, [&](online::Result r, const std::string&, const std::string& continuance) {
        ++connects;
        EXPECT_EQ(r, online::Result::InvalidUser);
        service.createUser(continuance, [&](online::Result created, const std::string& user) {
            EXPECT_EQ(created, online::Result::Success);
            EXPECT_TRUE(online::isValidProductUserId(user));
        });
    });
    service.tick();
    EXPECT_EQ(connects, 1);
    // The create call made inside the callback is still queued: the tick ran only what was waiting
    // when it began.
    EXPECT_EQ(service.pendingCompletions(), 1u);
    service.tick();
    EXPECT_EQ(service.pendingCompletions(), 0u);
    EXPECT_FALSE(service.storeData().productUserId.empty());
}

} // namespace
