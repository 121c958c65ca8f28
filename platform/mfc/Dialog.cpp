// CDialog: creation from templates, the modal run, the dialog's own
// processing of WM_CLOSE.
#include "Window.h"

#include "mfc/Controls.h"
#include "mfc/Dialog.h"
#include "mfc/Resources.h"
#include "mfc/WinApp.h"
#include "mfc/WinUser.h"

#include <algorithm>
#include <cstdio>

using namespace mfc::detail;

namespace {

// Edges convert as MapDialogRect converts them, so controls that meet in
// dialog units meet in pixels: sizes rounded on their own would let one
// cover the next by a pixel.
CRect DialogUnitsToPixels(const mfc::FontMetrics& font, int x, int y, int cx, int cy)
{
    // With an average width of 6, a control at x 3 and 3 wide runs from 5 (4.5 rounded) to 9, and
    // its neighbour at x 6 starts at 9. A width rounded on its own would be 5 and reach 10.
    return CRect(MulDiv(x, font.averageWidth, 4), MulDiv(y, font.height, 8), MulDiv(x + cx, font.averageWidth, 4),
                 MulDiv(y + cy, font.height, 8));
}

// Without a responder a modal dialog cannot be answered: it ends at once.
void RunWithoutResponder(CDialog& dialog)
{
    fprintf(stderr, "mfc: no responder for the modal dialog %u; it is cancelled\n", dialog.GetTemplateId());
    // EndDialog clears the running flag, so DoModal goes on to its clean-up and answers IDCANCEL.
    dialog.EndDialog(IDCANCEL);
}

// The window's answer to WM_GETMINMAXINFO applied to a window size.
CSize ClampToTrackingLimits(HWND hwnd, CSize size)
{
    mfc::Metrics m = mfc::CurrentMetrics();
    MINMAXINFO info{};
    // The defaults are filled in before the window is asked, so a handler need change only the
    // limits it cares about and an unhandled message leaves usable ones.
    info.ptMaxSize = {m.screenWidth, m.screenHeight};
    info.ptMinTrackSize = {::GetSystemMetrics(SM_CXMINTRACK), ::GetSystemMetrics(SM_CYMINTRACK)};
    info.ptMaxTrackSize = {m.screenWidth + 2 * m.sizingBorder, m.screenHeight + 2 * m.sizingBorder};
    Send(hwnd, WM_GETMINMAXINFO, 0, reinterpret_cast<LPARAM>(&info));
    // The upper limit is raised to the lower one where needed, because std::clamp is undefined for
    // a reversed range. With a minimum of 200 and a maximum of 100 the width becomes 200.
    size.cx = std::clamp(static_cast<int>(size.cx), static_cast<int>(info.ptMinTrackSize.x),
                         std::max(static_cast<int>(info.ptMinTrackSize.x), static_cast<int>(info.ptMaxTrackSize.x)));
    size.cy = std::clamp(static_cast<int>(size.cy), static_cast<int>(info.ptMinTrackSize.y),
                         std::max(static_cast<int>(info.ptMinTrackSize.y), static_cast<int>(info.ptMaxTrackSize.y)));
    return size;
}

void CentreOn(HWND hwnd, HWND owner)
{
    if (!IsLive(owner) || owner == hwnd)
        return;
    mfc::Metrics m = mfc::CurrentMetrics();
    CSize size = hwnd->rect.Size();
    CPoint centre = owner->rect.CenterPoint();
    // Keeps the window on the screen: 300 wide and centred on 700 it would start at 550, but on an
    // 800 pixel screen it starts at 500. A window larger than the screen starts at 0, so its
    // top-left corner stays visible.
    int x = std::clamp(static_cast<int>(centre.x - size.cx / 2), 0, std::max(0, m.screenWidth - size.cx));
    int y = std::clamp(static_cast<int>(centre.y - size.cy / 2), 0, std::max(0, m.screenHeight - size.cy));
    Place(hwnd, CRect(CPoint(x, y), size));
}

// The controls of a template, in its order (which is the tab order).
bool CreateControls(HWND hwnd, const mfc::DialogTemplate& t, const mfc::FontMetrics& font, mfc::Display* display)
{
    for (const mfc::ControlTemplate& c : t.controls)
    {
        // Tested again for each control, so a dialog destroyed in the meantime ends the loop
        // before its handle is used as a parent.
        if (!IsLive(hwnd))
            return false;
        mfc::WindowClass cls = ClassFromName(c.className);
        HWND control = NewWindow(cls, hwnd, c.id, c.style | WS_CHILD, c.exStyle, c.text.c_str(),
                                 DialogUnitsToPixels(font, c.x, c.y, c.cx, c.cy));
        // The window owns the wrapper and Attach gets only the bare pointer, so the wrapper has to
        // be stored first.
        control->ownWrapper = MakeWrapper(cls);
        Attach(control->ownWrapper.get(), control, true);
        InitControl(control);
        if (display)
            display->WindowCreated(control);
    }
    return IsLive(hwnd);
}

void FocusFirstTabStop(HWND hwnd)
{
    // Children stand in template order, so the first match is the first tab stop. If no child is
    // visible, enabled and a tab stop, the focus stays where it is.
    for (HWND child : hwnd->children)
        if ((child->style & WS_TABSTOP) && (child->style & WS_VISIBLE) && !(child->style & WS_DISABLED))
        {
            // The dialog manager selects the whole text of an edit it gives
            // the focus to, so typing replaces it.
            if (child->cls == mfc::WindowClass::kEdit || child->cls == mfc::WindowClass::kRichEdit)
            {
                mfc::EditState* e = StateOf<mfc::EditState>(child);
                e->selStart = 0;
                e->selEnd = static_cast<int>(e->text.size());
            }
            SetFocusTo(child);
            return;
        }
}

}  // namespace

