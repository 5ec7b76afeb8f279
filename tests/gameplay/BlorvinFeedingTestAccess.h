/*
 * Gives tests references to a resident's own members, so a test can set up feeding state by hand,
 * run the resident's code and read the same member back. Nothing is copied except the queue
 * length, and a reference is good only while its resident lives. The helpers at the end go a step
 * further: they build a whole lock list or a part's definition path from short arguments.
 */
#pragma once
// Reaches the resident's part-choice and feeding state for the tests of those files.

#include "gameplay/BlorvinObject.h"

#include <string>

struct BlorvinFeedingTestAccess
{
    // The cast turns a negative slot into a huge index, so pass a real slot number.
    static BodyPart& part(BlorvinObject& r, irr::s32 slot) { return r.m_parts[static_cast<size_t>(slot)]; }
    static irr::core::stringc& limbsLocked(BlorvinObject& r) { return r.m_limbsLocked; }
    static irr::core::array<irr::s32>& pendingParts(BlorvinObject& r) { return r.m_pendingParts; }
    static irr::core::array<irr::s32>& deck(BlorvinObject& r) { return r.m_partDeck; }
    static irr::core::array<irr::s32>& order(BlorvinObject& r) { return r.m_partOrder; }
    static irr::s32& pendingFeedCount(BlorvinObject& r) { return r.m_pendingFeedCount; }
    static irr::s32& framesSinceLoad(BlorvinObject& r) { return r.m_framesSinceLoad; }
    static irr::u32& lastSoundTime(BlorvinObject& r) { return r.m_lastFeedingSoundTime; }
    static irr::core::stringc& savedTransform(BlorvinObject& r) { return r.m_savedTransform; }
    static irr::core::stringc& history(BlorvinObject& r) { return r.m_bugsHistoryList; }
    static bool& spawnAsObject(BlorvinObject& r) { return r.m_spawnTransformAsObject; }
    static std::vector<SceneObjectHandle>& thrownParts(BlorvinObject& r) { return r.m_thrownParts; }
    static irr::u32 queued(BlorvinObject& r) { return r.m_transformQueue.size(); }
    static bool& deferMeshMerge(BlorvinObject& r) { return r.m_deferMeshMerge; }
    static void setFootstepDecal(BlorvinObject& r, const char* path) { r.m_footstepDecalPath = path; }

    // Every slot name with its ";": a fresh resident's list.
    static std::string allLocked()
    {
        std::string text;
        for (irr::s32 slot = 0; slot < BPS_COUNT; ++slot)
            text += std::string(bodyPartSlotNames[slot]) + ";";
        return text;
    }
    // Locks everything but the named slots.
    static void unlockOnly(BlorvinObject& r, std::initializer_list<irr::s32> slots)
    {
        // The full list must go in first, since writing it after the loop would lock the named
        // slots again.
        r.m_limbsLocked = allLocked().c_str();
        for (irr::s32 slot : slots)
            r.unlockLimb(slot);
    }
    static void setCreature(BlorvinObject& r, irr::s32 slot, const char* stem)
    {
        // The stem "Ant" gives "Content/Definitions/Bugs/Ant.xml", while a null or empty stem
        // gives an empty path. Null is tested before the first character is read.
        r.m_parts[static_cast<size_t>(slot)].definitionPath =
            stem && *stem ? (std::string("Content/Definitions/Bugs/") + stem + ".xml").c_str() : "";
    }
};
