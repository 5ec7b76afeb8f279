#pragma once

// The store file of the local online services: the product user and the achievements the
// player unlocked. A small line-based text, so a player can read what it holds:
//
//   OnlineStore 1
//   user <32 lower-case hexadecimal digits>
//   unlock <achievement id> <seconds since 1970>
//
// The reader trusts nothing: every line, id and number is checked, and the whole file is
// refused at the first fault so that a damaged store never half-loads.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace online {

struct StoredUnlock
{
    std::string id;
    std::int64_t unlockTime = 0;
};

struct StoreData
{
    std::string productUserId; // empty: no product user yet
    std::vector<StoredUnlock> unlocks;
};

constexpr std::size_t kMaxStoreBytes = 1u << 20;
constexpr std::size_t kMaxStoredUnlocks = 4096;
constexpr std::size_t kMaxAchievementIdLength = 128;

// Letters, digits, '_', '-' and '.', 1 to kMaxAchievementIdLength characters.
bool isValidAchievementId(const std::string& id);
bool isValidProductUserId(const std::string& id);

// False with error set to one sentence naming the line at fault; data is then empty.
bool parseStore(const std::string& bytes, StoreData& data, std::string& error);
std::string formatStore(const StoreData& data);

} // namespace online
