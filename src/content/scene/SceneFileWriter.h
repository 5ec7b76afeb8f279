#pragma once

#include <string>

namespace irr::scene {
class ISceneManager;
class ISceneNode;
class ISceneUserDataSerializer;
} // namespace irr::scene

// Writes a scene (the node's attributes, then every non-debug descendant with its
// attributes, materials, animators and user data) as the engine's XML scene format, in the
// game's own attribute kinds, as UTF-16LE with a byte-order mark. Returns the file's bytes.
std::string writeXmlScene(irr::scene::ISceneManager* smgr, irr::scene::ISceneNode* node,
                          irr::scene::ISceneUserDataSerializer* serializer);
