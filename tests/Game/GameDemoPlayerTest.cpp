// The demo level played whole (DemoRun.h): what this section of the level
// shows in the game's frame.
#include "DemoRun.h"

#include <gtest/gtest.h>
