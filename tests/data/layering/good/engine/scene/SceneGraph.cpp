#include "scene/SceneGraph.h"
