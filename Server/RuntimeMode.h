#pragma once
// The object container's runtime mode as the game logic's values read it:
// 1 while a saved game is written or read, 0 while level data is. The
// container binds its own answer with SetObjectsRuntimeModeSource; unbound
// (or bound to null) the mode is 0.

typedef int (*ObjectsRuntimeModeSource)();

int GetObjectsRuntimeMode();
// Answers the previous source.
ObjectsRuntimeModeSource SetObjectsRuntimeModeSource(ObjectsRuntimeModeSource source);
