#pragma once
// The text tests: a UI server whose fonts are all "Pinned", a font of
// fixed metrics loaded from tests/data/ui/fonts/fonts_text.xml.
//
// Pinned is 15 pixels high at 20 virtual units (ratio 0.75) on pages of
// 256 x 256. Its glyphs' cells are 6 x 12 pixels with advance 6 (8 units
// wide, 16 high), except: " " 3 x 12, advance 3 (4 units); "A" 6 x 15 (20
// units high); "W" 30 x 12, advance 30 (40 units); "g" A 1.5, B 3, C 1.5;
// "d" on page 1. Only a-z (no "w"), A, F, W, 0, " " and # @ | & $ have
// symbols. Symbol k of the file lies at column k % 8, row k / 8 of 32-pixel
// cells: a b c e are 0-3, "@" 24, " " 30, "A" 31, "W" 32, "g" 33, "d" 34.
#include "UiTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace uitest {

// The texture coordinates of the fixture's symbol k of cell w x h pixels.
struct Cell
{
    float u0, v0, u1, v1;
};
Cell CellOf(int k, float w = 6.0f, float h = 12.0f);

class TextTest : public ServerTest
{
protected:
    TextTest();
    ~TextTest() override;

    // The glyph quads of every format-4 unlock since the logs were cleared,
    // four vertices each in the order top-left, top-right, bottom-right,
    // bottom-left, with depth 0 and 0.5 as their fourth value.
    std::vector<Quad> TextQuads() const;
    // How often stage 0 was given a texture since the logs were cleared.
    int TextureBinds() const;

    QuadBatch m_batch{&m_host.render};
    TextureNames m_pageNames;
    GfxServer* m_savedServer;
    std::string m_savedFonts;
};

}  // namespace uitest
