// The console's drawing: the band with its output lines, the input line
// and the build identification when shown, the newest lines alone when
// hidden with debug on.
#include "console/ConsoleImp.h"

#include "console/ConsoleDrawHost.h"
#include "core/BuildText.h"
#include "core/Client.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "core/ScreenQuads.h"

#include <cstring>

namespace {

// Paints the console through m_drawHost and the render device it supplies. Draw chooses by
// m_state: nothing at 0, DrawHidden at 3 if m_debug is set, and DrawShown otherwise, while
// RenderAlone wraps Draw in a scene of its own. Both views start at m_viewLine and go up through
// older lines until the room or the ring ends. Each sets device states A and B and restores them
// in reverse order, so an early return has to come before the first of these calls.
const uint32_t kBackdropColour = 0xA0000000u;
const uint32_t kEdgeColour = 0x70FFFFFFu;
const uint32_t kBuildColour = 0xFFA8D6FDu;
const uint32_t kOutputColour = 0xFFA0A0A0u;
const uint32_t kInputColour = 0xFFE0E0E0u;
const uint32_t kMarkColour = 0xFFFFFFFFu;

}  // namespace

void ConsoleDrawHost::DrawScreenRectUV(float x0, float y0, float u0, float v0, float x1, float y1, float u1, float v1,
                                       uint32_t colour)
{
    // The leading :: picks the free function; without it the name would mean this method. With no
    // device nothing is drawn.
    if (RenderDevice* device = GetRenderDevice())
        ::DrawScreenRectUV(*device, x0, y0, u0, v0, x1, y1, u1, v1, colour);
}

void ConsoleImp::DrawCellChar(int cellWidth, char c, float x, float y, uint32_t colour)
{
    char text[2] = {c, 0};
    CStr glyph(text);
    float width = 0.0f, height = 0.0f;
    m_drawHost->LayoutText(glyph, width, height);
    // cellWidth / 2 is a whole-number division: a glyph 5 wide in a cell of 9 starts at x + 4 -
    // 2.5.
    m_drawHost->DrawDebugText(x + cellWidth / 2 - width / 2, y, colour, glyph, 0, -1);
}

void ConsoleImp::DrawCellText(int cellWidth, const char* text, float x, float y, uint32_t colour, int maxLength)
{
    int count = static_cast<int>(strlen(text));
    // A maxLength of 0 or less means no limit.
    if (maxLength > 0 && maxLength <= count)
        count = maxLength;
    // Fixed cells in a proportional font: each visible character is
    // centred in its own cell.
    for (int i = 0; i < count; ++i)
    {
        unsigned char c = static_cast<unsigned char>(text[i]);
        // Spaces and characters outside this range draw nothing but still use up their cell, so
        // the columns stay aligned.
        if (c >= 33 && c <= 127)
            DrawCellChar(cellWidth, static_cast<char>(c), x + i * cellWidth, y, colour);
    }
}

bool ConsoleImp::RenderAlone()
{
    RenderDevice* device = m_drawHost ? m_drawHost->GetRenderDevice() : nullptr;
    // EndScene has to follow only a BeginScene that succeeded. The result is that of Present and
    // does not tell whether Draw painted anything.
    if (!device || !device->CanDraw() || !device->BeginScene())
        return false;
    Draw();
    device->EndScene();
    return device->Present();
}

void ConsoleImp::Draw()
{
    // DrawShown and DrawHidden use the host and its device unchecked and rely on this test.
    if (m_state == 0 || !m_drawHost || !m_drawHost->GetRenderDevice())
        return;
    if (m_state == 3)
    {
        if (m_debug)
            DrawHidden();
        return;
    }
    DrawShown();
}

