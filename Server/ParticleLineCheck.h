#pragma once
// The particles' line of sight: a glow effect hides while anything but the
// object that carries it stands between it and the camera. The particle run
// time keeps the interval and the last answer; the game server answers the
// question itself over one shared ray.
#include "core/CVector.h"

// With true, makes the shared ray when it is not there yet; with false,
// destroys it. The server makes it with its managers and destroys it at
// its shut-down, before the kernel closes the physics library.
void SetCollisionRayEnabled(bool enabled);
bool IsCollisionRayEnabled();

// Whether the segment from first to second hits anything but the game
// object that owns the effect's scene node (sourceNode, an SgNode; null
// ignores nothing). Without the shared ray nothing is blocked.
bool ParticleLineCheck(void* sourceNode, const CVector& first, const CVector& second);
