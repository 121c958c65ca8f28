#pragma once
// Cutting UI text into lines that fit, and reading its markup.
//
// Mode 1 wraps per character; any other non-zero mode per word. Measuring
// is in the UI server's current font.
#include "core/stringqel.h"
#include "ui/TextLine.h"

#include "core/KernelAlloc.h"

#include <cstdint>
#include <vector>

struct WndDrawContext;

typedef std::vector<TextLine, KernelAllocator<TextLine>> TextLineList;

// Whether the run of "#" that ends just before position p has an odd
// length; false for an empty text or p outside 1 .. length - 1.
bool IsMarkupEscaped(const CStr& text, int p);

// The token that starts at p and its length (-1: to the end of the text).
// Per character: an escaped byte 1, "#" with a byte after it 2, a whole
// colour code 9, "|" 0, anything else 1. Per word: a word up to the next
// " " or unescaped "|", or a single " ".
CStr NextTextToken(const CStr& text, int p, int mode, int* length);

// The last colour code of text, 0 when it has none.
uint32_t GetLastColourCode(const CStr& text);

// Appends to lines the lines of text drawn from (x, y) inside the
// context's screen client rectangle; alignment as TextLine's. Answers 1.
int WrapText(TextLineList& lines, const float position[2], const CStr& text, const WndDrawContext& ctx, int mode,
             int alignment);

// The size text takes when drawn wrapped at width with that mode: the
// tightest width that wraps the same way, and the sum of the line heights.
// Mode 0 measures one line. Answers 1.
int MeasureTextBlock(const CStr& text, float size[2], float width, int mode);
