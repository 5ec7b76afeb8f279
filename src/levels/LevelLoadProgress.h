#pragma once

#include <ISceneUserDataSerializer.h>

#include <functional>

// Told of every node while a scene is read or written: counts the nodes for the progress bar
// and keeps the window alive with a loading frame every 7 created nodes and a whole game frame
// every 20 written ones. No node gets user data.
class LevelLoadProgress : public irr::scene::ISceneUserDataSerializer
{
public:
    void reset();

    void OnCreateNode(irr::scene::ISceneNode* node) override;
    void OnReadUserData(irr::scene::ISceneNode* forSceneNode, irr::io::IAttributes* userData) override;
    irr::io::IAttributes* createUserData(irr::scene::ISceneNode* forSceneNode) override;
    // The frame of OnCreateNode without the counting.
    void drawLoadingFrame();

    int saveFrameCounter = 20;
    int loadedCount = 0;
    int expectedCount = 0;
    int nodeBatchCounter = 0;
    bool drawFrames = true;

    // Filled by the level manager's owner; empty ones are skipped.
    std::function<void()> renderLoadingFrame;
    std::function<void()> runGameFrame;
};
