#pragma once
// TextLine: one line of UI text ready for DrawTextLine, as WrapText and
// DrawTextBlock make them.
#include "core/stringqel.h"

#include <cstdint>

struct TextLine
{
    // The colour at the line's start, ARGB as it stands (no palette).
    uint32_t m_colour = 0;
    // The line's text with its markup.
    CStr m_text;
    // Virtual x: the centre (alignment 0), the left edge (1 and 3) or the
    // right edge (2).
    float m_x = 0.0f;
    // Virtual y of the line's top.
    float m_y = 0.0f;
    // 0 centred, 1 left, 2 right, 3 justified.
    int m_align = 1;
    // Draw with the UI server's forced font when ui_forceHieroglyphicFont
    // is on.
    bool m_forceFont = false;
};
