// The common file dialogs: the chooser is the responder's; the filters,
// the default extension and the buffers are handled here.
#include "Window.h"

#include "mfc/FileDialog.h"
#include "mfc/WinApp.h"

#include <cstring>

namespace {

// Runs the open and save dialogs by turning an OPENFILENAMEA into a request, letting the responder
// choose, and writing the checked answer back into the caller's buffers. CFileDialog wraps this:
// its constructor fills the structure with pointers to its own members, DoModal runs it, and the
// getters take the path apart afterwards. g_lastError is shared by both dialogs and describes the
// latest run.
DWORD g_lastError = 0;

// Reads pairs of NUL-terminated strings up to an empty one: "Text\0*.txt\0\0" gives one pair. A
// description with no pattern after it is dropped.
std::vector<std::pair<std::string, std::string>> ParseFilter(const char* filter)
{
    std::vector<std::pair<std::string, std::string>> out;
    if (!filter)
        return out;
    while (*filter)
    {
        std::string description = filter;
        filter += description.size() + 1;
        if (!*filter)
            break;
        std::string patterns = filter;
        filter += patterns.size() + 1;
        out.emplace_back(description, patterns);
    }
    return out;
}

// "xml", ".xml" and "*.xml" all mean the extension xml.
std::string DefaultExtension(const char* given)
{
    std::string ext = given ? given : "";
    if (ext.compare(0, 2, "*.") == 0)
        ext.erase(0, 2);
    else if (!ext.empty() && ext[0] == '.')
        ext.erase(0, 1);
    // Only the first pattern counts, and wildcards give no extension: "*.txt;*.log" becomes "txt"
    // and "*.*" becomes empty.
    size_t stop = ext.find_first_of(";*?");
    if (stop != std::string::npos)
        ext.erase(stop);
    return ext;
}

// Offset of the name after the last slash of either kind: 8 for "/home/a/b.txt", and 0 when there
// is no slash.
size_t NameOffset(const std::string& path)
{
    size_t slash = path.find_last_of("/\\");
    return slash == std::string::npos ? 0 : slash + 1;
}

BOOL Run(OPENFILENAMEA* ofn, bool open)
{
    // Cleared at the start, so a cancelled dialog returns FALSE with error 0 and can be told apart
    // from a failure.
    g_lastError = 0;
    if (!ofn || ofn->lStructSize != sizeof(OPENFILENAMEA))
    {
        g_lastError = CDERR_STRUCTSIZE;
        return FALSE;
    }
    if (!ofn->lpstrFile || ofn->nMaxFile == 0)
    {
        g_lastError = CDERR_INITIALIZATION;
        return FALSE;
    }
    mfc::FileDialogRequest request;
    request.open = open;
    request.owner = ofn->hwndOwner;
    request.title = ofn->lpstrTitle ? ofn->lpstrTitle : "";
    request.initialDir = ofn->lpstrInitialDir ? ofn->lpstrInitialDir : "";
    // The search for the terminator is bounded by nMaxFile, so an unterminated buffer is not read
    // past its end.
    request.fileName = std::string(ofn->lpstrFile, strnlen(ofn->lpstrFile, ofn->nMaxFile));
    request.filters = ParseFilter(ofn->lpstrFilter);
    // Filter indexes start at 1, and 0 falls back to the first filter.
    request.filterIndex = ofn->nFilterIndex > 0 ? static_cast<int>(ofn->nFilterIndex) : 1;
    request.flags = ofn->Flags;

    mfc::FileDialogAnswer answer;
    // Preset so that the index stays as requested if the responder does not change it.
    answer.filterIndex = request.filterIndex;
    mfc::Responder* responder = mfc::GetResponder();
    if (!responder || !responder->ChooseFile(request, answer))
        return FALSE;
    if (answer.unrepresentable)
    {
        g_lastError = FNERR_INVALIDFILENAME;
        return FALSE;
    }
    std::string path = answer.path;
    size_t nameAt = NameOffset(path);
    std::string ext = DefaultExtension(ofn->lpstrDefExt);
    // The dot is looked for in the name alone, so "/a.b/report" with "xml" becomes
    // "/a.b/report.xml". A path ending in a slash has no name and gets no extension.
    if (!ext.empty() && path.size() > nameAt && path.find('.', nameAt) == std::string::npos)
        path += "." + ext;
    if (path.empty() || path.size() + 1 > ofn->nMaxFile)
    {
        g_lastError = path.empty() ? FNERR_INVALIDFILENAME : FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    std::string title = path.substr(nameAt);
    // Both sizes are checked, terminator included, before anything is copied, so a failure leaves
    // the caller's buffers as they were.
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0 && title.size() + 1 > ofn->nMaxFileTitle)
    {
        g_lastError = FNERR_BUFFERTOOSMALL;
        return FALSE;
    }
    memcpy(ofn->lpstrFile, path.c_str(), path.size() + 1);
    if (ofn->lpstrFileTitle && ofn->nMaxFileTitle > 0)
        memcpy(ofn->lpstrFileTitle, title.c_str(), title.size() + 1);
    ofn->nFileOffset = static_cast<WORD>(nameAt);
    size_t dot = path.rfind('.');
    // Without a dot in the name, the offset points at the terminator. For "C:\d\a.txt" the name
    // starts at 5 and the extension at 7.
    ofn->nFileExtension = static_cast<WORD>(dot != std::string::npos && dot >= nameAt ? dot + 1 : path.size());
    ofn->nFilterIndex = static_cast<DWORD>(answer.filterIndex);
    return TRUE;
}

}  // namespace

