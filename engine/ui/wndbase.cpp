/*
 * Builds modal dialogs, runs them through the window station and hands back the result. The
 * message boxes live on the heap and are deleted after their run, while the input and list dialogs
 * are locals of their functions. Each run blocks its caller until DoModal returns. Without a
 * station nothing is shown: the message boxes answer 2, the other two report 0.
 */
#include "ui/wndbase.h"

#include "core/Kernel.h"
#include "core/Log.h"
#include "ui/InputDlg.h"
#include "ui/ListDlg.h"
#include "ui/MakeWindow.h"
#include "ui/MsgBoxDlg.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

namespace {

const float kBoxWidth = 300.0f;
const float kBoxHeight = 200.0f;

UiHost* Host()
{
    return g_WndStation ? g_WndStation->GetHost() : nullptr;
}

// On a 1024 x 768 display, which is also assumed when there is no host, the box starts at (362,
// 284).
WndRect CentredBox()
{
    UiHost* host = Host();
    float sw = host ? host->GetScreenWidth() : 1024.0f;
    float sh = host ? host->GetScreenHeight() : 768.0f;
    return WndRect((sw - kBoxWidth) / 2, (sh - kBoxHeight) / 2, kBoxWidth, kBoxHeight);
}

// Takes ownership of the box and deletes it after the run, so callers must not touch it
// afterwards.
int RunBox(MsgBoxDlg* box)
{
    int result = g_WndStation ? g_WndStation->DoModal(box) : 2;
    delete box;
    return result;
}

}  // namespace

int ShowMessageBox(const CStr& title, const CStr& text, int boxStyle, bool notifyApplication)
{
    MsgBoxDlg* box = MakeWindow<MsgBoxDlg>("MsgBoxDlg");
    // When Init fails the box exists but is unusable, so it is deleted here; deleting null after a
    // failed MakeWindow does nothing.
    if (!box || !box->Init(title, text, CentredBox(), boxStyle | MBS_CENTRE, 1000.0f))
    {
        delete box;
        KLOG(LOG_LEVEL_INFO, CStr("ShowMessageBox: cannot create MsgBoxDlg"));
        return 2;
    }
    // The host is fetched once, before the run, so both hooks go to the same object. A box that
    // could not be made calls neither.
    UiHost* host = Host();
    if (notifyApplication && host)
        host->BeforeMessageBox();
    int result = g_WndStation ? g_WndStation->DoModal(box) : 2;
    if (notifyApplication && host)
        host->AfterMessageBox();
    delete box;
    return result;
}

int ShowArtMessageBox(const CStr& title, const CStr& text, const CStr& picture, const CStr& sound, int boxStyle)
{
    ArtDlg* box = MakeWindow<ArtDlg>("ArtDlg");
    if (!box || !box->Init(title, text, picture, sound, CentredBox(), boxStyle | MBS_CENTRE, 1000.0f))
    {
        delete box;
        KLOG(LOG_LEVEL_INFO, CStr("ShowMessageBox: cannot create ArtDlg"));
        return 2;
    }
    return RunBox(box);
}

CStr InputBox(const CStr& title, const CStr& initialText, int* code)
{
    InputDlg dialog;
    dialog.Init(title, CentredBox());
    dialog.SetInputText(initialText);
    int result = g_WndStation ? g_WndStation->DoModal(&dialog) : 0;
    if (code)
        *code = result;
    return dialog.GetInputText();
}

int ListBox(const CStr& title, const std::vector<CStr, KernelAllocator<CStr>>& items, int boxStyle)
{
    ListDlg dialog;
    dialog.Init(title, WndRect(0, 0, kBoxWidth, kBoxHeight), boxStyle, items);
    return g_WndStation ? g_WndStation->DoModal(&dialog) : 0;
}
