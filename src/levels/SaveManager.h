#pragma once

// The save slots and their files.
class SaveManager
{
public:
    SaveManager();
    virtual ~SaveManager();
    SaveManager(const SaveManager&) = delete;
    SaveManager& operator=(const SaveManager&) = delete;

    // Slot names and the save folder.
    virtual void init();
    // false stops every further save.
    virtual void setSavingEnabled(bool enabled);
    bool isSavingEnabled() const { return m_savingEnabled; }

protected:
    bool m_savingEnabled = true;
};
