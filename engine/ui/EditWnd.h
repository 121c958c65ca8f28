#pragma once
// EditWnd: the one-line in-game text entry field. It edits the window's
// caption in place; since captions carry text markup, the cursor counts
// visible characters and typed markup characters are stored escaped
// ("#" before them). Every change of the text is reported to the parent
// (notification 5, posted).
//
// Visible characters of the raw text: a character outside "|@$#&" is
// visible; "#" followed by a markup character shows that character (so
// "##" shows "#"), and before an ordinary one is itself invisible; an
// unescaped "@" with at least 8 characters after it starts a colour code,
// invisible with those 8 (else only the "@" is invisible); "|", "$" and
// "&" unescaped are invisible.
//
// Key codes 32-255 are characters of the UI code page.

#include "ui/Wnd.h"

class EditWnd : public Wnd
{
public:
    DECLARE_RTCLASS(EditWnd)

    EditWnd();
    // The base part; the field's own state as constructed.
    EditWnd(const EditWnd& other);
    ~EditWnd() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int SetText(const CStr& text) override;
    int Draw(const WndDrawContext& ctx) override;
    int OnLButton(int down, const WndPoint& point) override;
    int OnKey(int keyWord, int scanCode, bool down) override;
    int OnActivate(bool active) override;

    static const char* GetMarkupChars() { return "|@$#&"; }
    CStr GetVisibleText() const;
    int GetVisibleLength() const;
    // The raw offset of visible character n; the raw length when there is
    // no such character, 0 for a negative n.
    int GetTextOffset(int n) const;
    // Removes visible character n with its escaping "#".
    void DeleteVisibleChar(int n);
    int MoveCursorLeft();
    int MoveCursorRight();
    // 1 when n is within 0 .. visible length; else the cursor goes to the
    // end and the answer is 0.
    int SetCursor(int n);
    int GetCursor() const { return m_cursor; }
    void SetCursorColorIndex(int index);
    int GetCursorColorIndex() const { return m_cursorColorIndex; }
    const CStr& GetCursorColor() const { return m_cursorColor; }
    void SetSelectAll(bool on) { m_selectAll = on ? 1 : 0; }
    bool IsSelectAll() const { return m_selectAll != 0; }
    // Where the cursor glyph is drawn: the width of the raw text before
    // the cursor, on one line.
    float GetCursorX();

private:
    // Raw offset where text typed before visible character n goes: before
    // the "#" that escapes it.
    int InsertOffset(int n) const;

    uint8_t m_selectAll = 0;
    int m_cursor = 0;
    int m_cursorColorIndex = 1;
    CStr m_cursorColor;
};
