// The world clock of the current LevelInfo: game minutes since the start of the game, the day
// phase, the moon, the rain schedule, the decay of save values and the residents' timers.

#include "levels/LevelInfo.h"

#include "core/RunState.h"
#include "core/attributes/AttributeSet.h"
#include "core/util/FileUtils.h"
#include "levels/LevelManager.h"
#include "levels/LevelObjectRegistry.h"
#include "scene/ClassObject.h"
#include "scene/ObjectRegistry.h"
#include "scene/SceneServices.h"
#include "scene/VariableObject.h"

#include <IAttributes.h>

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using namespace irr;

namespace {

constexpr const c8* kDecayDefinition = "Content/Definitions/VariableDecay.xml";
constexpr const c8* kResidentDefinition = "Content/Definitions/Blorvin.xml";
// The float nearest 1/1440: a per-day rate becomes a per-minute one.
constexpr f32 kPerMinute = 0.00069444446f;

// Null when the service is not installed, so callers test the result before they write to it.
io::IAttributes* saveCategory(s32 category)
{
    const SceneServices& services = sceneServices();
    return services.getSaveCategory ? services.getSaveCategory(category) : nullptr;
}

io::IAttributes* definition(const c8* path)
{
    const SceneServices& services = sceneServices();
    return services.getDefinitionAttributes ? services.getDefinitionAttributes(path) : nullptr;
}

// A missing attribute and a null set both read as 0, so callers cannot tell them from a stored 0.
// writeInt and writeFloat are stricter and need a set that is not null.
s32 readInt(io::IAttributes* set, const core::stringc& name)
{
    return set && set->existsAttribute(name.c_str()) ? set->getAttributeAsInt(name.c_str()) : 0;
}

void writeInt(io::IAttributes* set, const core::stringc& name, s32 value)
{
    if (set->existsAttribute(name.c_str()))
        set->setAttribute(name.c_str(), value);
    else
        set->addInt(name.c_str(), value);
}

void writeFloat(io::IAttributes* set, const c8* name, f32 value)
{
    if (set->existsAttribute(name))
        set->setAttribute(name, value);
    else
        set->addFloat(name, value);
}

// Wraps negative values upward too: -30 with divisor 1440 gives -30 % 1440 = -30, then 1410. The
// divisor must be above zero.
s32 positiveModulo(s64 value, s64 divisor) { return static_cast<s32>(((value % divisor) + divisor) % divisor); }

} // namespace

// ---- day phase and clock text ----------------------------------------------------------------

DayPhase LevelInfo::getDayPhaseAt(s32 minute)
{
    // The limits are minutes of the day, 4:00, 8:00, 16:00 and 20:00, and each belongs to the
    // phase it opens: 239 is night, 240 is twilight. Values outside 0 to 1439 are not wrapped and
    // come out as night.
    if (minute < 240)
        return DAY_PHASE_NIGHT;
    if (minute < 480)
        return DAY_PHASE_TWILIGHT;
    if (minute < 960)
        return DAY_PHASE_DAY;
    if (minute < 1200)
        return DAY_PHASE_TWILIGHT;
    return DAY_PHASE_NIGHT;
}

DayPhase LevelInfo::getDayPhase()
{
    // Asked by lighting and creatures also between levels: day then.
    LevelInfo* current = getCurrent();
    return current ? getDayPhaseAt(static_cast<s32>(current->m_dayMinutesFloat)) : DAY_PHASE_DAY;
}

// The buffer must have room for kClockTextSize characters. Hour and minute are wrapped separately,
// so minute 75 shows as 15 and does not carry into the hour.
void LevelInfo::formatClockTime(s32 hour, s32 minute, bool withMinutes, wchar_t* text)
{
    hour = positiveModulo(hour, 24);
    // Hour 0 shows as 12am, hour 12 as 12pm and hour 13 as 1pm.
    const s32 shown = hour == 0 ? 12 : (hour > 12 ? hour - 12 : hour);
    if (withMinutes)
        std::swprintf(text, kClockTextSize, L"%d:%02d%ls", shown, positiveModulo(minute, 60),
                      hour < 12 ? L"am" : L"pm");
    else
        std::swprintf(text, kClockTextSize, L"%d%ls", shown, hour < 12 ? L"am" : L"pm");
}

core::stringw LevelInfo::formatClockTime(s32 hour, s32 minute, bool withMinutes)
{
    wchar_t text[kClockTextSize];
    formatClockTime(hour, minute, withMinutes, text);
    return text;
}

