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

struct CVector;

// Draws text in the scene at position, on the plane of the camera's right
// and up axes (each doubled) as the render device reports them, offset by
// its forward axis; a glyph is its texture cell's pixel size times scale.
// "^" and the character after it set the colour of the following glyphs:
// digits 0-7 black, blue, green, cyan, red, magenta, yellow, white, below
// "0" as 0, above "7" as 7; a "^" at the end is ignored. The colour starts
// white. Flag bit 0 centres the text (colour codes not counted) on the
// position; flag bit 1 draws it within device state set B 0. A line feed
// returns to the start and moves down by the cell height of "A" times
// scale. The cell's top (v0) is on the far side of the up axis. Answers the
// triangles drawn, 4 a glyph.
int DrawString3D(const CVector& position, const CStr& text, int flags, float scale);
