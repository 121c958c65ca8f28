#pragma once
// The particle generator: one 32-bit state shared by every particle,
// emitter and attractor draw, apart from the engine's EngineRand. It starts
// at 0 and is never seeded by the program; each step is
// state = state * 214013 + 2531011 (modulo 2^32) and gives the upper 16 bits
// of the new state. The sequence of an effect depends only on the order of
// draws, so code that draws keeps the order its callers document. Main
// thread only; nothing is locked.

#include <cstdint>

// 0..65535.
int NextRandom();
// a + (b - a) * NextRandom() * 0.000015259022 (the float nearest 1/65535):
// both bounds can come out.
float RandomRange(float a, float b);

// For tests and replays: the state before the next draw.
uint32_t GetParticleRandomState();
void SetParticleRandomState(uint32_t state);
