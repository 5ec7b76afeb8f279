#pragma once

// The catalogue of collectible ties, by id and in file order.

#include <irrString.h>

#include <map>
#include <vector>

struct Tie
{
    int tieID = 0;
    irr::core::stringc levelOwner;
    irr::core::stringc path;
    irr::core::stringw name;
    irr::core::stringw description;
};

class TieRegistry
{
public:
    static constexpr const char* kCollectPath = "Content/Config/Collect.xml";

    // A file that cannot be read leaves the registry as it was.
    void load(const char* path);
    // No save key records collected ties yet.
    int countCollected() const { return 0; }
    const Tie* findTie(int id) const;
    const std::vector<Tie>& getTies() const { return m_ties; }
    const std::map<int, Tie>& getTiesById() const { return m_tiesById; }

private:
    std::map<int, Tie> m_tiesById; // a later tie of the same id replaces the earlier one
    std::vector<Tie> m_ties;       // every tie in file order, repeated ids included
};
