#pragma once

#include <string>
#include <string_view>

namespace irr::io {
class IFileSystem;
}

// The engine's own readers of source meshes (".x", ".obj", ".dae", ".b3d") trust their input:
// a cut-off XML comment, an index past the vertices or a chunk longer than its file sends them
// past their buffers. What can be checked cheaply is checked here, before a source mesh is
// handed to them: the size, and per format the header and structure (XML well-formedness, the
// ".x" header, braces and token stream, ".obj" text, line lengths and index ranges, the ".b3d"
// chunk tree and triangle indices). Other extensions pass unchecked.

// False, with one log line naming the file and what is wrong, when the bytes must not reach the
// engine's loader of the name's extension.
bool checkSourceMeshBytes(std::string_view bytes, const std::string& name);

// Reads the file through the engine's file system (it may lie in an archive) and checks it as
// above; false, with one line, when it cannot be read either.
bool checkSourceMesh(irr::io::IFileSystem* files, const std::string& path);