CDialog::CDialog(UINT templateId, CWnd* parent) : m_templateId(templateId), m_parentWnd(parent) {}

CDialog::~CDialog() = default;

const mfc::MessageMap* CDialog::GetMessageMap() const
{
    // Built once and shared by all dialogs; it extends the map of CWnd with the two standard
    // buttons.
    static const mfc::MessageMap map(CWnd::GetMessageMap(), {
                                                                mfc::Command(IDOK, &CDialog::OnOK),
                                                                mfc::Command(IDCANCEL, &CDialog::OnCancel),
                                                            });
    return &map;
}

// Checks the template, makes and sizes the window, then creates the controls and sends
// WM_INITDIALOG. A false answer can leave a partly built window behind if the failure came after
// NewWindow; DoModal destroys what is left.
bool CDialog::CreateFromTemplate(UINT templateId, CWnd* parent, bool modal)
{
    const mfc::DialogTemplate* t = mfc::FindDialogTemplate(templateId);
    if (!t)
    {
        fprintf(stderr, "mfc: dialog template %u is not registered\n", templateId);
        return false;
    }
    // All class names are checked before any window is made, so an unknown one does not leave a
    // half-built dialog.
    for (const mfc::ControlTemplate& c : t->controls)
        if (ClassFromName(c.className) == mfc::WindowClass::kNone)
        {
            fprintf(stderr, "mfc: dialog template %u: unknown window class \"%s\"\n", templateId,
                    c.className.c_str());
            return false;
        }
    m_templateId = templateId;
    mfc::Display* display = mfc::GetDisplay();
    mfc::FontMetrics font = display ? display->GetFontMetrics(t->fontFace.c_str(), t->fontSize) : mfc::FontMetrics();

    DWORD style = t->style;
    // A modal dialog is a popup whatever its template says, and starts hidden: DoModal shows it
    // once creation has succeeded.
    if (modal)
        style = (style & ~(WS_CHILD | WS_VISIBLE)) | WS_POPUP;
    HWND parentHwnd = parent ? parent->m_hWnd : nullptr;
    // Only a child needs a live parent; a popup without one is centred on the screen further down.
    if ((style & WS_CHILD) && !IsLive(parentHwnd))
    {
        fprintf(stderr, "mfc: dialog %u is a child window and needs a parent\n", templateId);
        return false;
    }
    // Made with an empty rectangle, because the outer size depends on the frame insets and those
    // are read from the window.
    HWND hwnd = NewWindow(mfc::WindowClass::kDialog, parentHwnd, 0, style, t->exStyle, t->caption.c_str(), CRect());
    // Kept with the window so that MapDialogRect later converts with the same font as the controls
    // were placed with.
    hwnd->font = font;
    hwnd->fontFace = t->fontFace;
    hwnd->fontSize = t->fontSize;
    CRect client = DialogUnitsToPixels(font, t->x, t->y, t->cx, t->cy);
    CRect in = FrameInsets(hwnd);
    CPoint at = client.TopLeft();
    if (!(style & WS_CHILD))
    {
        // The template gives the client area, so the frame is added on: a client width of 300 with
        // insets of 3 on each side makes 306.
        CSize size(client.Width() + in.left + in.right, client.Height() + in.top + in.bottom);
        if (style & DS_CENTER || !parentHwnd)
        {
            mfc::Metrics m = mfc::CurrentMetrics();
            at = CPoint((m.screenWidth - size.cx) / 2, (m.screenHeight - size.cy) / 2);
        }
        else
            at = at + ClientOrigin(parentHwnd);
        hwnd->rect = CRect(at, size);
    }
    else
        hwnd->rect = CRect(at, CSize(client.Width() + in.left + in.right, client.Height() + in.top + in.bottom));
    // Attached before the size limits are asked for, so that WM_GETMINMAXINFO can reach this
    // object's own handlers.
    Attach(this, hwnd, true);
    // A resizable frame keeps to the window's own limits from the start, as
    // it does for every later resize: the window asks before it is shown.
    if (!(style & WS_CHILD) && (style & WS_THICKFRAME))
    {
        CSize size = ClampToTrackingLimits(hwnd, hwnd->rect.Size());
        // The handler may have destroyed the window, and its rectangle must not be read then.
        if (!IsLive(hwnd))
            return false;
        if (size != hwnd->rect.Size())
        {
            CPoint origin = hwnd->rect.TopLeft();
            // A dialog centred on the screen is centred again for its new size; any other keeps
            // its top-left corner.
            if (style & DS_CENTER || !parentHwnd)
            {
                mfc::Metrics m = mfc::CurrentMetrics();
                origin = CPoint((m.screenWidth - size.cx) / 2, (m.screenHeight - size.cy) / 2);
            }
            hwnd->rect = CRect(origin, size);
            // The client size has changed with the frame, and WM_SIZE below has to report the new
            // one.
            client = ClientRect(hwnd);
        }
    }
    hwnd->restoreRect = hwnd->rect;
    if (display)
        display->WindowCreated(hwnd);
    // Goes out before any control exists, so a WM_SIZE handler must cope with controls that are
    // not there yet.
    Send(hwnd, WM_SIZE, SIZE_RESTORED, MAKELPARAM(client.Width(), client.Height()));

    if (!CreateControls(hwnd, *t, font, display))
        return false;
    // Remembered to see whether WM_INITDIALOG moved or resized the dialog; if it did, the dialog
    // is not centred on its owner.
    const CRect placed = hwnd->rect;
    // FALSE from OnInitDialog means the dialog has set the focus itself, and the first tab stop is
    // then left alone.
    BOOL defaultFocus = static_cast<BOOL>(Send(hwnd, WM_INITDIALOG));
    // As the framework does after the dialog's own start-up: a modal dialog
    // that did not place itself opens centred on its owner's window, kept on
    // the screen.
    if (IsLive(hwnd) && modal && IsLive(parentHwnd) && hwnd->rect == placed)
        CentreOn(hwnd, TopLevel(parentHwnd));
    // A hidden DS_CONTROL dialog, as a page inside another one may be, does not take the focus
    // when it is created.
    if (IsLive(hwnd) && defaultFocus && (!(style & DS_CONTROL) || (style & WS_VISIBLE)))
        FocusFirstTabStop(hwnd);
    return IsLive(hwnd);
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    if (m_hWnd)
    {
        Misuse("the dialog has a window already", "CDialog::Create");
        return FALSE;
    }
    m_parentWnd = parent;
    // Marks the dialog as modeless, so EndDialog hides the window and does not try to end a modal
    // loop.
    m_modalRunning = false;
    return CreateFromTemplate(templateId, parent, false) ? TRUE : FALSE;
}