// The text lives in a member, so the next call overwrites what an earlier returned reference
// shows.
const core::stringw& LevelInfo::getClockText()
{
    wchar_t text[kClockTextSize];
    formatClockTime(m_hourOfDay, m_minuteOfHour, true, text);
    m_clockText = text;
    return m_clockText;
}

// ---- setting the clock -----------------------------------------------------------------------

void LevelInfo::setRunningTimeInMinutes(s32 minutes)
{
    // A negative saved time blocks every setting of the clock. restoreClock raises it to at least
    // 0 before it calls here, so its own call passes.
    if (m_savedRunningTime < 0)
        return;
    // Makes the next advanceClock return without a step, so the values set here stand for one more
    // update.
    m_clockJustSet = true;
    const s32 old = m_runningTime;
    // The clock only moves forward; an earlier time leaves it as it is, though the fields below
    // are still derived anew.
    if (minutes > m_runningTime)
        m_runningTime = minutes;
    const s32 r = m_runningTime;
    m_dayCount = r / 1440;
    const f32 oldFloat = m_dayMinutesFloat;
    m_previousDayMinutesFloat = m_dayMinutesFloat;
    // Multiplied in 64 bits because minutes times 60 can overflow an s32. For r = 1500 the day
    // count is 1 and 90000 wraps to 3600 seconds, which gives day minute 60, hour 1 and minute 0.
    m_daySeconds = static_cast<f32>(positiveModulo(static_cast<s64>(r) * 60, 86400));
    m_dayMinutesFloat = m_daySeconds / 60.f;
    m_dayMinutes = static_cast<s32>(m_dayMinutesFloat);
    m_minuteOfHour = m_dayMinutes % 60;
    m_hourOfDay = static_cast<s32>(m_daySeconds / 3600.f) % 24;
    // The day has wrapped, so the old value is larger than the new one. A value just below zero
    // keeps the previous time before the present one and before minute 0 itself.
    if (oldFloat > m_dayMinutesFloat)
        m_previousDayMinutesFloat = -0.01f;
    // Setting the clock from 0, as on a restore, does not count as time passed.
    if (old != 0 && r != old)
        m_minutesAdvanced = static_cast<f32>(r - old);
}

// Moves forward to the next moment with this time of day, which may be tomorrow. From 1380 to 60
// the step is 60 - 1380 + 1440 = 120 minutes; if the clock already shows the target the step is 0.
void LevelInfo::setGameTimeMinutes(s32 minuteOfDay)
{
    if (m_savedRunningTime < 0)
        return;
    const s32 target = positiveModulo(minuteOfDay, 1440);
    const s32 current = m_dayMinutes;
    s32 step = 0;
    if (current < target)
        step = target - current;
    else if (target < current)
        step = target - current + 1440;
    setRunningTimeInMinutes(m_runningTime + step);
    if (runState().runtimeActive) {
        if (auto* timeManager = dynamic_cast<ClassObject*>(findTimeManager()))
            if (VariableObject* dayMinute = timeManager->findVariable("DayMinute"))
                dayMinute->updateComputedValue();
        // The next advanceClock skips its step, so the timers crossed by this jump have to be
        // handled here. A target below current tells them that midnight was passed.
        updateResidentTimers(current, target);
    }
    // Last, so that what listens reads the clock as it now stands.
    if (LevelManager* levels = levelInfoManager())
        levels->gameTimeSet.fire(current, target);
}

// Looks the object up anew and keeps it in m_timeManager, which updateMoonAndRain and
// getWeatherText read without searching. The result can be null.
SceneObject* LevelInfo::findTimeManager()
{
    m_timeManager.set(ClassObject::findClassObjectByName(kTimeManagerPath));
    return m_timeManager.get();
}

// ---- advancing -------------------------------------------------------------------------------

