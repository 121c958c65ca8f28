// Platform code may use the shared value headers, never the engine.
#include "core/Kernel.h"
