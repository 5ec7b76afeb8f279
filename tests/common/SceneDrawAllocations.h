#pragma once
// For tests that link the counting operator new (game_counting_new): the heap allocations of
// drawing the scene, over frames after one that settles the driver.
#include "CountingNew.h"

#include <ISceneManager.h>
#include <IVideoDriver.h>

#include <cstddef>

namespace test {

inline std::size_t sceneDrawAllocations(irr::video::IVideoDriver* driver, irr::scene::ISceneManager* smgr,
                                        int frames = 3)
{
    std::size_t counted = 0;
    for (int i = 0; i <= frames; ++i) {
        driver->beginScene(true, true);
        const std::size_t before = countedAllocations();
        smgr->drawAll();
        if (i > 0)
            counted += countedAllocations() - before;
        driver->endScene();
    }
    return counted;
}

} // namespace test
