#pragma once
// Drawing UI text: one line, aligned and clipped, as glyph quads queued in
// the host's QuadBatch (format 4), and a whole block, one line or wrapped.
//
// Fonts, the last text texture and the device are the UI server's
// (g_GfxServer) and its host's. Positions are virtual units; quads are
// screen pixels snapped to whole pixels plus 0.5.
#include "core/stringqel.h"
#include "ui/TextLine.h"

struct WndDrawContext;

// 1 when drawn; 0 without font, device or batch, or when the line lies
// wholly outside the context's client clip rectangle. Glyphs of one page
// share one texture bind and are drawn when the page changes or the
// caller flushes the batch.
int DrawTextLine(const TextLine& line, const WndDrawContext& ctx);

// Between the text render states and one batch: wrap mode 0 draws text as
// one white line, 1 wraps per character, others per word. Answers 1.
int DrawTextBlock(const float position[2], const CStr& text, const WndDrawContext& ctx, int wrap, int alignment);

// The text render states, set and restored only when the UI server has a
// current font.
void BeginTextRender();
void EndTextRender();
