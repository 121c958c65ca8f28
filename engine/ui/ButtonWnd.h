#pragma once
// ButtonWnd: the in-game push button, drawn with a pane of the theme or with
// four images (normal, mouse over, pressed, disabled); it plays the click
// sound on a press and reports a click (notification 1) to its parent on
// the release, or on Enter or Space.
//
// CheckWnd: a button with a checked state that flips on every mouse press
// and picks one of two panes; drawn as a square box at the left edge with
// the caption to its right.
//
// Ownership: every image id the button holds carries one render-device
// reference, given back when it is replaced and when the button goes.

#include "ui/Wnd.h"

class ButtonWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ButtonWnd)

    ButtonWnd();
    // The base part; images none, own flags as constructed.
    ButtonWnd(const ButtonWnd& other);
    ~ButtonWnd() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int DrawPane(const WndDrawContext& ctx, uint32_t colour) override;
    int Draw(const WndDrawContext& ctx) override;
    int OnMouseEnter() override;
    int OnMouseLeave() override;
    int OnLButton(int down, const WndPoint& point) override;
    int OnKey(int keyWord, int scanCode, bool down) override;
    int OnKillFocus() override;
    int OnSetFocus() override;
    float GetPaneEdgeWidth() override;

    // Takes a reference on each id given, drops those held; the pressed,
    // over and disabled images that are negative become the normal one.
    // Answers 1.
    int SetImages(int normal, int down, int in, int disabled);
    void ReleaseImages();
    bool IsImaged() const { return m_isImaged != 0; }
    // Draws with the pane again; the images stay held.
    void ResetImaged() { m_isImaged = 0; }
    int GetImage() const { return m_image; }
    int GetImageIn() const { return m_imageIn; }
    int GetImageDown() const { return m_imageDown; }
    int GetImageDisabled() const { return m_imageDisabled; }
    void SetClickSound(bool on) { m_clickSound = on; }

protected:
    // Whether the button has a disabled look of its own (else it is drawn
    // in the palette's disabled colour).
    bool HasDisabledLook() const;
    // The negative pressed, over and disabled images become the normal one.
    void FillMissingImages();

    int m_isImaged = 0;
    int m_mouseOver = 0;
    int m_image = -1;
    int m_imageIn = -1;
    int m_imageDown = -1;
    int m_imageDisabled = -1;
    bool m_clickSound = true;
};

class CheckWnd : public ButtonWnd
{
public:
    DECLARE_RTCLASS(CheckWnd)

    CheckWnd();
    // As ButtonWnd's; the pane names empty.
    CheckWnd(const CheckWnd& other);
    ~CheckWnd() override;

    Object* Clone() override;
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    int DrawPane(const WndDrawContext& ctx, uint32_t colour) override;
    int DrawCaption(const WndDrawContext& ctx) override;
    int OnLButton(int down, const WndPoint& point) override;

    // Stores the value and takes the pane of that state.
    void SetChecked(int value);
    int IsChecked() const { return m_isChecked; }
    void SetCheckedPaneName(const CStr& name) { m_checkedPaneName = name; }
    void SetUncheckedPaneName(const CStr& name) { m_uncheckedPaneName = name; }
    const CStr& GetCheckedPaneName() const { return m_checkedPaneName; }
    const CStr& GetUncheckedPaneName() const { return m_uncheckedPaneName; }
    // The window's x and y, its height as the side.
    WndRect GetBoxRect() const;

private:
    int m_isChecked = 0;
    CStr m_checkedPaneName;
    CStr m_uncheckedPaneName;
};
