#pragma once

// What the ScreenManager asks of the journal. The journal lives above the GUI framework; the
// ScreenManager makes it through ScreenServices::createJournal and finds the current one
// through ScreenServices::findJournal (null once it has gone), so it never keeps a pointer
// to a journal across frames.

class GUIScreen;

class JournalScreenInterface
{
public:
    virtual ~JournalScreenInterface() = default;

    // The journal's screen (a menu screen on offscreen layer 1).
    virtual GUIScreen* getScreen() = 0;
    // 0 browse (every tab), 1 interview (the interview page only).
    virtual int getMode() const = 0;
    // The player put the journal tool away: the journal closes at its next update.
    virtual void requestClose() = 0;
    // UI command 9 with false: the journal's back operation.
    virtual void onBack() = 0;
    // The window pass: only the tab strip draws on the window (the pages draw on the book).
    virtual void drawWindowLayer() = 0;
    // Whether a page is turning. Only then does the loose leaf show a page of its own
    // (offscreen layer 2); a resting book shows layer 1's page on it.
    virtual bool isTurningPage() const = 0;
};
