/*
 * Implements a push button and, on top of it, a check box. Mouse, key and focus events only change
 * the pressed bits and the mouse-over flag; drawing then turns these and the disabled style into
 * one of four looks, taken from images or from the pane's states. The check box reuses all of this
 * by swapping the pane name when its state changes, and by narrowing the rectangle the base class
 * draws into. Image ids are counted references, so they go through the add and release helpers.
 */
#include "ui/ButtonWnd.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "plugins/RenderDevice.h"
#include "ui/GfxServer.h"
#include "ui/Pane.h"
#include "ui/WndTextureRef.h"

IMPLEMENT_RTCLASS(ButtonWnd, Wnd, nullptr)
IMPLEMENT_RTCLASS(CheckWnd, ButtonWnd, nullptr)

namespace {

const uint32_t kButtonStyle = 0x43E00;

}  // namespace

// ---- ButtonWnd

ButtonWnd::ButtonWnd()
{
    m_style = kButtonStyle;
    m_paneName = "defaultBtn";
    m_paneFlags = 7;
    m_wrap = 0;
    m_format = 0;
}

// Only the base part is copied. The image ids stay at -1, so the copy never gives back references
// it did not take.
ButtonWnd::ButtonWnd(const ButtonWnd& other) : Wnd(other) {}

ButtonWnd::~ButtonWnd()
{
    ReleaseImages();
}

Object* ButtonWnd::Clone()
{
    return new ButtonWnd(*this);
}

void ButtonWnd::ReleaseImages()
{
    ReleaseTextureRef(m_image);
    ReleaseTextureRef(m_imageIn);
    ReleaseTextureRef(m_imageDown);
    ReleaseTextureRef(m_imageDisabled);
}

void ButtonWnd::FillMissingImages()
{
    // One reference is added for each slot filled. With normal 5, down -1, in 7 and disabled -1,
    // the result is 5, 5, 7, 5 and image 5 gains two references.
    for (int* image : {&m_imageDown, &m_imageIn, &m_imageDisabled})
        if (*image < 0)
        {
            *image = m_image;
            AddTextureRef(m_image);
        }
}

int ButtonWnd::SetImages(int normal, int down, int in, int disabled)
{
    // References first: an id may be one already held.
    AddTextureRef(normal);
    AddTextureRef(in);
    AddTextureRef(down);
    AddTextureRef(disabled);
    ReleaseImages();
    m_image = normal;
    m_imageDown = down;
    m_imageIn = in;
    m_imageDisabled = disabled;
    m_isImaged = 1;
    FillMissingImages();
    return 1;
}

bool ButtonWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    bool ok = Wnd::ReadFromXmlNode(doc, node);
    // Cleared first, so a node without the attribute gives a button drawn with its pane.
    m_isImaged = 0;
    ReadIntAttribute(m_isImaged, node, "btnIsImaged");
    if (!m_isImaged)
        return ok;
    struct
    {
        const char* attribute;
        int* image;
    } images[] = {{"btnImage", &m_image},
                  {"btnImageDown", &m_imageDown},
                  {"btnImageIn", &m_imageIn},
                  {"btnImageDisabled", &m_imageDisabled}};
    for (auto& entry : images)
    {
        CStr file;
        // A missing or empty attribute keeps the image the slot already has.
        if (!XmlGetAttributeString(file, node, entry.attribute) || file.empty())
            continue;
        ReleaseTextureRef(*entry.image);
        *entry.image = LoadUiTexture(file);
    }
    // Only after all four are read, as the normal image is the source for the others.
    FillMissingImages();
    return ok;
}

bool ButtonWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!Wnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("btnIsImaged", CStr(m_isImaged).c_str());
    if (!m_isImaged)
        return true;
    RenderDevice* device = UiRenderDevice();
    const struct
    {
        const char* attribute;
        int image;
    } images[] = {{"btnImage", m_image},
                  {"btnImageDown", m_imageDown},
                  {"btnImageIn", m_imageIn},
                  {"btnImageDisabled", m_imageDisabled}};
    // A slot that was filled from the normal image is written too, under its own attribute with
    // the same texture name.
    for (const auto& entry : images)
        if (entry.image >= 0 && device)
            node->SetAttribute(entry.attribute, device->GetTextureName(entry.image));
    return true;
}

int ButtonWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    if (!Wnd::Create(text, style, rect, id))
        return 0;
    // Added whatever style the caller passed.
    m_style |= WS_NOTIFY_MOUSE;
    return 1;
}

bool ButtonWnd::HasDisabledLook() const
{
    if (m_isImaged)
        return m_imageDisabled >= 0 && m_imageDisabled != m_image;
    Pane* pane = g_GfxServer ? g_GfxServer->FindPane(m_paneName) : nullptr;
    // Index 3 is the disabled state that DrawPane asks for.
    return pane && (pane->m_frames[3] || pane->m_backgrounds[3]);
}

int ButtonWnd::Draw(const WndDrawContext& ctx)
{
    if (!(m_style & WS_NO_PANE))
    {
        uint32_t colour = m_wndColor;
        if (IsDrawnDisabled() && !HasDisabledLook())
            colour = 3;
        DrawPane(ctx, colour);
    }
    DrawCaption(ctx);
    return 1;
}

int ButtonWnd::DrawPane(const WndDrawContext& ctx, uint32_t colour)
{
    if (!g_GfxServer)
        return 0;
    WndRect rect(0, 0, m_org.width, m_org.height);
    bool disabled = (m_style & WS_DISABLED) != 0;
    bool pressed = (m_pressedButtons & 1) != 0;
    if (m_isImaged)
    {
        // Disabled wins over pressed, and pressed over mouse over: a disabled button with the
        // mouse on it shows the disabled image.
        int image = disabled ? m_imageDisabled : pressed ? m_imageDown : m_mouseOver ? m_imageIn : m_image;
        g_GfxServer->DrawTexture(ctx, rect, colour, image);
    }
    else
    {
        // The same precedence as for images, as a state index: 0 normal, 1 pressed, 2 mouse over,
        // 3 disabled.
        int state = disabled ? 3 : pressed ? 1 : m_mouseOver ? 2 : 0;
        g_GfxServer->DrawPane(ctx, rect, colour, m_paneFlags, m_paneName, state);
    }
    return 1;
}

int ButtonWnd::OnMouseEnter()
{
    m_mouseOver = 1;
    return Wnd::OnMouseEnter();
}

int ButtonWnd::OnMouseLeave()
{
    m_mouseOver = 0;
    return Wnd::OnMouseLeave();
}

int ButtonWnd::OnLButton(int down, const WndPoint& point)
{
    // Press only, so a click sounds once; the client's sound setting can silence it.
    if (down && m_clickSound && g_GfxServer && g_Kernel->GetClient()->snd_Enable.GetBool())
    {
        const bool looped = false;
        g_GfxServer->PlaySound(CStr("CONTROL_SOUND_BUTTON_CLICK_DEFAULT"), &looped);
    }
    return Wnd::OnLButton(down, point);
}

int ButtonWnd::OnKey(int keyWord, int, bool down)
{
    // A disabled button answers 1 for any key, without acting on it.
    if (m_style & WS_DISABLED)
        return 1;
    // Only the low byte is the key code: 0x120 gives 32 and is accepted.
    int code = keyWord & 0xFF;
    if (code != 4 && code != 32)
        return 0;
    if (down)
    {
        m_pressedButtons |= 1;
        return 1;
    }
    // Read before the bit is cleared: a release counts as a click only if the press was seen here.
    // If the focus went in between, OnKillFocus has cleared the bit and no click is sent.
    bool pressed = (m_pressedButtons & 1) != 0;
    m_pressedButtons &= ~1;
    if (pressed)
        NotifyParent(WN_CLICK, AIParam(), false);
    return 1;
}

int ButtonWnd::OnKillFocus()
{
    m_mouseOver = 0;
    m_hasFocus = 0;
    m_pressedButtons = 0;
    return 1;
}

