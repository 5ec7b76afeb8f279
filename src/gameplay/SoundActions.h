#pragma once

// The actions that play sounds, dialogue and music.
void registerSoundActions();
