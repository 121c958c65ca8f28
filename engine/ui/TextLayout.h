#pragma once
// Measuring UI text with its inline markup.
//
// Texts are code-page bytes; a byte below 32 is a control character. The
// markup: "#" makes the next byte a glyph whatever it is, "@" and the 8
// bytes after it are a colour code, "$" and "&" take no room, and "|" is
// the line-break marker, counted as a glyph only after an "&".
//
// A font index of -1 is the UI server's current font (g_GfxServer).
// Sizes are virtual units: the font's pixels divided by its pixel ratio.
#include "core/stringqel.h"

class Font;

// The glyphs of text, its size in out size[2] (untouched without a font).
// With clip (left, top, width, height, relative to the text's origin):
// leftIndex is the last glyph that ends left of the clip, leftChars every
// such glyph's character in order; rightIndex the first glyph that starts
// right of it, stopChar its character, and the walk stops there. Both out
// strings are emptied first.
int LayoutText(const CStr& text, float size[2], int fontIndex = -1, const float* clip = nullptr,
               int* leftIndex = nullptr, int* rightIndex = nullptr, CStr* leftChars = nullptr,
               CStr* stopChar = nullptr);

// LayoutText in the font given; 0 without one.
int LayoutTextInFont(const Font* font, const CStr& text, float size[2], const float* clip = nullptr,
                     int* leftIndex = nullptr, int* rightIndex = nullptr, CStr* leftChars = nullptr,
                     CStr* stopChar = nullptr);