void ConsoleImp::DrawShown()
{
    RenderDevice* device = m_drawHost->GetRenderDevice();
    // The band follows the console variable at once.
    if (Client* client = g_Kernel->GetClient())
    {
        // This comes before the height is worked out, as that depends on m_screenShare.
        float share = client->consoleScreenSize.GetFloat();
        if (share != m_screenShare)
            SetScreenSize(share);
    }
    int h = static_cast<int>(m_screenHeight * m_screenShare);
    if (h <= 0)
        return;
    if (h > m_screenHeight)
        h = m_screenHeight;

    device->SetDeviceStateA(0);
    device->SetDeviceStateB(0);
    device->SetTextureStageOp(0, 1, 1);
    device->SetTextureStageOp(0, 2, 2);
    device->SetDeviceModeI(0);
    m_drawHost->SelectUIFont("Lucida Console", 9.0f, 1, m_drawHost->GetCodePage());
    device->SetBlendMode(2, 0);
    device->SetDepthTest(0, 0);

    float width = static_cast<float>(m_screenWidth);
    // The texture's lower part is shown: a share of 0.5 runs v from 0.5 to 1.
    m_drawHost->DrawScreenRectUV(0.0f, 0.0f, 0.0f, 1.0f - m_screenShare, width, float(h), 1.0f, 1.0f,
                                 kBackdropColour);
    m_drawHost->DrawScreenRectUV(0.0f, float(h - 2), 0.0f, 0.0f, width, float(h), 1.0f, 1.0f, kEdgeColour);
    device->ApplySamplerStates();

    float textWidth = 0.0f, textHeight = 0.0f;
    const char* buildText = GetBuildText();
    m_drawHost->LayoutText(buildText, textWidth, textHeight);
    int buildLength = static_cast<int>(strlen(buildText));
    // The text is right-aligned by cells, not by its measured width: 20 characters of 8 on a
    // screen of 800 start at 640.
    DrawCellText(m_charWidth, buildText, float(m_screenWidth - buildLength * m_charWidth), h - textHeight - 3,
                 kBuildColour, 0);

    // With h at 300 and characters 12 high there are 25 rows; the input line is at 276, the lowest
    // output line at 264, and 23 rows are allowed for output.
    int rows = h / m_charHeight;
    m_drawnHeight = h;
    int y = h - 3 * m_charHeight;
    int allowed = rows - 2;
    // When the view is scrolled back, a row of marks in every fourth cell takes the lowest output
    // row, so one line less fits.
    if (m_viewLine != m_lastLine)
    {
        for (int c = 0; c < m_columns; c += 4)
            DrawCellChar(m_charWidth, '^', float((c + 1) * m_charWidth), float(y + 4), kMarkColour);
        y -= m_charHeight;
        --allowed;
    }

    // A ring line has no terminator: it is drawn from a copy.
    char* line = static_cast<char*>(KAlloc(m_columns + 1));
    // k goes from the view line to older ones and stops before the first line the ring no longer
    // holds. If the copy could not be allocated, the output is left out and the input line is
    // still drawn.
    for (int k = m_viewLine; line && allowed > 0 && k >= 0 && m_lastLine - k < m_lines; --k, --allowed)
    {
        memcpy(line, LineAt(k), m_columns);
        line[m_columns] = 0;
        DrawCellText(m_charWidth, line, float(m_charWidth), float(y), kOutputColour, m_columns);
        y -= m_charHeight;
    }
    KFree(line);

    y = m_drawnHeight - 2 * m_charHeight;
    // A long input line is shown from a later start, so that the cursor's position is the last
    // visible one: with 80 columns and the cursor at 85, the text starts at 6.
    int start = m_cursor >= m_columns ? m_cursor - m_columns + 1 : 0;
    DrawCellText(m_charWidth, m_history[m_editSlot] + start, float(m_charWidth), float(y), kInputColour, m_columns);
    Timer* timer = g_Kernel->GetTimer();
    // One bit of the running time makes the cursor blink, on for 256 units and off for 256.
    if (timer && (timer->GetRealTime() & 256))
        DrawCellChar(m_charWidth, '_', float((m_cursor + 1) * m_charWidth), float(y), kInputColour);

    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
}

void ConsoleImp::DrawHidden()
{
    RenderDevice* device = m_drawHost->GetRenderDevice();
    int h = static_cast<int>(m_screenHeight * m_screenShare);
    // The height is the smaller of the band and m_debugLines rows: 5 rows of 12 give 60 under a
    // band of 300.
    if (m_debugLines * m_charHeight < h)
        h = m_debugLines * m_charHeight;
    if (h <= 0)
        return;
    if (h > m_screenHeight)
        h = m_screenHeight;
    device->SetDeviceStateA(0);
    device->SetDeviceStateB(0);
    m_drawHost->SelectUIFont("Impact", 9.0f, 0, m_drawHost->GetCodePage());
    m_drawnHeight = h;
    int allowed = h / m_charHeight;
    int y = h;
    for (int k = m_viewLine; allowed > 0 && k >= 0 && m_lastLine - k < m_lines; --k, --allowed)
    {
        // Here a line is drawn as one text in the font's own spacing, not cell by cell as in the
        // band.
        m_drawHost->DrawDebugText(3.0f, float(y), kOutputColour, GetLineText(k), 0, -1);
        y -= m_charHeight;
    }
    device->RestoreDeviceStateB();
    device->RestoreDeviceStateA();
}
