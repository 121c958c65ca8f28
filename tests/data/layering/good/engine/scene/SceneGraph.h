/*
 * A scene header that includes the core, the downward direction.
 */
#pragma once
#include "core/Kernel.h"
class SceneGraph {};