void LevelInfo::advanceClock(f32 scaledDelta)
{
    if (m_clockJustSet) {
        m_clockJustSet = false;
        return;
    }
    // One NaN or infinite delta would stay in m_daySeconds for good, and a negative one would turn
    // the clock back; both count as no time.
    if (!std::isfinite(scaledDelta) || scaledDelta < 0.f)
        scaledDelta = 0.f;
    m_minutesAdvanced = scaledDelta * m_timeSpeed;
    m_daySeconds += m_minutesAdvanced * 60.f;
    // A new day starts at second 0 whatever the overshoot, so one call adds at most one day.
    if (m_daySeconds > 86400.f) {
        ++m_dayCount;
        m_daySeconds = 0.f;
    }
    // Kept before the new value is computed, because the resident timers need both ends of the
    // step.
    m_previousDayMinutes = m_dayMinutes;
    const f32 oldFloat = m_dayMinutesFloat;
    m_previousDayMinutesFloat = oldFloat;
    m_dayMinutesFloat = m_daySeconds / 60.f;
    m_dayMinutes = static_cast<s32>(m_dayMinutesFloat);
    m_minuteOfHour = m_dayMinutes % 60;
    m_hourOfDay = static_cast<s32>(m_daySeconds / 3600.f) % 24;
    if (oldFloat > m_dayMinutesFloat)
        m_previousDayMinutesFloat = -0.01f;
    // Rebuilt from whole days, hours and minutes, so fractions live on only in m_daySeconds: day 2
    // at 5:07 gives 2880 + 300 + 7 = 3187. It must be current before the moon and rain update,
    // which reads it.
    m_runningTime = m_dayCount * 1440 + m_hourOfDay * 60 + m_minuteOfHour;
    updateDecay(false);
    updateMoonAndRain(scaledDelta);
    updateResidentTimers(m_previousDayMinutes, m_dayMinutes);
}

void LevelInfo::updateMoonAndRain(f32 scaledDelta)
{
    // Set first, since it is the divisor below and the limit in makeRainWindows.
    m_rainPeriodLength = kRainPeriodMinutes;
    // The moon changes at noon.
    const s32 phase = ((m_runningTime + 720) / 1440) % 8;
    // The phase steps once a day through 0 to 7: minute 719 gives 0, minute 720 gives 1, and
    // minute 10800 is back at 0. The service is told only of changes.
    if (phase != m_moonPhase) {
        m_moonPhase = phase;
        if (levelInfoServices().setMoonPhase)
            levelInfoServices().setMoonPhase(phase);
    }
    s32 period = m_runningTime / m_rainPeriodLength;
    if (period < 0)
        period = 0;
    if (period != m_rainPeriodIndex)
        makeRainWindows(period);
    // Moon and rain windows are up to date by now; without the time manager only the weather state
    // and the rain variable are left alone.
    SceneObject* timeManager = m_timeManager.get();
    if (!timeManager)
        return;
    // The first weather that is not clear is held, and another is taken only once the latch is 0
    // again. This comes before isRaining, whose windows are shorter in a latched sandstorm.
    if (m_latchedWeather == 0 && m_weather != WEATHER_CLEAR) {
        m_latchedWeather = m_weather;
        m_weatherTime = 0.f;
    }
    m_weatherTime += scaledDelta;
    if (auto* rain = dynamic_cast<VariableObject*>(m_rainVariable.resolve(timeManager, SOT_VARIABLE)))
        rain->setValue(isRaining(m_runningTime) ? 1.f : 0.f);
}

void LevelInfo::makeRainWindows(s32 period)
{
    // The seed below is the period plus one because minstd_rand turns seed 0 into 1, which would
    // give periods 0 and 1 the same rain.
    m_rainPeriodIndex = period;
    // Seeded by the period alone, so every game that reaches it sees the same rain.
    m_rainRandom.seed(static_cast<std::uint_fast32_t>(period) + 1u);
    // The added 1.0 keeps x below 1, so x * 1441 truncates to 0 to 1440 and a draw is 1440 to 2880
    // minutes, a gap of one to two days.
    auto draw = [this] {
        const f64 x = static_cast<f64>(m_rainRandom() - std::minstd_rand::min())
                      / (static_cast<f64>(std::minstd_rand::max() - std::minstd_rand::min()) + 1.0);
        return 1440 + static_cast<s32>(x * 1441.0);
    };
    m_rainStarts.clear();
    m_rainEnds.clear();
    s32 start = draw();
    s32 end = start + 300;
    // Windows last 300 minutes and follow in order without overlap: draws of 1500 and 2000 give
    // 1500 to 1800 and 3800 to 4100. One that would reach the end of the period is dropped, so no
    // window spans two periods and isRaining can test within one.
    while (end < m_rainPeriodLength) {
        m_rainStarts.push_back(start);
        m_rainEnds.push_back(end);
        start = end + draw();
        end = start + 300;
    }
}

