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
};
