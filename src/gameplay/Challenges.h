#pragma once

// The achievements and platform statistics the game declares, the progress checks that decide
// when an achievement is earned, and the traffic to the online-services platform. Gameplay code
// never decides achievements itself: it runs a category of checks after the kind of progress
// that category watches has changed. Unlocked flags live in memory only. Main thread only.

#include <irrString.h>

#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class DefinitionCache;
class QuestManager;
class SaveManager;

struct Achievement
{
    irr::core::stringc id;
    irr::core::stringw name;
    irr::core::stringw description;
    bool unlocked = false;
    bool hidden = false;
    // Earned in this run without the platform taking it; its popup has shown.
    bool shownLocally = false;
};

struct ChallengeStat
{
    irr::core::stringc id; // the name the platform knows it by
    irr::core::stringc name;
    int type = 3; // 0 INT, 1 FLOAT, 2 AVGRATE, 3 not given, -1 unknown
    float scalar = 0.0f;
};

// What the checks ask of the level above. Empty functions answer none.
struct ChallengeServices
{
    // The loaded level's creatures with a tag: how many, and how many of them are captured.
    std::function<void(const char* tag, int& total, int& captured)> countTaggedCreatures;
    std::function<irr::core::stringc()> getLevelPath;
    // A user-made level runs: it earns nothing and reports no statistic.
    std::function<bool()> isUserLevel;
    // An achievement earned while no online service took it (the player is not signed in):
    // shown once a run by the game's own popup.
    std::function<void(const Achievement& achievement)> showLocalUnlock;
};

class Challenges
{
public:
    static constexpr const char* kChallengesPath = "Content/Config/Challenges.xml";

    // Each may be null (tools, tests): checks then count nothing of it.
    Challenges(SaveManager* saves, QuestManager* quests, DefinitionCache* definitions);
    ~Challenges();
    Challenges(const Challenges&) = delete;
    Challenges& operator=(const Challenges&) = delete;

    ChallengeServices& services() { return m_services; }
    void setQuestManager(QuestManager* quests) { m_quests = quests; }

    // Replaces everything, unlocked flags included. A missing file leaves nothing.
    void load(const char* path);
    Achievement* findAchievement(const char* id) const;
    // Null for a negative index or one at or past the count.
    Achievement* getAchievement(int index) const;
    int getAchievementCount() const { return static_cast<int>(m_ids.size()); }
    // The ids in file order followed by a null pointer (the literals of the achievement
    // enumeration); valid until the next load.
    const char* const* getAchievementIds() const { return m_idLiterals.data(); }
    const ChallengeStat* findStat(const char* id) const;

    bool unlockAchievement(const char* id);
    void unlockByIndex(int index);
    // Only declared statistics go to the platform.
    bool setStat(const char* id, int value);
    bool setStatFloat(const char* id, float value);
    // Categories 0 creatures, 1 quests, 2 residents' limbs, 3 save attributes.
    void checkCategory(int category);
    // Outside the demo mode: "TiesCollected", then every integer and float attribute of the
    // save's "Stats" and "Save" categories.
    void syncSaveStats(int tiesCollected);

private:
    void checkCreatures();
    void checkQuests();
    void checkResidents();
    void checkSaveAttributes();
    bool refusesUserLevel();
    void sendPlatformStat(const char* id, int value);
    void sendCountEvent(const char* name, const char* key, int value);
    void pushCategoryStats(int category);

    std::map<std::string, std::unique_ptr<Achievement>> m_achievements;
    std::vector<irr::core::stringc> m_ids; // by value: a repeated id keeps both positions
    std::vector<const char*> m_idLiterals;
    std::map<std::string, std::unique_ptr<ChallengeStat>> m_stats;
    SaveManager* m_saves;
    QuestManager* m_quests;
    DefinitionCache* m_definitions;
    ChallengeServices m_services;
    bool m_userLevelWarned = false;
};
