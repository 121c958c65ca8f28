#include "core/Kernel.h"
