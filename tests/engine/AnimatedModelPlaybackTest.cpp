// Playback of instances: sequences, the clock through key frames and
// follow-ups, poses and blends.
#include "AnimatedModel.h"
#include "AnimatedModelInstance.h"

#include <gtest/gtest.h>

namespace {

}  // namespace
