// What the HUD's tool panel and tool wheel ask of a tool.
#include "gameplay/ToolSystem.h"

#include "scene/ClassObject.h"

using namespace irr;

namespace {

// Editor states of a hidden class object (enabled sub-level, plain object).
constexpr s32 kHiddenSubLevelState = 2;
constexpr s32 kHiddenObjectState = 5;

} // namespace

video::ITexture* ToolSystem::getIcon() const { return m_hudIcon1; }

// A tool's status shows only while it is broken: while it breaks, once it was reported broken
// or while its "IsTrapBroken" is set. A tool standing in the world whole has none, so the
// wheel can offer to destroy it.
video::ITexture* ToolSystem::getStatusIcon() const
{
    if (m_breakingStarted || m_brokenReported || isBroken())
        return m_brokenSticker;
    return nullptr;
}

bool ToolSystem::isStateUsable() const
{
    const ClassObject* owner = getClassObject();
    if (!owner)
        return false;
    const s32 state = owner->getEditorState();
    return state != kHiddenSubLevelState && state != kHiddenObjectState;
}

bool ToolSystem::hasPlacedValue() const { return isDestroyable(); }
