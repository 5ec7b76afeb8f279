/*
 * Defines the one flag that EditorGeometryHidden saves, clears and restores.
 */
#include "core/EditorGeometry.h"

bool editorGeometryVisible = false;
