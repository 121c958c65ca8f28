#include "scene/SceneGraph.h"

#include <core/Kernel.h>
#include <vector>
