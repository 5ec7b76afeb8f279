#pragma once

// Everything that changes the level is queued as a level event and run later by the level
// manager, strictly one after the other, so that a fade or a checkpoint write can hold the
// events behind it for as many ticks as it needs.

#include "levels/LoadingTransition.h"
#include "scene/SceneObjectHandle.h"

#include <irrString.h>

#include <functional>

class LevelManager;
class SceneObject;

enum class LevelEventType : int
{
    LoadLevel = 0,
    UnloadLevel = 1,
    RestartLevel = 2,
    RestartFromCheckpoint = 3,
    SaveCheckpoint = 4,
    ClearCheckpoint = 5,
    ClearMenus = 6,
    Transition = 7,
    ShowThanksScreen = 8,
    ReturnToMainMenu = 9,
    Callback = 10,
};

// "LET_LoadLevel" ...; "LET_Unknown" outside the range.
const char* getLevelEventTypeName(LevelEventType type);

class LevelEvent
{
public:
    explicit LevelEvent(LevelManager& manager) : m_manager(manager) {}
    virtual ~LevelEvent() = default;
    LevelEvent(const LevelEvent&) = delete;
    LevelEvent& operator=(const LevelEvent&) = delete;

    virtual bool isReady() { return true; }
    // Does the work once.
    virtual void execute() = 0;
    virtual bool isDone() { return m_executed; }
    // Executes the event when it is ready and not yet executed; true once it is done.
    bool update();
    virtual LevelEventType getType() const = 0;

    bool isExecuted() const { return m_executed; }

protected:
    // "Level Event: " + text, as one line.
    static void logEvent(const char* text);

    LevelManager& m_manager;
    bool m_finished = false;
    bool m_executed = false;
};

class LET_LoadLevel : public LevelEvent
{
public:
    LET_LoadLevel(LevelManager& manager, const irr::core::stringc& path, bool fromCheckpoint, bool discardCheckpoint)
        : LevelEvent(manager), m_path(path), m_fromCheckpoint(fromCheckpoint), m_discardCheckpoint(discardCheckpoint)
    {}
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::LoadLevel; }
    const irr::core::stringc& getPath() const { return m_path; }

private:
    irr::core::stringc m_path;
    bool m_fromCheckpoint;
    bool m_discardCheckpoint;
};

class LET_UnloadLevel : public LevelEvent
{
public:
    LET_UnloadLevel(LevelManager& manager, bool full) : LevelEvent(manager), m_full(full) {}
    // Not while the physics step runs: the step still reads the bodies of the level.
    bool isReady() override;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::UnloadLevel; }

private:
    bool m_full;
};

class LET_RestartLevel : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::RestartLevel; }
};

class LET_RestartFromCheckpoint : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::RestartFromCheckpoint; }
};

class LET_SaveCheckpoint : public LevelEvent
{
public:
    LET_SaveCheckpoint(LevelManager& manager, SceneObject* checkpoint);
    void execute() override;
    // Done once both files of the checkpoint are on disk.
    bool isDone() override;
    LevelEventType getType() const override { return LevelEventType::SaveCheckpoint; }

private:
    SceneObjectHandle m_checkpoint;
};

class LET_ClearCheckpoint : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::ClearCheckpoint; }
};

class LET_ClearMenus : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::ClearMenus; }
};

class LET_Transition : public LevelEvent
{
public:
    LET_Transition(LevelManager& manager, const LoadingTransition& transition)
        : LevelEvent(manager), m_transition(transition)
    {}
    void execute() override;
    // An intro is done when the fade in has ended, an outro when hold and fade out have.
    bool isDone() override;
    LevelEventType getType() const override { return LevelEventType::Transition; }
    const LoadingTransition& getTransition() const { return m_transition; }

private:
    LoadingTransition m_transition;
};

class LET_ShowThanksScreen : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    bool isDone() override { return true; }
    LevelEventType getType() const override { return LevelEventType::ShowThanksScreen; }
};

class LET_ReturnToMainMenu : public LevelEvent
{
public:
    using LevelEvent::LevelEvent;
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::ReturnToMainMenu; }
};

class LET_Callback : public LevelEvent
{
public:
    LET_Callback(LevelManager& manager, std::function<void()> callable)
        : LevelEvent(manager), m_callable(std::move(callable))
    {}
    void execute() override;
    LevelEventType getType() const override { return LevelEventType::Callback; }

private:
    std::function<void()> m_callable;
};
