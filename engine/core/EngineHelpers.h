#pragma once
// Small engine helpers: a random fraction and the processor clock rate.

#include <cstdint>

// One of 0.000, 0.001, ..., 0.999 from the engine's random generator.
float RandomFraction();

// Cycles per second of the processor, measured against the performance
// counter over the given milliseconds with the process raised to the
// real-time class, the thread to time-critical and the process held on the
// first processor (all restored afterwards). 0 when the processor has no
// time-stamp counter or the system no performance counter.
uint64_t MeasureCpuClock(unsigned milliseconds);