int ButtonWnd::OnSetFocus()
{
    // Focus gives the button the mouse-over look, so keyboard users see where they are.
    m_mouseOver = 1;
    m_hasFocus = 1;
    return 1;
}

float ButtonWnd::GetPaneEdgeWidth()
{
    // Images are drawn without a pane, so there is no edge to leave room for.
    return m_isImaged ? 0.0f : Wnd::GetPaneEdgeWidth();
}

// ---- CheckWnd

CheckWnd::CheckWnd() : m_checkedPaneName("defaultCheckChecked"), m_uncheckedPaneName("defaultCheckUnchecked")
{
    m_paneFlags = 1;
    m_format = 1;
}

CheckWnd::CheckWnd(const CheckWnd& other) : ButtonWnd(other) {}

CheckWnd::~CheckWnd() {}

Object* CheckWnd::Clone()
{
    return new CheckWnd(*this);
}

void CheckWnd::SetChecked(int value)
{
    m_isChecked = value;
    SetPaneName(value ? m_checkedPaneName : m_uncheckedPaneName);
}

WndRect CheckWnd::GetBoxRect() const
{
    // A window 120 wide and 20 high has a box of 20 by 20.
    return WndRect(m_org.x, m_org.y, m_org.height, m_org.height);
}

bool CheckWnd::ReadFromXmlNode(XmlDocument* doc, XmlNode* node)
{
    bool ok = ButtonWnd::ReadFromXmlNode(doc, node);
    XmlGetAttributeString(m_checkedPaneName, node, "checkedPaneName");
    XmlGetAttributeString(m_uncheckedPaneName, node, "uncheckedPaneName");
    int checked = 0;
    ReadIntAttribute(checked, node, "isChecked");
    // After the pane names are read, since this makes one of them the current pane. Without the
    // attribute the box is unchecked.
    SetChecked(checked);
    return ok;
}

bool CheckWnd::SaveToXmlNode(XmlDocument* doc, XmlNode* node)
{
    if (!ButtonWnd::SaveToXmlNode(doc, node))
        return false;
    node->SetAttribute("checkedPaneName", m_checkedPaneName.c_str());
    node->SetAttribute("uncheckedPaneName", m_uncheckedPaneName.c_str());
    node->SetAttribute("isChecked", CStr(m_isChecked).c_str());
    return true;
}

int CheckWnd::Create(const CStr& text, uint32_t style, const WndRect& rect, int id)
{
    // Goes past ButtonWnd::Create, so the mouse style has to be set again below.
    if (!Wnd::Create(text, style, rect, id))
        return 0;
    m_style |= WS_NOTIFY_MOUSE;
    m_wrap = 2;
    m_isChecked = 0;
    m_style &= ~uint32_t(WS_CAPTION_HCENTRE);
    SetPaneName(m_uncheckedPaneName);
    return 1;
}

int CheckWnd::DrawPane(const WndDrawContext& ctx, uint32_t colour)
{
    WndRect saved = m_org;
    WndPoint savedBase = m_baseOrigin;
    // The base draws from the size in m_org, so the window briefly becomes its box; both saved
    // values are put back before returning.
    m_org = GetBoxRect();
    m_baseOrigin = WndPoint(m_org.x, m_org.y);
    int result = ButtonWnd::DrawPane(ctx, colour);
    m_org = saved;
    m_baseOrigin = savedBase;
    return result;
}

int CheckWnd::DrawCaption(const WndDrawContext& ctx)
{
    WndDrawContext moved = ctx;
    float h = m_org.height;
    moved.screenClientRect.x += h;
    // Height 20 and width 120 put the caption 20 further right with a width of 96.
    moved.screenClientRect.width -= h + 4;
    return ButtonWnd::DrawCaption(moved);
}

int CheckWnd::OnLButton(int down, const WndPoint& point)
{
    // Flipped before the base sees the press, so a click reported on the release finds the new
    // state.
    if (down)
        SetChecked(!m_isChecked);
    return ButtonWnd::OnLButton(down, point);
}
