#pragma once
// The graphics benchmark: measures the render device and writes the figures
// to the log (level 18, source "engine\benchmark").
//
// Eight fill-rate tests draw a full-screen quad under different texture,
// depth-test and blending settings (megabytes per second); four
// transform-and-lighting tests draw a lit helix-shaped mesh from vertex and
// index buffers of different kinds (millions of triangles per second). Every
// measurement draws whole frames of 20 draws, each frame with a 2 ms sleep,
// until at least 2000 ms of the timer have passed, and its figure comes from
// the time that actually passed. A run blocks the caller for at least 24
// seconds of the timer.
//
// The device's state is saved on entry and given back on exit by its own
// save and restore operations; the view and projection matrices, texture
// stages, blending, depth test and lighting stay as the last test set them.
// A scene open on entry is ended and begun again at the end. A buffer the
// device cannot create or lock is never written: the tests that need it log
// their label with the figure 0.000 without measuring. Nothing else is
// reported. Main thread only; no state is kept between runs.

#include <cstdint>

class RenderDevice;
class Timer;

// Fixed figures of the mesh tests.
const int kBenchmarkMeshVertices = 7206;    // 1201 rows of 6
const int kBenchmarkStripIndices = 13201;   // one strip through all rows
const int kBenchmarkMeshTriangles = 13199;  // the strip as a list
const int kBenchmarkMeshIndices = 3 * kBenchmarkMeshTriangles;

// The mesh's vertex, device vertex format 7 (32 bytes).
struct BenchmarkMeshVertex
{
    float x, y, z;
    float nx, ny, nz;  // unit, away from the helix's axis
    float u, v;
};
static_assert(sizeof(BenchmarkMeshVertex) == 32, "format 7 is 32 bytes");

// The helix: row t of 6 vertices climbs along x while turning round the
// x axis (radius 0.05). out holds kBenchmarkMeshVertices.
void BuildBenchmarkVertices(BenchmarkMeshVertex* out);
// The strip zig-zagging between neighbouring rows; out holds
// kBenchmarkStripIndices.
void BuildBenchmarkStrip(uint16_t* out);
// The strip as a list of count - 2 triangles, every odd one with its first
// two corners swapped so all keep the strip's winding; out holds
// 3 * (count - 2) indices.
void StripToTriangleList(const uint16_t* strip, int count, uint16_t* out);

// Runs the whole benchmark on the device, timed by the timer (the kernel's
// in the program). Returns when all twelve measurements are done.
void RunBenchmark(RenderDevice& device, Timer& timer);
