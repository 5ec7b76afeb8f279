#pragma once

// The scene framework's one logging call. It writes to standard error until the game's
// log route is wired in here; every message of this folder goes through it.
void sceneLog(const char* text);
void sceneLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
