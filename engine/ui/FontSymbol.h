#pragma once
// FontSymbol: where one character's glyph lies in which texture page of its
// font and how far it moves the pen. Owned by its font.
#include "core/KernelAlloc.h"

struct FontSymbol
{
    KERNEL_ALLOCATED

    char m_char = 0;  // the code-page byte
    float m_abcA = 0.0f;  // space before the glyph, may be negative
    float m_abcB = 0.0f;  // the glyph's own width
    float m_abcC = 0.0f;  // space after the glyph
    int m_page = -1;      // index into the font's textures
    float m_u0 = 0.0f, m_v0 = 0.0f;  // the cell's top-left corner, 0..1
    float m_u1 = 0.0f, m_v1 = 0.0f;  // its bottom-right corner
    float m_width = 0.0f;   // cell size in drawn pixels
    float m_height = 0.0f;
    float m_advance = 0.0f;  // A + B + C, once the metrics are computed
};
