#include "core/Value.h"
