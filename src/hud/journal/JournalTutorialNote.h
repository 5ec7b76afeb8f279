#pragma once

// One note of the journal's first-reading tutorial: its text (usually a "$" key), where its
// panel goes (top-left corner in 1920 x 1080 units) and the page areas it leaves undimmed.
// The note screen that shows it holds a reference for as long as it exists.

#include <IReferenceCounted.h>
#include <ITexture.h>
#include <irrString.h>
#include <rect.h>

#include <vector>

struct JournalTutorialNote : public irr::IReferenceCounted
{
    irr::core::stringw text;
    irr::s32 x = 0;
    irr::s32 y = 0;
    // Highlighted areas in the journal's page space, as the chain was built.
    std::vector<irr::core::recti> highlights;
    // The same areas mapped onto the window's mask (target 3's space) and grown for the
    // circles; filled by the note screen.
    std::vector<irr::core::recti> maskRects;
    // The circle the mask draws in each area, found at the first draw and held from then on.
    irr::video::ITexture* circle = nullptr;

    ~JournalTutorialNote() override
    {
        if (circle)
            circle->drop();
    }
};