bool LevelInfo::isRaining(s32 minute) const
{
    // The length can still be 0 before the first rain update, and the modulo below must not divide
    // by it.
    const s32 length = m_rainPeriodLength > 0 ? m_rainPeriodLength : kRainPeriodMinutes;
    const s32 c = positiveModulo(minute, length);
    for (size_t i = 0; i < m_rainStarts.size(); ++i) {
        const s32 start = m_rainStarts[i];
        // A latched sandstorm lasts 180 minutes from the same start. Both limits are exclusive, so
        // a window from 1500 to 1800 rains from 1501 to 1799.
        const s32 end = m_latchedWeather == WEATHER_SANDSTORM ? start + 180 : m_rainEnds[i];
        if (start < c && c < end)
            return true;
    }
    return false;
}

core::stringw LevelInfo::getWeatherText()
{
    SceneObject* timeManager = m_timeManager.get();
    auto* weather =
        timeManager ? dynamic_cast<VariableObject*>(m_weatherVariable.resolve(timeManager, SOT_VARIABLE)) : nullptr;
    return weather ? core::stringw(weather->getValueText()) : core::stringw(L"Rain");
}

// ---- decay, residents, statistics ------------------------------------------------------------

bool LevelInfo::isDrivenByVariable(const core::stringc& saveName) const
{
    // Holds the variables gathered so far in this decay pass. Either name can match, since a
    // variable may save under a name other than its own.
    for (const VariableObject* variable : m_decayHandled)
        if (saveName == variable->getName() || saveName == variable->getSaveAttributeName())
            return true;
    return false;
}

void LevelInfo::updateDecay(bool force)
{
    LevelInfo* current = getCurrent();
    const LevelInfoServices& services = levelInfoServices();
    // While one of these conditions fails, the minutes that pass are not collected either.
    if (!current || !(services.hasPlayer && services.hasPlayer()) || isUserLevel())
        return;
    m_decayMinutes += current->m_minutesAdvanced;
    if (m_decayMinutes < 0.f || !std::isfinite(m_decayMinutes))
        m_decayMinutes = 0.f;
    // A forced pass goes on with zero minutes: variables receive their rates, while save values
    // change by rate * 0. Otherwise decay is applied in batches of more than two game minutes.
    if (force)
        m_decayMinutes = 0.f;
    else if (m_decayMinutes <= 2.f)
        return;
    io::IAttributes* rates = definition(kDecayDefinition);
    // The collected minutes are kept here, so a later pass applies them all.
    if (!rates)
        return;
    io::IAttributes* values = saveCategory(SAVE_VARIABLES);
    io::IAttributes* running = saveCategory(SAVE_DECAY_RUNNING);
    ObjectRegistry* registry = getLevelRegistry();
    m_decayHandled.clear();
    for (u32 e = 0; e < rates->getAttributeCount(); ++e) {
        const c8* pattern = rates->getAttributeName(static_cast<s32>(e));
        const f32 rate = rates->getAttributeAsFloat(static_cast<s32>(e)) * kPerMinute;
        // strstr finds an empty pattern in every name, so without this test one blank entry would
        // set the rate of every visible save variable.
        if (!pattern || !*pattern || !std::isfinite(rate))
            continue;
        // A shown Save Attribute variable of the level grows its value smoothly every update;
        // the save values it drives are left to it here.
        if (registry)
            for (SceneObject* entry : registry->getVariables()) {
                auto* variable = static_cast<VariableObject*>(entry);
                if (variable->getVariableObjectType() != VOT_SAVE_ATTRIBUTE || !variable->getVisibleFlag()
                    || !std::strstr(variable->getName(), pattern))
                    continue;
                variable->setDecayRate(rate);
                m_decayHandled.push_back(variable);
            }
        if (values) {
            for (u32 i = 0; i < values->getAttributeCount(); ++i) {
                const core::stringc name = values->getAttributeName(static_cast<s32>(i));
                // The pattern may stand anywhere in the name, so one rate can cover several save
                // values. Those driven by a variable are skipped, or they would decay twice.
                if (name.find(pattern) < 0 || isDrivenByVariable(name))
                    continue;
                // Only an entry that exists and is 0 stops the decay; a value without an entry
                // decays.
                if (running && running->existsAttribute(name.c_str())
                    && running->getAttributeAsFloat(name.c_str()) == 0.f)
                    continue;
                // A rate of -10 a day over 3 minutes adds -10 / 1440 * 3, about -0.021.
                values->setAttribute(static_cast<s32>(i),
                                     values->getAttributeAsFloat(static_cast<s32>(i)) + rate * m_decayMinutes);
            }
        }
    }
    m_decayMinutes = 0.f;
}

