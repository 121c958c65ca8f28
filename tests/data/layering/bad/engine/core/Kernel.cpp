// The core reaches up into the scene: the check must name this include.
#include "core/Kernel.h"
#include "scene/SceneGraph.h"
