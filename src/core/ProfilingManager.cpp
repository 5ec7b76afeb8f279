/*
 * Builds one Timer per section name and owns them until destruction; the timers follow the order
 * of the name table, so a timer's index is its row there: row 10, counted from 0, is "*Physics",
 * which PhysicsTimer relies on.
 */
#include "core/ProfilingManager.h"

#include "core/Timer.h"

namespace {

// Leading blanks indent sub-sections on the debug screens.
const wchar_t* const timerNames[ProfilingManager::TimerCount] = {
    L"GameplayUpdate", L"  PhysObjects", L"  Characters", L"  Behaviors",        L"  Triggers",       L"  Variables",
    L"  GIF",          L"Editor",        L"Sound",        L"*CharacterMovement", L"*Physics",         L"Rendering",
    L"  Depth",        L"  Shadow",      L"  Scene",      L"    SetConstants",   L"  EndScene (GPU)",
};

} // namespace

ProfilingManager::ProfilingManager()
{
    m_timers.reallocate(TimerCount);
    for (const wchar_t* name : timerNames)
        m_timers.push_back(new Timer(0.0167f, name));
}

ProfilingManager::~ProfilingManager()
{
    for (irr::u32 i = 0; i < m_timers.size(); ++i)
        delete m_timers[i];
    m_timers.clear();
}
