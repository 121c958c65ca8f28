// The settings dialog and the checked use of the default-name templates.
#include "DlgOptions.h"

#include "PageHelpers.h"

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// "Dlg_pl_%06d" splits into the prefix "Dlg_pl_", the conversion "%06d" and an empty suffix; the
// number 42 then gives "Dlg_pl_000042".
struct TemplateParts
{
    std::string prefix;      // literal text, "%%" already turned into "%"
    std::string conversion;  // "%" flags width conversion
    std::string suffix;
};

// Splits a template at its one integer conversion; false for anything else.
bool SplitTemplate(const char* text, TemplateParts& parts)
{
    bool found = false;
    // Literal text goes to the prefix until the conversion is found, then to the suffix.
    std::string* literal = &parts.prefix;
    for (const char* p = text; *p;)
    {
        if (*p != '%')
        {
            *literal += *p++;
            continue;
        }
        if (p[1] == '%')
        {
            *literal += '%';
            p += 2;
            continue;
        }
        // A second conversion would make printf read an argument that is not passed.
        if (found)
            return false;
        const char* start = p++;
        // The test of *p comes first because strchr also matches the terminating NUL, and the scan
        // would run past the end of the text.
        while (*p && strchr("-+ #0", *p))
            ++p;
        int digits = 0;
        while (*p >= '0' && *p <= '9')
            ++p, ++digits;
        // Precision, "*" and length modifiers such as "l" fail here too, so an accepted conversion
        // takes exactly one int-sized argument.
        if (digits > 3 || !*p || !strchr("diouxX", *p))
            return false;
        ++p;
        parts.conversion.assign(start, p);
        found = true;
        literal = &parts.suffix;
    }
    return found;
}

}  // namespace

bool IsReplyNameTemplate(const CStr& text)
{
    TemplateParts parts;
    return SplitTemplate(text.c_str(), parts);
}

CStr FormatReplyNameTemplate(const CStr& text, int number)
{
    TemplateParts parts;
    if (!SplitTemplate(text.c_str(), parts))
        return CStr();
    // A width has at most three digits, so the padded number is at most 999 characters and fits.
    // Prefix and suffix are joined outside printf and need no escaping.
    char digits[1024];
    // The conversion was checked above: one integer, flags and a width.
    snprintf(digits, sizeof digits, parts.conversion.c_str(), number);
    std::string name = parts.prefix + digits + parts.suffix;
    if (name.size() > 1023)
        name.resize(1023);
    return CStr(name.c_str());
}

// ---------------------------------------------------------------------------

CDlgOptions::CDlgOptions(int number, const CStr& playerTemplate, const CStr& npcTemplate, CWnd* parent)
    : CDialog(IDD, parent), m_Number(number), m_PlayerTemplate(playerTemplate), m_NpcTemplate(npcTemplate)
{
    RegisterReplyDialogTemplates();
}

const mfc::MessageMap* CDlgOptions::GetMessageMap() const
{
    static const mfc::MessageMap map(CDialog::GetMessageMap(), {
        mfc::Control(EN_CHANGE, IDC_NUMBER, &CDlgOptions::OnEnChangeNumber),
        mfc::Control(EN_CHANGE, IDC_PLAYER_TEMPLATE, &CDlgOptions::OnEnChangePlayerTemplate),
        mfc::Control(EN_CHANGE, IDC_NPC_TEMPLATE, &CDlgOptions::OnEnChangeNpcTemplate),
    });
    return &map;
}

void CDlgOptions::DoDataExchange(CDataExchange* dx)
{
    CDialog::DoDataExchange(dx);
    DDX_Control(dx, IDC_NUMBER, m_NumberEdit);
    DDX_Control(dx, IDC_NUMBER_SPIN, m_NumberSpin);
    DDX_Control(dx, IDC_PLAYER_TEMPLATE, m_PlayerTemplateEdit);
    DDX_Control(dx, IDC_NPC_TEMPLATE, m_NpcTemplateEdit);
}

BOOL CDlgOptions::OnInitDialog()
{
    CDialog::OnInitDialog();
    // Copied first because writing the number field raises EN_CHANGE, and OnEnChangeNumber then
    // overwrites m_Number.
    const int number = m_Number;
    m_NumberSpin.SetRange32(0, 32767);
    m_NumberSpin.SetBuddy(&m_NumberEdit);
    // The spin writes its position into the number field, so it starts at
    // the number and the field is written last: the dialog shows the
    // number it was given, not the spin's 0.
    m_NumberSpin.SetPos32(number < 0 ? 0 : number > 32767 ? 32767 : number);
    // The field gets the number unclamped: for 40000 the spin stands at 32767 while the field
    // shows 40000.
    m_NumberEdit.SetWindowText(CStr(number).c_str());
    m_PlayerTemplateEdit.SetWindowText(m_PlayerTemplate.c_str());
    m_NpcTemplateEdit.SetWindowText(m_NpcTemplate.c_str());
    return TRUE;
}

// Each edit updates the member at once, even if the dialog is cancelled later, so the getters'
// values count only after IDOK. Text without a leading number gives 0, and so does a negative one.
void CDlgOptions::OnEnChangeNumber()
{
    CStr text = GetWindowTextCStr(&m_NumberEdit);
    errno = 0;
    // On overflow strtol answers the limit of long with the matching sign, which selects 0 or
    // INT_MAX below. Where long is 32 bits, only errno reveals the overflow.
    long value = strtol(text.c_str(), nullptr, 10);
    if (errno == ERANGE || value > INT_MAX)
        value = value < 0 ? 0 : INT_MAX;
    m_Number = value < 0 ? 0 : static_cast<int>(value);
}

void CDlgOptions::OnEnChangePlayerTemplate()
{
    m_PlayerTemplate = GetWindowTextCStr(&m_PlayerTemplateEdit);
}

void CDlgOptions::OnEnChangeNpcTemplate()
{
    m_NpcTemplate = GetWindowTextCStr(&m_NpcTemplateEdit);
}

// Checks the members that the change handlers keep in step with the fields. The first bad template
// is reported, its field gets the focus and the dialog stays open.
void CDlgOptions::OnOK()
{
    struct Field
    {
        const CStr& text;
        CEdit& edit;
    };
    for (const Field& f : {Field{m_PlayerTemplate, m_PlayerTemplateEdit}, Field{m_NpcTemplate, m_NpcTemplateEdit}})
        if (!IsReplyNameTemplate(f.text))
        {
            MessageBox((CStr("Неверный шаблон имени реплики \"") + f.text +
                        "\".\nШаблон должен содержать ровно одно целое число, например Dlg_pl_%06d "
                        "(знак процента записывается как %%).")
                           .c_str(),
                       "Ошибка", MB_OK | MB_ICONERROR);
            GotoDlgCtrl(&f.edit);
            return;
        }
    CDialog::OnOK();
}
