/*
 * Hands out two buffers that stay owned here: later calls return the same pointer with its
 * contents untouched, null means calloc failed, and freeSaveBuffers() leaves pointers handed out
 * earlier dangling.
 */
#include "core/SaveBuffers.h"

#include <cstdlib>

namespace {

unsigned char* checkpointBuffer = nullptr;
unsigned char* saveBuffer = nullptr;

} // namespace

unsigned char* allocateCheckpointBuffer()
{
    if (!checkpointBuffer)
        checkpointBuffer = static_cast<unsigned char*>(std::calloc(kCheckpointBufferSize, 1));
    return checkpointBuffer;
}

unsigned char* allocateSaveBuffer()
{
    if (!saveBuffer)
        saveBuffer = static_cast<unsigned char*>(std::calloc(kSaveBufferSize, 1));
    return saveBuffer;
}

void freeSaveBuffers()
{
    std::free(checkpointBuffer);
    checkpointBuffer = nullptr;
    std::free(saveBuffer);
    saveBuffer = nullptr;
}
