#pragma once
// The tab control's copy of the schema's tab metrics, handed to the tab-pane
// drawing. Only the height shapes the pane; the rest lay out the buttons.

struct TabStyle
{
    float minWidth = 10.0f;     // narrowest tab button, units
    float maxWidth = 50.0f;     // widest tab button, units
    float height = 30.0f;       // height of the tab strip, units
    float spacing = 5.0f;       // gap between buttons, units
    float glyphHeight = 15.0f;  // height of a button's glyph, units
    int mode = 0;               // the tab control's layout mode
    int alignment = 0;          // the tab control's button alignment

    // Caption tabs (mode 0) sized to their text within [minWidth, maxWidth].
    static TabStyle Captions(float minWidth, float maxWidth, float height, float spacing, int alignment,
                             float glyphHeight)
    {
        TabStyle s;
        s.minWidth = minWidth;
        s.maxWidth = maxWidth;
        s.height = height;
        s.spacing = spacing;
        s.alignment = alignment;
        s.glyphHeight = glyphHeight;
        s.mode = 0;
        return s;
    }
    // Textured tabs (mode 1) of one width, without glyph size.
    static TabStyle Textured(float width, float height, float spacing, int alignment)
    {
        TabStyle s = Captions(width, width, height, spacing, alignment, 0.0f);
        s.mode = 1;
        return s;
    }
};
