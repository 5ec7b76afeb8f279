#pragma once

// One model the journal's preview stage is asked to show: loaded on a worker job when the
// mesh has a binary cache, applied on the main thread.

#include "core/jobs/WorkerJob.h"

#include <irrString.h>
#include <vector3d.h>

namespace irr::scene {
class IAnimatedMesh;
}

class PreviewModelRequest : public WorkerJob
{
public:
    PreviewModelRequest() = default;
    ~PreviewModelRequest() override;

    irr::core::stringc meshPath;
    irr::core::stringc profilePath;
    irr::core::stringc animationName;
    irr::core::stringc definitionPath;
    irr::core::stringc textureOverride;
    irr::core::vector3df scale{1.0f, 1.0f, 1.0f};
    irr::scene::IAnimatedMesh* loadedMesh = nullptr; // grabbed
    // Cleared when the mesh was not in the engine's mesh cache and had to be loaded.
    bool alreadyLoaded = true;
    // The journal that asked (its generation) and which of its requests this is; a completion
    // that no longer matches the journal's latest is dropped.
    irr::u32 generation = 0;
    irr::u32 sequence = 0;
};
