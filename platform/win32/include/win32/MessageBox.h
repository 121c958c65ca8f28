#pragma once
// Message boxes. There is no window system below this layer: a box goes to
// the installed handler (the editor's dialog backend, or a test that answers
// it); without one it is written to standard error and answered with its
// default button. MessageBoxA and MessageBoxW call through their dispatch
// slots (win32/Dispatch.h); the wide box converts with code page 1251.
#include "win32/Types.h"

#define MB_OK 0x0000
#define MB_OKCANCEL 0x0001
#define MB_ABORTRETRYIGNORE 0x0002
#define MB_YESNOCANCEL 0x0003
#define MB_YESNO 0x0004
#define MB_RETRYCANCEL 0x0005
#define MB_TYPEMASK 0x000F
#define MB_ICONHAND 0x0010
#define MB_ICONERROR MB_ICONHAND
#define MB_ICONSTOP MB_ICONHAND
#define MB_ICONQUESTION 0x0020
#define MB_ICONEXCLAMATION 0x0030
#define MB_ICONWARNING MB_ICONEXCLAMATION
#define MB_ICONASTERISK 0x0040
#define MB_ICONINFORMATION MB_ICONASTERISK
#define MB_DEFBUTTON1 0x0000
#define MB_DEFBUTTON2 0x0100
#define MB_DEFBUTTON3 0x0200
#define MB_DEFMASK 0x0F00
#define MB_APPLMODAL 0x0000
#define MB_TASKMODAL 0x2000

#define IDOK 1
#define IDCANCEL 2
#define IDABORT 3
#define IDRETRY 4
#define IDIGNORE 5
#define IDYES 6
#define IDNO 7

// text and caption are code page 1251.
typedef int (*MessageBoxHandler)(HWND owner, const char* text, const char* caption, UINT type);

// Installs the handler and answers the previous one (null: the default).
MessageBoxHandler SetMessageBoxHandler(MessageBoxHandler handler);

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type);
int MessageBoxW(HWND owner, const wchar_t* text, const wchar_t* caption, UINT type);
inline int MessageBox(HWND owner, const char* text, const char* caption, UINT type)
{
    return MessageBoxA(owner, text, caption, type);
}

// The answer of the box's default button, as the default handler gives it.
int MessageBoxDefaultAnswer(UINT type);
