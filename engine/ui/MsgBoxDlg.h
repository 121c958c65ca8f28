#pragma once
// MsgBoxDlg: the in-game message box, a modal window with an optional title
// line, an optional message text and a row of zero to three standard
// buttons. It lays itself out when the station shows it, sizes itself
// around its contents, optionally centres itself on its parent, and ends
// its run with the button's code: 1 OK or Yes, 2 No, 3 Cancel. Escape
// answers OK in an OK box, No in a Yes-No box and Cancel otherwise.
//
// ArtDlg adds a picture left of the text and a sound that plays while the
// box is shown; every texture and sound it takes is given back when it
// goes.
//
// Both are made by class name, initialised, run with WndStation::DoModal
// and destroyed by their creator.

#include "ui/ModalWnd.h"

class GlyphButton;
class ImageWnd;

// Box style bits.
enum MsgBoxStyle
{
    MBS_BUTTONS = 0x3,     // 0 none, 1 OK, 2 Yes and No, 3 Yes, No and Cancel
    MBS_CENTRE = 0x8,      // centre on the parent once laid out
    MBS_SOUND_LOOP = 0x10, // art dialog: with bits 12-31, the sound's play flags
};

class MsgBoxDlg : public ModalWnd
{
public:
    DECLARE_RTCLASS(MsgBoxDlg)

    MsgBoxDlg();
    ~MsgBoxDlg() override;
    // A new box with the constructor's defaults.
    Object* Clone() override;
    // Clicks end the box with the sender's id while it runs.
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    bool OnInitModal() override;
    // 3 becomes 1 in an OK box and 2 in a Yes-No box.
    int EndModal(int result) override;

    // The window (style 0xCE08, id 3) and the box's settings; 0 when the
    // window cannot be created.
    int Init(const CStr& title, const CStr& text, const WndRect& rect, int boxStyle, float textWidth);
    void CenterOnParent();
    // The row of the box style's buttons at y, centred in the box's width
    // (from x 25 when it does not fit).
    void CreateButtonRow(float y);

    int GetBoxStyle() const { return m_boxStyle; }
    GlyphButton* GetButton(int i) const { return i >= 0 && i < 3 ? m_buttons[i] : nullptr; }
    Wnd* GetTitleWnd() const { return m_titleWnd; }
    Wnd* GetTextWnd() const { return m_textWnd; }

protected:
    // The layout of OnInitModal; a picture of picture width moves the text
    // right and narrows it.
    void Layout(Wnd* picture);

    GlyphButton* m_buttons[3] = {nullptr, nullptr, nullptr};
    int m_boxStyle = 0;
    CStr m_text;
    CStr m_title;
    float m_textWidth = 1000.0f;  // widest line of the title and text before they wrap, units
    Wnd* m_titleWnd = nullptr;
    Wnd* m_textWnd = nullptr;
};

class ArtDlg : public MsgBoxDlg
{
public:
    DECLARE_RTCLASS(ArtDlg)

    ArtDlg();
    // Stops the sound that plays, gives back the sound and the texture.
    ~ArtDlg() override;
    Object* Clone() override;
    // The layout with the picture, then the sound starts.
    bool OnInitModal() override;

    // MsgBoxDlg::Init, then the sound (while "snd_Enable" is on) and the
    // picture; 1 once the window exists, whatever failed to load.
    int Init(const CStr& title, const CStr& text, const CStr& imageFile, const CStr& soundName, const WndRect& rect,
             int boxStyle, float textWidth);

    int GetTexture() const { return m_texture; }
    ImageWnd* GetImageWnd() const { return m_imageWnd; }
    int GetSound() const { return m_sound; }
    int GetSoundChannel() const { return m_soundChannel; }

private:
    int m_texture = -1;
    ImageWnd* m_imageWnd = nullptr;
    CStr m_soundName;
    int m_sound = -1;
    int m_soundChannel = -1;
};

// The width of a standard button of the kinds given: the schema's button
// width, raised to the widest caption reference ("^" name "^"), truncated.
int StandardButtonWidth(const int* kinds, int count);
