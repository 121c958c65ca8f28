#pragma once
// File dialogs: the common-dialog calls (GetOpenFileName, GetSaveFileName,
// CommDlgExtendedError) and the framework's CFileDialog over them.
//
// The dialog itself is the responder's (mfc/Backend.h): the real backend
// shows a file chooser, a test answers with a path or a cancel. What the
// framework does around it is done here, whoever answers:
// - the filter pairs ("XML files (*.xml)", "*.xml", ...) and the filter
//   index go to the chooser, the chosen index comes back;
// - the default extension is appended when the chosen file name has none
//   (a name ending in "." keeps no extension). It is given without a dot,
//   "xml"; a leading "*." or "." is dropped, so "*.xml" means "xml" too
//   rather than producing "name.*.x";
// - the path and the file title must fit their buffers (nMaxFile,
//   nMaxFileTitle, terminator included), otherwise the call fails with
//   FNERR_BUFFERTOOSMALL;
// - a path that code page 1251 cannot spell fails with FNERR_INVALIDFILENAME.
// A cancel fails with error code 0. nFileOffset and nFileExtension are set
// on success.
#include "mfc/CString.h"
#include "mfc/WinDef.h"

#include <string>

class CWnd;

#define OFN_READONLY 0x00000001
#define OFN_OVERWRITEPROMPT 0x00000002
#define OFN_HIDEREADONLY 0x00000004
#define OFN_NOCHANGEDIR 0x00000008
#define OFN_PATHMUSTEXIST 0x00000800
#define OFN_FILEMUSTEXIST 0x00001000
#define OFN_EXPLORER 0x00080000

#define CDERR_GENERALCODES 0x0000
#define CDERR_STRUCTSIZE 0x0001
#define CDERR_INITIALIZATION 0x0002
#define FNERR_INVALIDFILENAME 0x3002
#define FNERR_BUFFERTOOSMALL 0x3003

struct OPENFILENAMEA
{
    DWORD lStructSize;
    HWND hwndOwner;
    HINSTANCE hInstance;
    LPCSTR lpstrFilter;  // pairs of texts, each ending in '\0', then one more '\0'
    LPSTR lpstrCustomFilter;
    DWORD nMaxCustFilter;
    DWORD nFilterIndex;  // 1-based
    LPSTR lpstrFile;     // in: initial name; out: the chosen path
    DWORD nMaxFile;
    LPSTR lpstrFileTitle;  // out: the chosen file name without folder
    DWORD nMaxFileTitle;
    LPCSTR lpstrInitialDir;
    LPCSTR lpstrTitle;
    DWORD Flags;
    WORD nFileOffset;
    WORD nFileExtension;
    LPCSTR lpstrDefExt;
    LPARAM lCustData;
    void* lpfnHook;
    LPCSTR lpTemplateName;
};
typedef OPENFILENAMEA OPENFILENAME;
typedef OPENFILENAMEA* LPOPENFILENAMEA;

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn);
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn);
inline BOOL GetOpenFileName(OPENFILENAMEA* ofn) { return GetOpenFileNameA(ofn); }
inline BOOL GetSaveFileName(OPENFILENAMEA* ofn) { return GetSaveFileNameA(ofn); }
// The error of the last failed call above; 0 after a cancel.
DWORD CommDlgExtendedError();

class CFileDialog
{
public:
    // filter: "XML files (*.xml)|*.xml|All Files (*.*)|*.*||".
    explicit CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt = nullptr, LPCTSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY, LPCTSTR filter = nullptr, CWnd* parent = nullptr);
    CFileDialog(const CFileDialog&) = delete;
    CFileDialog& operator=(const CFileDialog&) = delete;

    // IDOK or IDCANCEL (also for an error; CommDlgExtendedError tells).
    INT_PTR DoModal();

    CString GetPathName() const;
    CString GetFileName() const;
    // Without the dot.
    CString GetFileExt() const;
    // The file name without extension.
    CString GetFileTitle() const;

    // m_ofn.lpstrTitle, lpstrInitialDir and nFilterIndex may be set before DoModal.
    OPENFILENAMEA m_ofn;

private:
    BOOL m_open;
    std::string m_defExt;
    std::string m_filter;
    char m_file[MAX_PATH * 4];
    char m_title[MAX_PATH];
};
