/*
 * Counts and paces the callbacks made while a scene is read or written, so that a long load or
 * save hands control to the frame hooks at intervals.
 */
#include "levels/LevelLoadProgress.h"

#include <ISceneNode.h>

void LevelLoadProgress::reset()
{
    // Starting at 20 makes the first node written after a reset run a game frame; the next follows
    // 20 nodes later.
    saveFrameCounter = 20;
    loadedCount = 0;
    expectedCount = 0;
}

void LevelLoadProgress::OnCreateNode(irr::scene::ISceneNode* node)
{
    if (node) {
        node->setDebugDataVisible(0);
        if (!node->isDebugObject())
            ++loadedCount;
    }
    if (++nodeBatchCounter > 6) {
        nodeBatchCounter = 0;
        drawLoadingFrame();
    }
}

void LevelLoadProgress::OnReadUserData(irr::scene::ISceneNode* node, irr::io::IAttributes*)
{
    if (node)
        node->setDebugDataVisible(0);
}

irr::io::IAttributes* LevelLoadProgress::createUserData(irr::scene::ISceneNode* node)
{
    if (++saveFrameCounter >= 20) {
        saveFrameCounter = 0;
        if (runGameFrame)
            runGameFrame();
    }
    if (node)
        node->setDebugDataVisible(0);
    return nullptr;
}

void LevelLoadProgress::drawLoadingFrame()
{
    if (drawFrames && renderLoadingFrame)
        renderLoadingFrame();
}
