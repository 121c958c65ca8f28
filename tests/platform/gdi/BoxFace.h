#pragma once
// A face provider of fixed metrics for tests: ascender 9 and descender 3 at
// every size; each byte's glyph has advance, left bearing and ink width
// from a small rule (below), and its ink is a solid box of full coverage
// from the ascender line down to the baseline. Glyphs that depend on
// nothing but these numbers keep their places whatever FreeType does.
#include "gdi/FaceProvider.h"

namespace boxface {

// For a code point c: ink width 1 + c % 5, left bearing c % 3 - 1 (so -1, 0
// or 1), advance left + width + 1 + c % 2. The space (32) has no ink and
// advances 4.
struct Metrics
{
    int advance, left, width;
    bool ink;
};
Metrics Of(char32_t c);
const int kAscender = 9;
const int kDescender = 3;

class Provider : public GdiFaceProvider
{
public:
    GdiFace* OpenFace(const char* faceName, int emPixels, int weight, bool italic) override;
    // Settings the faces opened later take: one code point whose ink is
    // 600 pixels wide, and the ascender.
    char32_t hugeChar = 0;
    int ascender = kAscender;
    int opened = 0;
    int lastEm = 0;
    int lastWeight = 0;
    bool lastItalic = false;
};

// Installs a provider for the scope of a test.
class Installed
{
public:
    Installed() { GdiSetFaceProvider(&provider); }
    ~Installed() { GdiSetFaceProvider(nullptr); }
    Provider provider;
};

}  // namespace boxface
