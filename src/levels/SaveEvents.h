#pragma once

#include "core/Event.h"

// A save that was meant to be written was not (a read-only folder, a full disk, a save too
// large): fired on the main thread once the write has failed, whether it was written at once or
// by a job. The live progress stays as it was; the next save tries again.
Event<>& saveFailedEvent();
