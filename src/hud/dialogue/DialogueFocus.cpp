#include "hud/dialogue/GUIDialogue.h"

using namespace irr;

// Skeleton: the camera's turn toward the speaker is filled in next.

void DialogueLine::setSpeaker(SoundObject*, const SubtitleEntry&) { focusLow = focusHigh = core::vector3df(); }
core::vector3df DialogueLine::getFocusPoint() const { return focusLow; }
void GUIDialogue::updateCameraFocus() { m_cameraFocusing = false; }
bool GUIDialogue::getCameraFocusPoint(core::vector3df& point) const
{
    point = m_mainLine.getFocusPoint();
    return m_cameraFocusing;
}