BOOL GetOpenFileNameA(OPENFILENAMEA* ofn) { return Run(ofn, true); }
BOOL GetSaveFileNameA(OPENFILENAMEA* ofn) { return Run(ofn, false); }
DWORD CommDlgExtendedError() { return g_lastError; }

CFileDialog::CFileDialog(BOOL openFileDialog, LPCTSTR defaultExt, LPCTSTR fileName, DWORD flags, LPCTSTR filter,
                         CWnd* parent)
    : m_ofn{}, m_open(openFileDialog), m_defExt(defaultExt ? defaultExt : ""), m_file{}, m_title{}
{
    if (filter)
    {
        m_filter = filter;
        for (char& c : m_filter)
            if (c == '|')
                c = '\0';
        // The bars have become NULs; two more guarantee the empty string that ends the list, even
        // if the filter has no closing bars.
        m_filter.append(2, '\0');
    }
    // m_file starts zeroed and its last byte is never written here, so an overlong name is cut but
    // still terminated.
    if (fileName)
        strncpy(m_file, fileName, sizeof m_file - 1);
    m_ofn.lStructSize = sizeof m_ofn;
    CWnd* owner = parent ? parent : AfxGetMainWnd();
    m_ofn.hwndOwner = owner ? owner->m_hWnd : nullptr;
    // m_ofn points into this object's own strings and buffers, so m_filter and m_defExt must not
    // be altered while it is in use.
    m_ofn.lpstrFilter = filter ? m_filter.c_str() : nullptr;
    m_ofn.nFilterIndex = 1;
    m_ofn.lpstrFile = m_file;
    m_ofn.nMaxFile = sizeof m_file;
    m_ofn.lpstrFileTitle = m_title;
    m_ofn.nMaxFileTitle = sizeof m_title;
    m_ofn.Flags = flags;
    m_ofn.lpstrDefExt = m_defExt.empty() ? nullptr : m_defExt.c_str();
}

// IDCANCEL also stands for a failure; CommDlgExtendedError tells the two apart.
INT_PTR CFileDialog::DoModal()
{
    BOOL ok = m_open ? GetOpenFileNameA(&m_ofn) : GetSaveFileNameA(&m_ofn);
    return ok ? IDOK : IDCANCEL;
}

CString CFileDialog::GetPathName() const { return CString(m_file); }

CString CFileDialog::GetFileName() const
{
    size_t n = strlen(m_file);
    return CString(m_ofn.nFileOffset <= n ? m_file + m_ofn.nFileOffset : "");
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? CString() : name.Mid(dot + 1);
}

// Cuts at the last dot, where GetFileExt begins: "a.tar.gz" gives the title "a.tar" and the
// extension "gz".
CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int dot = name.ReverseFind('.');
    return dot < 0 ? name : name.Left(dot);
}
