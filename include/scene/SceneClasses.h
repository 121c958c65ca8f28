#pragma once
// The scene's class records ("SgNode", the terrain's class when one is set
// (SceneTerrain.h), the node kinds): the game's start-up registers them
// once; records already registered are left as they are.
void RegisterSceneClasses();
