#pragma once

namespace irr::scene { class ISceneNode; }

// The scene framework's one logging call: the game's log route when it is set (SceneServices),
// standard error otherwise; every message of this folder goes through it.
void sceneLog(const char* text);
// The same line naming the object it concerns.
void sceneLogWithObject(const char* text, irr::scene::ISceneNode* object);
void sceneLogFormat(const char* format, ...) __attribute__((format(printf, 1, 2)));
