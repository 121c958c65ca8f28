// The UI server's text measuring and drawing, over the text layout.
#include "ui/GfxServer.h"
#include "ui/TextDraw.h"
#include "ui/TextLayout.h"
#include "ui/TextWrap.h"
#include "ui/WndRect.h"

// The font is selected first because the layout calls take none. The width counts only when
// wrapping; with wrap 0 the text is laid out without it.
void GfxServer::MeasureText(const CStr& text, int fontIndex, int wrap, float width, float& w, float& h)
{
    SelectFontIndex(fontIndex);
    float size[2] = {0.0f, 0.0f};
    if (wrap == 0)
        LayoutText(text, size);
    else
        MeasureTextBlock(text, size, width, wrap);
    w = size[0];
    h = size[1];
}

// The offset counts from the top left of the client rectangle on screen, and the answer is
// DrawTextBlock's.
int GfxServer::DrawText(const WndDrawContext& ctx, const float offset[2], const CStr& text, int fontIndex, int wrap,
                        int alignment)
{
    SelectFontIndex(fontIndex);
    const float position[2] = {ctx.screenClientRect.x + offset[0], ctx.screenClientRect.y + offset[1]};
    return DrawTextBlock(position, text, ctx, wrap, alignment);
}