// Disables the owner, creates and shows the dialog, lets the responder run it, then destroys the
// window and restores owner and focus. The answer is the value given to EndDialog, or -1 if the
// dialog could not be created or already has a window.
INT_PTR CDialog::DoModal()
{
    if (m_hWnd)
    {
        Misuse("the dialog has a window already", "CDialog::DoModal");
        return -1;
    }
    CWnd* ownerWnd = m_parentWnd ? m_parentWnd : AfxGetMainWnd();
    // The whole top-level window is blocked, even when the parent is a control inside it. A dialog
    // that is itself the main window gets no owner.
    HWND owner = ownerWnd && ownerWnd != this ? TopLevel(ownerWnd->m_hWnd) : nullptr;
    bool disabledOwner = false;
    // Only an owner that is enabled now is disabled and later enabled again. One already blocked,
    // for instance by an outer modal dialog, stays blocked afterwards.
    if (IsLive(owner) && !(owner->style & WS_DISABLED))
    {
        owner->target->EnableWindow(FALSE);
        disabledOwner = true;
    }
    HWND focusBefore = Focus();

    m_modalResult = -1;
    // Set before creation, because OnInitDialog may already call EndDialog. That clears the flag,
    // so the dialog is never shown or run, and its result is still returned.
    m_modalRunning = true;
    bool created = CreateFromTemplate(m_templateId, ownerWnd && ownerWnd != this ? ownerWnd : nullptr, true);
    if (created && m_modalRunning)
    {
        m_hWnd->style |= WS_VISIBLE;
        Changed(m_hWnd, mfc::Change::kVisible);
        if (mfc::Responder* responder = mfc::GetResponder())
            responder->RunModalLoop(*this);
        else
            RunWithoutResponder(*this);
        // The loop came back without a call to EndDialog; this counts as a cancel.
        if (m_modalRunning)
        {
            m_modalRunning = false;
            m_modalResult = IDCANCEL;
        }
    }
    m_modalRunning = false;
    // Also reached when creation failed half-way, so a partly built window is destroyed here too.
    if (IsLive(m_hWnd))
    {
        m_hWnd->style &= ~WS_VISIBLE;
        Changed(m_hWnd, mfc::Change::kVisible);
        Destroy(m_hWnd);
    }
    // The owner is enabled before the focus goes back, since the window that had it may lie inside
    // the owner.
    if (disabledOwner && IsLive(owner))
        owner->target->EnableWindow(TRUE);
    if (IsLive(focusBefore))
        SetFocusTo(focusBefore);
    return created ? m_modalResult : -1;
}

