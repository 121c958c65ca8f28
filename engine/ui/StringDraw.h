#pragma once
// Immediate string drawing: plain screen text with a black drop shadow,
// glyph by glyph through the render device's dynamic buffer of format 4.
// The markup of the UI text is not read: "#", "@", "$", "&" and "|" are
// glyphs. Fonts and the last text texture are the UI server's.
#include "core/stringqel.h"

#include <cstdint>

// Draws text at (x, y), screen pixels; flag bit 0 centres it there. A font
// index other than -1 is validated and made current first (and fails the
// call when it cannot be). A line feed returns to the start x and moves
// down by the cell height of "A". Answers the triangles drawn, 4 a glyph.
int DrawString(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex);
