#pragma once
// The console's draw host over the UI: the device and code page of a
// UiHost, fonts and text measuring of the UI server (g_GfxServer), and
// screen text drawn as immediate strings in screen pixels, unconverted.
// The application hands one to ConsoleImp::SetDrawHost; the UiHost must
// outlive it.
#include "console/ConsoleDrawHost.h"

class UiHost;

class UiConsoleDrawHost : public ConsoleDrawHost
{
public:
    explicit UiConsoleDrawHost(UiHost& host) : m_host(host) {}

    RenderDevice* GetRenderDevice() override;
    int GetCodePage() override;
    // GfxServer::SetFont with the face's own key made from style and code
    // page; nothing without a server.
    void SelectUIFont(const CStr& face, float height, int style, int codePage) override;
    // LayoutText in the current font; 0 and (0, 0) without a font.
    int LayoutText(const CStr& text, float& width, float& height) override;
    int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex) override;

private:
    UiHost& m_host;
};
