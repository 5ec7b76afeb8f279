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
    bool alreadyLoaded = true;
};
