#pragma once

// A platform that keeps four stored save copies in memory, for the save-slot screen's
// transfer. Reads and writes run on the worker thread; the knobs let a test fail them or hold
// them behind a gate until it opens it, so that the job and the screen run in a chosen order.

#include "core/platform/Platform.h"

#include <array>
#include <condition_variable>
#include <mutex>
#include <string>

namespace test {

class StoredSavePlatform : public Platform
{
public:
    ~StoredSavePlatform() override { openGate(); }

    bool hasStoredSaves() override { return true; }
    bool readStoredSave(int slot, std::string& text) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_gateOpen; });
        ++m_reads;
        m_changed.notify_all();
        if (m_failReads || slot < 0 || slot >= 4)
            return false;
        text = m_slots[static_cast<std::size_t>(slot)];
        return true;
    }
    bool writeStoredSave(int slot, const std::string& text) override
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_changed.wait(lock, [this] { return m_gateOpen; });
        ++m_writes;
        m_changed.notify_all();
        if (m_failWrites || slot < 0 || slot >= 4)
            return false;
        m_slots[static_cast<std::size_t>(slot)] = text;
        return true;
    }

    // ---- knobs (main thread) ----
    void setStored(int slot, const std::string& text)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_slots[static_cast<std::size_t>(slot)] = text;
    }
    std::string stored(int slot)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_slots[static_cast<std::size_t>(slot)];
    }
    void setFailReads(bool fail)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failReads = fail;
    }
    void setFailWrites(bool fail)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_failWrites = fail;
    }
    // Reads and writes wait until the gate opens.
    void closeGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = false;
    }
    void openGate()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_gateOpen = true;
        m_changed.notify_all();
    }
    int reads()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_reads;
    }
    int writes()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_writes;
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    std::array<std::string, 4> m_slots;
    int m_reads = 0;
    int m_writes = 0;
    bool m_failReads = false;
    bool m_failWrites = false;
    bool m_gateOpen = true;
};

} // namespace test
