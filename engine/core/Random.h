#pragma once
// The engine's random generator, in place of the C library's rand/srand:
// 15-bit results (0..32767), seed 1, x = x * 214013 + 2531011, result
// (x >> 16) & 0x7FFF. One sequence for the whole process, so a scenario that
// seeds it replays the same numbers.

const int ENGINE_RAND_MAX = 32767;

int EngineRand();
void EngineSrand(unsigned seed);
