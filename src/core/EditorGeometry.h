#pragma once

// The editor-geometry switch: the debug meshes of triggers, the arrows of markers and the guide
// lines of cameras are built and shown only while it is on. Off at start and never saved; a
// developer flips it from the developer overlay. A camera that draws its view offscreen turns
// it off for that pass, so that the picture it makes shows none of it.
extern bool editorGeometryVisible;

// Turns the switch off for the lifetime of the object and puts the old value back.
class EditorGeometryHidden
{
public:
    EditorGeometryHidden() : m_saved(editorGeometryVisible) { editorGeometryVisible = false; }
    ~EditorGeometryHidden() { editorGeometryVisible = m_saved; }
    EditorGeometryHidden(const EditorGeometryHidden&) = delete;
    EditorGeometryHidden& operator=(const EditorGeometryHidden&) = delete;

private:
    bool m_saved;
};
