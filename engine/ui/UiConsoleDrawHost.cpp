/*
 * Passes the console's drawing requests on to the UiHost, the UI server and the immediate string
 * drawing, keeping no state beyond the host reference.
 */
#include "ui/UiConsoleDrawHost.h"

#include "ui/GfxServer.h"
#include "ui/StringDraw.h"
#include "ui/TextLayout.h"
#include "ui/UiHost.h"

RenderDevice* UiConsoleDrawHost::GetRenderDevice() { return m_host.GetRenderDevice(); }

int UiConsoleDrawHost::GetCodePage() { return m_host.GetCodePage(); }

void UiConsoleDrawHost::SelectUIFont(const CStr& face, float height, int style, int codePage)
{
    if (g_GfxServer)
        g_GfxServer->SetFont(face, height, 0, unsigned(style), unsigned(codePage));
}

int UiConsoleDrawHost::LayoutText(const CStr& text, float& width, float& height)
{
    float size[2] = {0.0f, 0.0f};
    // The global function, which the member of the same name hides. It leaves size untouched
    // without a font, hence the zeros set above.
    const int glyphs = ::LayoutText(text, size, -1);
    width = size[0];
    height = size[1];
    return glyphs;
}

int UiConsoleDrawHost::DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex)
{
    return DrawString(x, y, colour, text, flags, fontIndex);
}