namespace {

// The stored text of a text attribute without a copy where the set keeps its texts; null where
// it does not (the caller copies then).
const c8* storedText(io::IAttributes* set, s32 index)
{
    auto* own = dynamic_cast<AttributeSet*>(set);
    return own ? own->getStoredText(index) : nullptr;
}

} // namespace

// Timers are cached by position in the list and checked against the path found there. Growing the
// array may move them, so the reference should not be kept across a call for another entry.
LevelInfo::ResidentTimer& LevelInfo::residentTimer(io::IAttributes* list, u32 entry)
{
    if (m_residentTimers.size() <= entry)
        m_residentTimers.resize(entry + 1);
    ResidentTimer& timer = m_residentTimers[entry];
    const s32 index = static_cast<s32>(entry);
    // The usual case on each update: the stored text is compared without copying a string.
    if (const c8* text = storedText(list, index); text && timer.made && timer.path == text)
        return timer;
    const core::stringc path = list->getAttributeAsString(index);
    if (timer.made && timer.path == path.c_str())
        return timer;
    // A changed path discards the whole timer, including keysMade, so the keys are built again for
    // the new resident. The path check below then runs once and its result is reused while the
    // path stays the same.
    timer = ResidentTimer{};
    timer.made = true;
    timer.path = path.c_str();
    timer.allowed = isAllowedContentPath(path.c_str(), kResidentDefinition, list->getAttributeName(index));
    return timer;
}

void LevelInfo::updateResidentKeys(ResidentTimer& timer, io::IAttributes* resident)
{
    const s32 nameIndex = resident->findAttribute("Name");
    const bool named = nameIndex >= 0;
    const c8* text = named ? storedText(resident, nameIndex) : nullptr;
    // Without stored text a named resident cannot be compared, so its keys are rebuilt on each
    // call.
    if (timer.keysMade && timer.named == named && (!named || (text && timer.nameText == text)))
        return;
    // A resident without a Name attribute goes by its file name, without folder and extension.
    core::stringc name = named ? resident->getAttributeAsString(nameIndex) : core::stringc(timer.path.c_str());
    if (!named)
        stripFolderAndExtension(name);
    timer.keysMade = true;
    timer.named = named;
    timer.nameText = named ? name.c_str() : "";
    timer.name = name;
    // The keys are the name plus a fixed ending, so a resident named Bim uses BimPoopEnabled and
    // BimSkipDays. A change to an ending loses touch with values already saved.
    timer.enabledKey = name + "PoopEnabled";
    timer.queueKey = name + "PoopQueue";
    timer.skipDaysKey = name + "SkipDays";
    timer.losePartKey = name + "LosePartQueue";
}

void LevelInfo::updateResidentTimers(s32 from, s32 to)
{
    // Both times are minutes of the day, and to below from means that midnight lies between them.
    if (from == to || from == 0 || isUserLevel())
        return;
    io::IAttributes* residents = definition(kResidentDefinition);
    io::IAttributes* values = saveCategory(SAVE_VARIABLES);
    if (!residents || !values)
        return;
    for (u32 e = 0; e < residents->getAttributeCount(); ++e) {
        ResidentTimer& timer = residentTimer(residents, e);
        if (!timer.allowed)
            continue;
        io::IAttributes* resident = definition(timer.path.c_str());
        if (!resident)
            continue;
        // The minute of the day at which the timer falls due; zero or less means the resident has
        // none.
        const s32 minute = static_cast<s32>(resident->getAttributeAsFloat("PoopTime"));
        if (minute <= 0)
            continue;
        updateResidentKeys(timer, resident);
        if (!values->existsAttribute(timer.enabledKey.c_str()) || !values->getAttributeAsBool(timer.enabledKey.c_str()))
            continue;
        // A resident standing in the level digests through its class's queue; one that is
        // away (or hidden) counts its days in the save alone.
        if (SceneObject* standing = findResident(timer.name.c_str()); standing && standing->isTrulyVisible()) {
            // For minute 600 a slow clock is due only after 660, but a step of more than 5 minutes
            // that ends past 600, such as 595 to 605, is due at once. Passing midnight from before
            // 600 is due as well.
            const bool due = to > minute + 60 || (to < from && from < minute) || (to - from > 5 && to > minute);
            if (!due)
                continue;
            ClassObject* owner = standing->getEnclosingClassObject();
            VariableObject* queue = owner ? owner->findVariable(timer.queueKey.c_str()) : nullptr;
            // The first test above stays true for the rest of the day, so the emptied queue is
            // what prevents a second run. A skip day is used up only when something was queued.
            if (queue && queue->getValue() > 0.f) {
                queue->setValue(0.f);
                const s32 skipDays = readInt(values, timer.skipDaysKey);
                if (skipDays > 0)
                    writeInt(values, timer.skipDaysKey, skipDays - 1);
            }
        } else if (from < minute && minute <= to) {
            // The start is exclusive and the end inclusive, so for minute 600 the step 599 to 600
            // counts and 600 to 601 does not. Skip days are used up first; only at 0 does the
            // lose-part count grow.
            const s32 skipDays = readInt(values, timer.skipDaysKey);
            if (skipDays > 0)
                writeInt(values, timer.skipDaysKey, skipDays - 1);
            else
                writeInt(values, timer.losePartKey, readInt(values, timer.losePartKey) + 1);
        }
    }
}

