#pragma once
// The debug drawing helpers that are not members of the application: an
// oriented box through the application's lines, a softened copy of a
// texture, and packed normals of a height grid. The members (Application.h)
// hold the immediate primitives, the quad batch and the text.
#include <cstdint>

class RenderDevice;
struct OrientedBox;

// The box's 12 edges, each local corner placed at position + M·corner (M
// the box's matrix, its rows times the corner), then a cross of half size
// 10 at the position. Nothing without an application.
void DrawOrientedBox(const OrientedBox& box, uint32_t colour);

// Renders a softened copy of source into target: n × n screen squares of
// the source spread over ±r (one slightly larger square when n ≤ 1), in
// render-state set 2. False, with the log line "TexSoften: cannot set rt to
// tex", when the device refuses target as render target; otherwise the
// device's answer to restoring the previous target.
bool TexSoften(RenderDevice& device, int target, int source, int n, float r, uint32_t colour);

// Per row, the first width - 2 samples h become PackNormalToColor of the
// normalised (dx, dz, 1) with h as the fourth value, dx the step to the next
// sample and dz the step to the sample width places ahead. Rows advance by
// width - 1 samples in and width - 2 values out, so heights must hold at
// least (rows - 1) × (width - 1) + 2 × width - 2 samples (rows + 1 rows of
// width always do) and out (rows) × (width - 2) values.
void HeightsToNormals(const uint16_t* heights, uint32_t* out, int width, int rows);
