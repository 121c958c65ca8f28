/*
 * Builds and runs modal message boxes, plain or with a picture and a sound. Init creates the
 * window and stores the settings; the title, text and button children are made later in Layout,
 * which OnInitModal calls. A click reaches OnNotify, which ends the run with the sender's id
 * through EndModal. The art variant loads its sound, texture and picture window in Init, hands the
 * picture to the same Layout, and gives the sound and texture back in its destructor.
 */
#include "ui/MsgBoxDlg.h"

#include "core/Client.h"
#include "core/Kernel.h"
#include "plugins/RenderDevice.h"
#include "plugins/SoundDevice.h"
#include "ui/GfxServer.h"
#include "ui/GlyphButton.h"
#include "ui/ImageWnd.h"
#include "ui/MakeWindow.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"
#include "ui/WndTextureRef.h"

#include <algorithm>

IMPLEMENT_RTCLASS(MsgBoxDlg, ModalWnd, nullptr)
IMPLEMENT_RTCLASS(ArtDlg, MsgBoxDlg, nullptr)

namespace {

const uint32_t kBoxStyle = 0xCE08;
const uint32_t kTitleStyle = 0xF40;
const uint32_t kTextStyle = 0x340;

const char* const kButtonNames[] = {"ok", "cancel", "yes", "no"};

float Bottom(const Wnd* w)
{
    WndRect r = w->GetRect();
    return r.y + r.height;
}

SoundDevice* Sounds()
{
    UiHost* host = CurrentUiHost();
    return host ? host->GetSoundDevice() : nullptr;
}

bool SoundEnabled()
{
    return g_Kernel && g_Kernel->GetClient()->snd_Enable.GetBool();
}

}  // namespace

// The kinds index kButtonNames unchecked, so each must be 0 to 3. A server button width of 80 with
// captions measuring 64 and 91.5 gives 91; without a graphics server the answer is 0.
int StandardButtonWidth(const int* kinds, int count)
{
    float b = g_GfxServer ? static_cast<float>(g_GfxServer->m_btnWidth) : 0.0f;
    for (int i = 0; i < count && g_GfxServer; ++i)
    {
        // The reference as written, not its expansion.
        float w = 0, h = 0;
        g_GfxServer->MeasureText(CStr("^") + kButtonNames[kinds[i]] + "^", 0, 0, 80.0f, w, h);
        b = std::max(b, w);
    }
    return static_cast<int>(b);
}

// ---- MsgBoxDlg

MsgBoxDlg::MsgBoxDlg() {}

MsgBoxDlg::~MsgBoxDlg() {}

Object* MsgBoxDlg::Clone()
{
    return new MsgBoxDlg;
}

int MsgBoxDlg::Init(const CStr& title, const CStr& text, const WndRect& rect, int boxStyle, float textWidth)
{
    if (!Wnd::Create(CStr(), kBoxStyle, rect, 3))
        return 0;
    m_boxStyle = boxStyle;
    m_textWidth = textWidth;
    m_title = title;
    m_text = text;
    return 1;
}

void MsgBoxDlg::CenterOnParent()
{
    Wnd* parent = GetParentWnd();
    if (!parent)
        return;
    WndRect p = parent->GetRect();
    // The origin is relative to the parent, so only sizes count: a box 300 wide in a parent 800
    // wide goes to x 250.
    m_org.x = (p.width - m_org.width) * 0.5f;
    m_org.y = (p.height - m_org.height) * 0.5f;
    m_baseOrigin = WndPoint(m_org.x, m_org.y);
}

void MsgBoxDlg::CreateButtonRow(float y)
{
    // The button count is also the row index, so row n must hold n kinds; row 0 only fills the
    // place of the box without buttons.
    static const int kRows[4][3] = {{0, 0, 0}, {GlyphButton::KIND_OK}, {GlyphButton::KIND_YES, GlyphButton::KIND_NO},
                                    {GlyphButton::KIND_YES, GlyphButton::KIND_NO, GlyphButton::KIND_CANCEL}};
    int n = m_boxStyle & MBS_BUTTONS;
    if (n == 0)
        return;
    const int* kinds = kRows[n];
    float b = static_cast<float>(StandardButtonWidth(kinds, n));
    float bh = g_GfxServer ? static_cast<float>(g_GfxServer->m_btnHeight) : 0.0f;
    // Each button is b + 20 wide with a gap of 10, and the last needs no gap. With b 80 and two
    // buttons the row is 210; in a box 300 wide they start at 45 and 155.
    float row = n * (b + 30) - 10;
    float x = row <= m_org.width ? (m_org.width - row) * 0.5f : 25.0f;
    for (int i = 0; i < n; ++i)
    {
        GlyphButton* button = MakeWindow<GlyphButton>("GlyphButton");
        // A button that cannot be made leaves its slot null and its place empty; the others do not
        // move.
        if (!button)
            continue;
        button->CreateStandard(WndRect(x + i * (b + 30), y, b + 20, bh), kinds[i]);
        button->SetOrder(i);
        AddChild(button);
        m_buttons[i] = button;
    }
}