// Records the result and ends the modal loop, but destroys nothing: DoModal does that after the
// loop returns. A modeless dialog is only hidden, and its window lives on until somebody destroys
// it.
void CDialog::EndDialog(int result)
{
    m_modalResult = result;
    if (m_modalRunning)
    {
        // Cleared before the responder is told, so a further EndDialog from within that call does
        // not end the loop a second time.
        m_modalRunning = false;
        if (mfc::Responder* responder = mfc::GetResponder())
            responder->EndModalLoop(*this);
    }
    else if (IsLive(m_hWnd))
        ShowWindow(SW_HIDE);
}

BOOL CDialog::OnInitDialog()
{
    // Moves the members' values into the controls; an override that does not call this one has to
    // do so itself.
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    // When the values cannot be taken over from the controls, the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

// Closes without UpdateData, so the members keep the values they had.
void CDialog::OnCancel() { EndDialog(IDCANCEL); }

LRESULT CDialog::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Handled ahead of the message map; the result travels back to CreateFromTemplate as the
    // default-focus answer.
    if (message == WM_INITDIALOG)
        return OnInitDialog();
    return CWnd::WindowProc(message, wParam, lParam);
}

void CDialog::MapDialogRect(LPRECT rect) const
{
    // The conversion needs the font stored with the window, so before creation the rectangle is
    // left unchanged.
    if (!rect || !CheckClass(mfc::WindowClass::kDialog, "CDialog::MapDialogRect"))
        return;
    const mfc::FontMetrics& f = m_hWnd->font;
    // Each edge is converted by itself, by the same formula as the template's controls: with a
    // font height of 13, a bottom of 8 becomes 13.
    rect->left = MulDiv(rect->left, f.averageWidth, 4);
    rect->right = MulDiv(rect->right, f.averageWidth, 4);
    rect->top = MulDiv(rect->top, f.height, 8);
    rect->bottom = MulDiv(rect->bottom, f.height, 8);
}

void CDialog::GotoDlgCtrl(CWnd* control)
{
    // Unlike FocusFirstTabStop, this does not select the text of an edit first.
    if (control && IsLive(control->m_hWnd))
        SetFocusTo(control->m_hWnd);
}

UINT CDialog::GetDefID() const
{
    if (!CheckClass(mfc::WindowClass::kDialog, "CDialog::GetDefID"))
        return IDOK;
    // The first default push button in template order wins; a dialog without one answers IDOK.
    for (HWND child : m_hWnd->children)
        if (child->cls == mfc::WindowClass::kButton && (child->style & BS_TYPEMASK) == BS_DEFPUSHBUTTON)
            return static_cast<UINT>(child->id);
    return IDOK;
}

namespace mfc {
namespace detail {

LRESULT DialogProc(HWND hwnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_CLOSE)
    {
        // Closing is turned into the Cancel command, so it takes the same path as the button and
        // an OnCancel handler decides whether the dialog really ends. The window is not destroyed
        // here.
        Send(hwnd, WM_COMMAND, MAKEWPARAM(IDCANCEL, BN_CLICKED), reinterpret_cast<LPARAM>(FindChild(hwnd, IDCANCEL)));
        return 0;
    }
    return GenericProc(hwnd, message, wParam, lParam);
}

}  // namespace detail
}  // namespace mfc
