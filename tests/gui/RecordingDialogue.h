/*
 * Lets a test hand the screen manager a dialogue screen without any real dialogue behind it. Most
 * commands append a short text to a vector owned by the test, so the order of calls can be
 * compared as a whole, while queries return either a public flag or a fixed "nothing there"
 * answer.
 */
#pragma once

// A dialogue screen for the screen manager that writes down what it is asked and answers the
// queries from flags the test sets.

#include "gui/DialogueScreenInterface.h"

#include <IGUIElement.h>

#include <string>
#include <vector>

namespace test {

// A dialogue screen that writes down what it is asked.
class RecordingDialogue : public irr::gui::IGUIElement, public DialogueScreenInterface
{
public:
    // The vector is held by reference and must outlive the element, because the destructor writes
    // to it as well.
    RecordingDialogue(irr::gui::IGUIEnvironment* environment, irr::gui::IGUIElement* parent,
                      std::vector<std::string>& calls)
        : IGUIElement(irr::gui::EGUIET_ELEMENT, environment, parent, -1, irr::core::recti(0, 0, 10, 10)), m_calls(calls)
    {}
    // Elements are reference counted, so this entry marks the moment the last reference was given
    // up.
    ~RecordingDialogue() override { m_calls.push_back("destroyed"); }

    irr::gui::IGUIElement* getElement() override { return this; }
    void startLine(irr::s32 id, SoundObject*, bool) override { m_calls.push_back("startLine " + std::to_string(id)); }
    void startLineOnSpeaker(const SubtitleEntry*, irr::scene::ISceneNode*) override {}
    void endLine() override { m_calls.push_back("endLine"); }
    void closeAll() override { m_calls.push_back("closeAll"); }
    void closeChoiceBox() override { m_calls.push_back("closeChoiceBox"); }
    void onLevelUnloaded() override { m_calls.push_back("onLevelUnloaded"); }
    bool loadSubtitleCollection(const irr::c8* listPath) override
    {
        // The path is appended as a C string and must not be null. Loading always reports success.
        m_calls.push_back(std::string("load ") + listPath);
        return true;
    }
    bool isBusy() const override { return busy; }
    irr::s32 getCurrentLineId() const override { return 0; }
    const irr::c8* getCurrentCollection() const override { return ""; }
    bool isLineActive(const irr::c8*, irr::s32) const override { return false; }
    bool isSpeakerPanelVisible() const override { return false; }
    bool isChoiceBoxOpen() const override { return choiceOpen; }
    bool hasChoiceFor(irr::s32, const irr::c8*) const override { return false; }
    void markOptionUsed(const irr::c8*, irr::s32, irr::s32) override {}
    irr::scene::ISceneNode* getSpeakerCharacter() const override { return nullptr; }
    void clearSpeakerObject() override {}
    bool getCameraFocusPoint(irr::core::vector3df& point) const override
    {
        // The point is written even when the answer is false, so a caller's value is overwritten
        // either way.
        point = focusPoint;
        return focusing;
    }
    bool getVoicePosition(irr::core::vector3df&) const override { return false; }
    void setSubtitlesEnabled(bool enabled) override { m_calls.push_back(enabled ? "subtitles on" : "subtitles off"); }
    void setSubtitleStyle(bool background) override { m_calls.push_back(background ? "style 1" : "style 0"); }
    void setDialogueTextMode(irr::s32) override {}

    // By default the dialogue is idle, with no choice open and no camera focus; a test raises what
    // it needs.
    bool busy = false;
    bool choiceOpen = false;
    bool focusing = false;
    irr::core::vector3df focusPoint;

private:
    std::vector<std::string>& m_calls;
};

} // namespace test
