#pragma once

// The content pipeline's side of the WorkerPool's scene preloads: the job that parses a scene
// file again in the background, and the look-ups through which scene objects find the records
// of the file that their sub-level was loaded from.

#include <irrTypes.h>

namespace irr::io {
class IAttributes;
}
class SceneObject;
class WorkerJob;
class WorkerPool;

// The work of a ScenePreloadJob, on queue 0: parses the XML form of the job's file (every
// ".irrblvl" in its name read as ".irr") into the job's result with a parse-only loader of its
// own, then marks the result done, also when the file could not be read (its records then stay
// empty or partial, and look-ups answer null for what is missing).
void loadSceneJob(WorkerJob* job);

// Main thread. The node attribute set of the root's record index, or the attribute set of
// that record's animator: null for a root that is not a sub-level, a file without a finished
// preload, or an index out of range. A root is bound to its file's result on the first
// look-up that finds it finished; a look-up before that binds nothing.
irr::io::IAttributes* getPreloadedSceneItem(SceneObject* root, irr::s32 index);
irr::io::IAttributes* getPreloadedSceneEntry(SceneObject* root, irr::s32 index, irr::s32 animatorIndex);

// Fills the pool's preload job and the scene services' look-ups; disconnecting empties them
// and forgets every binding.
void connectScenePreloads(WorkerPool& pool);
void disconnectScenePreloads(WorkerPool* pool);
