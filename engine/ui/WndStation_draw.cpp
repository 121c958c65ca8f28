// The station's frame: updating and drawing the tree, the hover under the
// resting mouse, and the cursor.
#include "ui/WndStation.h"

#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/RenderDevice.h"
#include "ui/GfxServer.h"
#include "ui/UiHost.h"

#include <cmath>

namespace {

// Sets the state window drawing expects. It runs before each Draw and again before DrawOver,
// because the children drawn in between may have changed it.
void PrepareWindowDraw(RenderDevice* device)
{
    if (!device)
        return;
    device->SetDeviceModeI(0);
    device->SetSamplerState(0, 1, 4);
    device->SetSamplerState(0, 2, 4);
    device->SetDrawMode(1);
}

WndRect Moved(const WndRect& r, const WndPoint& origin)
{
    return WndRect(r.x + origin.x, r.y + origin.y, r.width, r.height);
}

}  // namespace

int WndStation::Render()
{
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    if (device)
    {
        device->SetDeviceStateC(0);
        device->SetDeviceStateE(0);
        device->SetDeviceStateA(0);
    }
    DrawWindowTree(this, m_org);

    // Done after the tree is drawn, since updates may have moved windows under a mouse that did
    // not move. The modal filter keeps the hover inside the top modal window.
    Wnd* hover = ModalFilter(HitTarget(m_mouse));
    if (hover)
        SetHover(hover);
    // The tooltip lasts only while its owner is the window under the mouse.
    if (m_tooltipOwner && m_tooltipOwner != hover)
        HideTooltip();

    QEL_ASSERT(m_curDefault);
    DrawCursor();

    if (device)
    {
        device->RestoreDeviceStateA();
        device->RestoreDeviceStateC();
        device->RestoreDeviceStateE();
    }
    return 1;
}

void WndStation::DrawCursor()
{
    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    bool windowed = m_host && m_host->IsWindowedCursor();
    // Kept to tell below whether the cursor changed in this frame.
    Cursor previous = m_currentCursor;
    if (m_hover && m_hover->IsCursorVisible())
    {
        if (!m_hover->GetCursor(m_currentCursor) && m_curDefault)
            m_currentCursor = *m_curDefault;
        if (!device)
            return;
        if (!windowed)
        {
            device->SetBlendMode(2, 0);
            device->SetSamplerState(0, 1, 4);
            device->SetSamplerState(0, 2, 4);
            device->SetSamplerState(1, 1, 0);
            device->SetSamplerState(1, 2, 0);
            device->SetTexture(0, m_currentCursor.m_texture, -1.0);
            float x = m_host->GetMouseX(), y = m_host->GetMouseY();
            // The host gives the mouse in device pixels, while DrawRect takes virtual units.
            device->ScreenToVirtual(&x, &y);
            // Places the hot spot on the mouse: at x 100 with a spot of 4 and a width of 32, the
            // image spans 96 to 128.
            float left = x - m_currentCursor.m_spotX, top = y - m_currentCursor.m_spotY;
            m_host->DrawRect(left, top, left + m_currentCursor.m_sizeX, top + m_currentCursor.m_sizeY, 0xFFFFFFFFu);
        }
        else
        {
            // An unchanged cursor is refreshed instead of being set again with its texture and hot
            // spot.
            if (m_currentCursor == previous)
                device->RefreshHardwareCursor();
            else
                device->SetHardwareCursor(m_currentCursor.m_texture,
                                          static_cast<int>(std::lround(m_currentCursor.m_spotX)),
                                          static_cast<int>(std::lround(m_currentCursor.m_spotY)), 0);
            device->ShowHardwareCursor(true);
        }
    }
    else if (windowed && device)
        device->ShowHardwareCursor(false);
}

// Updates a window, draws it, then its children, then its overlay. Windows that are not drawn are
// still updated and their children visited.
int WndStation::DrawWindowTree(Wnd* window, const WndRect& clip)
{
    Timer* timer = g_Kernel->GetTimer();
    WndRef self(window);
    window->Update(timer->GetRealTime(), timer->m_realFrameDelta);
    if (!self.Get())
        return 1;  // its update destroyed it

    RenderDevice* device = m_host ? m_host->GetRenderDevice() : nullptr;
    WndRect own = window->GetRect();
    bool drawable = !own.IsNull() && !(window->GetStyle() & WS_NOT_DRAWN) && window->IsVisible();
    WndRect childClip = clip;
    WndDrawContext ctx;
    if (drawable)
    {
        WndPoint origin = window->LocalToScreen(WndPoint());
        ctx.window = window;
        ctx.screenRect = WndRect(origin.x, origin.y, own.width, own.height);
        // Example: a window at x 900, 200 wide, under a clip from 0 to 1024 keeps x 900 with width
        // 124.
        ctx.clipRect = ctx.screenRect.Intersect(clip);
        ctx.screenClientRect = Moved(window->GetClientRect(), origin);
        ctx.clientClipRect = ctx.screenClientRect.Intersect(clip);
        // Children are cut to what is left of this window, so clips shrink with depth. A window
        // that is not drawable, like the station, passes its parent's clip on unchanged.
        childClip = ctx.clipRect;
        if (!ctx.clipRect.IsNull())
        {
            PrepareWindowDraw(device);
            window->Draw(ctx);
            if (g_GfxServer)
                g_GfxServer->OnDrawWindow(window);
        }
    }

    // Handlers may unlink or destroy children while the tree is drawn.
    Vector<WndRef> children;
    if (self.Get())
        for (Object* c = window->GetFirstChild(); c; c = c->GetNextSibling())
            if (c->IsKindOf(Wnd::GetStaticClass()))
                children.push_back(WndRef(static_cast<Wnd*>(c)));
    // Goes from the last child to the first, so the first in the list is drawn last and ends up on
    // top.
    for (size_t i = children.size(); i-- > 0;)
    {
        Wnd* child = children[i].Get();
        // Skips a child that was destroyed or moved to another parent while its siblings were
        // drawn.
        if (child && self.Get() && child->GetParent() == window)
            DrawWindowTree(child, childClip);
    }

    // Drawing the children may have destroyed this window, so the reference is tested before the
    // overlay.
    if (drawable && self.Get() && !ctx.clipRect.IsNull())
    {
        PrepareWindowDraw(device);
        window->DrawOver(ctx);
    }
    return 1;
}
