#pragma once
// The scene's class records ("SgNode", "Landscape"): the game's start-up
// registers them once; records already registered are left as they are.
void RegisterSceneClasses();
