#pragma once
// A shared value header that pulls in the scene: whoever includes it below
// the scene reaches up through it.
#include "scene/SceneGraph.h"