void MsgBoxDlg::Layout(Wnd* picture)
{
    // Copied before FitToChildren runs, so the text rectangles come from the size the box had on
    // entry.
    float w = m_org.width, h = m_org.height;
    WndRect text(20, 0, w - 40, h);
    float textWidth = m_textWidth;
    if (picture)
    {
        // The text gives up exactly the picture's width: in a box 500 wide, a picture of 200 moves
        // the text from x 20 to 220 and narrows it from 460 to 260.
        float iw = picture->GetRect().width;
        text.x += iw;
        text.width -= iw;
        textWidth -= iw;
    }
    if (!m_title.empty())
    {
        text.height = 30;
        m_titleWnd = MakeWindow<Wnd>("Wnd");
        if (m_titleWnd)
        {
            m_titleWnd->Create(m_title, kTitleStyle, text, 0);
            m_titleWnd->FitToText(0, textWidth);
            m_titleWnd->SetOrder(-1);
            AddChild(m_titleWnd);
        }
        // The title's height of 30 and a gap of 10.
        text.y += 40;
        text.height = h - 80;
    }
    if (!m_text.empty())
    {
        m_textWnd = MakeWindow<Wnd>("Wnd");
        if (m_textWnd)
        {
            m_textWnd->Create(m_text, kTextStyle, text, 0);
            m_textWnd->FitToText(1, textWidth);
            m_textWnd->SetFontIndex(1);
            m_textWnd->SetOrder(-1);
            AddChild(m_textWnd);
        }
    }
    // Fitted before the buttons exist, because CreateButtonRow centres the row in the box's
    // current width; the second fit below takes in the buttons.
    FitToChildren();
    Wnd* above = m_textWnd ? m_textWnd : m_titleWnd;
    float y = 0;
    if (picture)
        y = 10 + (above ? std::max(Bottom(picture), Bottom(above)) : Bottom(picture));
    else if (above)
        y = 10 + Bottom(above);
    else
    {
        float bh = g_GfxServer ? static_cast<float>(g_GfxServer->m_btnHeight) : 0.0f;
        y = (m_org.height - bh) * 0.5f;
    }
    CreateButtonRow(y);
    FitToChildren();
    SetText(CStr());
    // Centring comes last because it needs the final size.
    if ((m_boxStyle & MBS_CENTRE) && GetParentWnd())
        CenterOnParent();
}

bool MsgBoxDlg::OnInitModal()
{
    Layout(nullptr);
    return true;
}

int MsgBoxDlg::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    if (code != WN_CLICK)
        return 1;
    // Passing the click on runs the parent's code, which may destroy this box. The reference tells
    // whether it still exists, and must be asked before any member is touched again.
    WndRef self(this);
    if (m_style & WS_PASS_NOTIFY)
        PassNotifyToParent(sender, senderId, code, param);
    if (self.Get() && g_WndStation && g_WndStation->IsInModalStack(this))
        EndModal(senderId);
    return 1;
}

int MsgBoxDlg::EndModal(int result)
{
    // Neither an OK box nor a Yes-No box has a Cancel button, so the caller gets the code of a
    // button the box does show. Boxes with no buttons or all three keep 3.
    if (result == 3)
    {
        int buttons = m_boxStyle & MBS_BUTTONS;
        if (buttons == 1)
            result = 1;
        else if (buttons == 2)
            result = 2;
    }
    return ModalWnd::EndModal(result);
}

// ---- ArtDlg

ArtDlg::ArtDlg() {}

ArtDlg::~ArtDlg()
{
    // The channel may still play: stop it before its sound goes, whatever
    // the sound switch says now.
    SoundDevice* sounds = Sounds();
    if (sounds && m_soundChannel != -1)
        sounds->StopSound(m_soundChannel);
    if (sounds && m_sound != -1)
        sounds->ReleaseSound(m_sound);
    m_sound = -1;
    m_soundChannel = -1;
    ReleaseTextureRef(m_texture);
}

Object* ArtDlg::Clone()
{
    return new ArtDlg;
}

int ArtDlg::Init(const CStr& title, const CStr& text, const CStr& imageFile, const CStr& soundName,
                 const WndRect& rect, int boxStyle, float textWidth)
{
    if (!MsgBoxDlg::Init(title, text, rect, boxStyle, textWidth))
        return 0;
    m_soundName = soundName;
    SoundDevice* sounds = Sounds();
    // The sound switch counts here and again in OnInitModal: a sound not loaded now stays silent
    // even if the switch is turned on before the box is shown.
    if (!soundName.empty() && SoundEnabled() && sounds)
    {
        m_sound = sounds->LoadSound(soundName.c_str(), 0, nullptr, 1, 255);
        // Later tests compare with -1 exactly, so every negative answer is brought to that value.
        if (m_sound < 0)
            m_sound = -1;
    }
    m_texture = LoadUiTexture(imageFile);
    RenderDevice* device = UiRenderDevice();
    // Without a picture the box still works: m_imageWnd stays null and Layout arranges a plain
    // message box.
    if (m_texture < 0 || !device)
        return 1;
    int tw = 0, th = 0;
    device->GetTextureSize(m_texture, &tw, &th);
    ImageWnd* image = MakeWindow<ImageWnd>("ImageWnd");
    if (!image)
        return 1;
    if (!image->Create(WndRect(10, 10, static_cast<float>(tw - 10), static_cast<float>(th - 10)), m_texture) ||
        !AddChild(image))
    {
        // The picture did not become a child, so it has to be deleted here.
        delete image;
        return 1;
    }
    m_imageWnd = image;
    return 1;
}

bool ArtDlg::OnInitModal()
{
    Layout(m_imageWnd);
    SoundDevice* sounds = Sounds();
    // A channel already held is kept, since the destructor can stop only the one it remembers.
    if (m_sound != -1 && m_soundChannel == -1 && SoundEnabled() && sounds)
    {
        // Unsigned, so the shift brings in no sign bits. Style 0x3011 gives 3 from bits 12 up,
        // moved to 0x300, plus 1 from bit 4: flags 0x301.
        unsigned style = static_cast<unsigned>(m_boxStyle);
        m_soundChannel = sounds->PlaySound(m_sound, static_cast<int>(((style >> 12) << 8) | ((style >> 4) & 1)));
    }
    return true;
}
