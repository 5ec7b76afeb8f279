/*
 * Turns the text of a store into StoreData and back, and holds the id checks that keep both forms
 * compatible. parseStore cuts the bytes into lines, splits each record into fields, checks them
 * and fills the result, while formatStore writes the same kinds of line. Neither keeps state
 * between calls. formatStore does not check ids, so whoever fills StoreData must validate them
 * first, or the written text may be refused when it is read again.
 */
#include "platform/online/LocalStore.h"

#include <cerrno>
#include <cstdlib>
#include <set>

namespace online {

namespace {

constexpr const char* kHeader = "OnlineStore 1";

// Blanks and line breaks are outside this set, so a valid id cannot split a record when it is
// written.
bool isIdCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_' || c == '-'
           || c == '.';
}

// Splits on single blanks; an empty field (two blanks, a leading or trailing blank) fails.
bool splitFields(const std::string& line, std::vector<std::string>& fields)
{
    fields.clear();
    std::size_t start = 0;
    while (true) {
        const std::size_t blank = line.find(' ', start);
        const std::string field = line.substr(start, blank == std::string::npos ? std::string::npos : blank - start);
        if (field.empty())
            return false;
        fields.push_back(field);
        if (blank == std::string::npos)
            return true;
        // After a trailing blank, start equals the size of the line, where substr still gives an
        // empty string, so the next pass refuses the line.
        start = blank + 1;
    }
}

bool parseTime(const std::string& text, std::int64_t& value)
{
    // Eighteen digits reach at most 999999999999999999, below the int64 limit of about 9.2e18, so
    // the sum below cannot overflow.
    if (text.empty() || text.size() > 18)
        return false;
    value = 0;
    for (char c : text) {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + (c - '0');
    }
    return true;
}

} // namespace

bool isValidAchievementId(const std::string& id)
{
    if (id.empty() || id.size() > kMaxAchievementIdLength)
        return false;
    for (char c : id)
        if (!isIdCharacter(c))
            return false;
    return true;
}

bool isValidProductUserId(const std::string& id)
{
    if (id.size() != 32)
        return false;
    for (char c : id)
        if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f')))
            return false;
    return true;
}

bool parseStore(const std::string& bytes, StoreData& data, std::string& error)
{
    data = StoreData();
    const auto fail = [&](std::size_t lineNumber, const char* why) {
        error = "line " + std::to_string(lineNumber) + ": " + why;
        data = StoreData();
        return false;
    };
    if (bytes.size() > kMaxStoreBytes)
        return fail(0, "the file is too large");
    std::set<std::string> seen;
    std::vector<std::string> fields;
    std::size_t start = 0;
    std::size_t lineNumber = 0;
    bool headerSeen = false;
    while (start < bytes.size()) {
        std::size_t end = bytes.find('\n', start);
        // The last line may lack its line break; start then passes the end of the bytes and the
        // loop stops.
        if (end == std::string::npos)
            end = bytes.size();
        std::string line = bytes.substr(start, end - start);
        start = end + 1;
        ++lineNumber;
        // Accepts files saved with CR LF line ends.
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        if (!headerSeen) {
            if (line != kHeader)
                return fail(lineNumber, "not an online store (unknown header)");
            headerSeen = true;
            continue;
        }
        // Blank lines are allowed only after the header, because an empty first line has already
        // failed the comparison above.
        if (line.empty())
            continue;
        if (!splitFields(line, fields))
            return fail(lineNumber, "empty field");
        if (fields[0] == "user") {
            if (fields.size() != 2 || !isValidProductUserId(fields[1]))
                return fail(lineNumber, "malformed product user");
            if (!data.productUserId.empty())
                return fail(lineNumber, "a second product user");
            data.productUserId = fields[1];
        } else if (fields[0] == "unlock") {
            StoredUnlock unlock;
            if (fields.size() != 3 || !isValidAchievementId(fields[1]) || !parseTime(fields[2], unlock.unlockTime))
                return fail(lineNumber, "malformed unlock");
            // Tested before the duplicate check, so once the limit is reached even a repeated id
            // is refused.
            if (data.unlocks.size() >= kMaxStoredUnlocks)
                return fail(lineNumber, "too many unlocks");
            unlock.id = fields[1];
            // A repeated unlock is harmless: the first time stands.
            if (seen.insert(unlock.id).second)
                data.unlocks.push_back(unlock);
        } else {
            return fail(lineNumber, "unknown record");
        }
    }
    if (!headerSeen)
        return fail(0, "the file is empty");
    error.clear();
    return true;
}

std::string formatStore(const StoreData& data)
{
    std::string text = std::string(kHeader) + "\n";
    if (!data.productUserId.empty())
        text += "user " + data.productUserId + "\n";
    // A negative time is written as 0: parseTime takes digits only, and one minus sign would get
    // the whole store refused.
    for (const StoredUnlock& unlock : data.unlocks)
        text += "unlock " + unlock.id + " " + std::to_string(unlock.unlockTime < 0 ? 0 : unlock.unlockTime) + "\n";
    return text;
}

} // namespace online