SceneObject* LevelInfo::findResident(const c8* name) const
{
    LevelManager* levels = levelInfoManager();
    const LevelObjectRegistry* registry = levels ? levels->getObjectRegistry() : nullptr;
    if (!registry || !name)
        return nullptr;
    const std::vector<SceneObject*>& residents = registry->getKindList(LevelObjectRegistry::Residents);
    // Searched from the back, so of several residents with the same name the last in the list is
    // found.
    for (auto it = residents.rbegin(); it != residents.rend(); ++it)
        if (std::strcmp((*it)->getName(), name) == 0)
            return *it;
    return nullptr;
}

void LevelInfo::storeStatistics()
{
    LevelManager* levels = levelInfoManager();
    const core::stringc levelName = levels ? levels->getLevelFileName() : m_levelName;
    // The main screen and user levels leave the saved statistics untouched.
    if (levelName.find("MainScreen") >= 0 || isUserLevel())
        return;
    io::IAttributes* save = saveCategory(SAVE_SAVE);
    if (!save)
        return;
    // A time of 0 is not written, so a clock that has not started cannot overwrite a saved time.
    if (m_runningTime != 0)
        writeInt(save, "RunningTimeInMinutes", m_runningTime);
    if (m_totalPlayTime != 0.f)
        writeFloat(save, "TotalGameTimeInSeconds", m_totalPlayTime);
    const LevelInfoServices& services = levelInfoServices();
    if (services.countCompletedQuests)
        writeInt(save, "BlorvinsReturned", services.countCompletedQuests("ToCamp"));
    if (services.countCapturedCreatures)
        writeInt(save, "MunchkitPediaCount", services.countCapturedCreatures());
}

// Writes the 0 itself because storeStatistics leaves out a zero time. The next restoreClock then
// reads 0 and begins at the default start time.
void LevelInfo::onProgressCleared()
{
    m_runningTime = 0;
    if (io::IAttributes* save = saveCategory(SAVE_SAVE))
        writeInt(save, "RunningTimeInMinutes", 0);
}

void LevelInfo::restoreClock()
{
    io::IAttributes* save = saveCategory(SAVE_SAVE);
    m_savedRunningTime = readInt(save, "RunningTimeInMinutes");
    // Lifting a negative value to 0 also opens the guard in setRunningTimeInMinutes, so this must
    // come before the calls below.
    if (m_savedRunningTime < 0)
        m_savedRunningTime = 0;
    if (runState().runtimeActive && save && save->existsAttribute("TotalGameTimeInSeconds")) {
        const f32 played = save->getAttributeAsFloat("TotalGameTimeInSeconds");
        // A damaged play time, negative or not finite, is ignored and the present total stays.
        if (std::isfinite(played) && played >= 0.f)
            m_totalPlayTime = played;
    }
    // A saved time of 0 means no progress yet. The default start is then stored right away, so a
    // later restore finds it.
    if (m_savedRunningTime != 0) {
        setRunningTimeInMinutes(m_savedRunningTime);
    } else {
        setRunningTimeInMinutes(m_defaultStartTime);
        storeStatistics();
    }
}
