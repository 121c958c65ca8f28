#pragma once
// CDlgOptions: the reply page's settings, the number from which default
// reply names are counted and the two name templates (PLAYER and NPC).
//
// A name template is a printf-style text with exactly one integer
// conversion (d, i, u, o, x or X, with flags and a width of at most three
// digits); "%%" stands for a percent sign. Any other template is refused on
// OK with a message, and the formatter below answers the empty text for it,
// so a template never reaches printf unchecked.
#include "ReplyPageIds.h"
#include "core/stringqel.h"
#include "mfc/mfc.h"

// Whether the text is a name template as above.
bool IsReplyNameTemplate(const CStr& text);
// The template with the number put in; empty for a text that is no template.
// The name is cut to 1023 characters.
CStr FormatReplyNameTemplate(const CStr& text, int number);

class CDlgOptions : public CDialog
{
public:
    enum { IDD = IDD_OPTIONS };

    CDlgOptions(int number, const CStr& playerTemplate, const CStr& npcTemplate, CWnd* parent = nullptr);

    int GetNumber() const { return m_Number; }
    const CStr& GetPlayerTemplate() const { return m_PlayerTemplate; }
    const CStr& GetNpcTemplate() const { return m_NpcTemplate; }

    BOOL OnInitDialog() override;
    void OnOK() override;
    void DoDataExchange(CDataExchange* dx) override;

protected:
    const mfc::MessageMap* GetMessageMap() const override;
    void OnEnChangeNumber();
    void OnEnChangePlayerTemplate();
    void OnEnChangeNpcTemplate();

private:
    int m_Number;
    CStr m_PlayerTemplate;
    CStr m_NpcTemplate;
    CEdit m_NumberEdit;
    CSpinButtonCtrl m_NumberSpin;
    CEdit m_PlayerTemplateEdit;
    CEdit m_NpcTemplateEdit;
};
