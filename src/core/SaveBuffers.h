#pragma once

// The save system's two big buffers, allocated once on first use (zero-filled) and freed with
// the Settings, whose lifetime spans every save and checkpoint of a run.

constexpr unsigned int kCheckpointBufferSize = 26214400;
constexpr unsigned int kSaveBufferSize = 2097152;

unsigned char* allocateCheckpointBuffer();
unsigned char* allocateSaveBuffer();
// Frees both; the next allocation makes them anew.
void freeSaveBuffers();
