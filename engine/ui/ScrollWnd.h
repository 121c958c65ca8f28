#pragma once
// ScrollWnd: the in-game scroll bar, a track with a draggable thumb between
// two arrow buttons, drawn from the theme's scroll style of the window's
// scroll pane name. It keeps a scrollable range in pixels and a position
// 0..1 along it, and reports changes of the position to its parent
// (notification 5). The list boxes create one as their vertical bar.
//
// The bar and its arrow buttons are made by code, never saved into a
// layout. The style is looked up at every use; without one the bar has no
// track and draws nothing.

#include "ui/ButtonWnd.h"

class ScrollStyle;

// The arrow buttons (ids 256 previous, 257 next): buttons that do not take
// the focus and pass mouse input other than the left button on to the bar.
// They report the ButtonWnd class record.
class ScrollArrowButton : public ButtonWnd
{
public:
    ScrollArrowButton();
    ~ScrollArrowButton() override;
    int OnLButton(int down, const WndPoint& point) override;
};

class ScrollWnd : public Wnd
{
public:
    DECLARE_RTCLASS(ScrollWnd)

    enum
    {
        PREV_BUTTON_ID = 256,
        NEXT_BUTTON_ID = 257,
    };

    ScrollWnd();
    // The base part; the bar's own state as constructed, no buttons.
    ScrollWnd(const ScrollWnd& other);
    ~ScrollWnd() override;

    Object* Clone() override;
    // Setup(rect, vertical): text, style and id are not used.
    int Create(const CStr& text, uint32_t style, const WndRect& rect, int id) override;
    void SetRect(const WndRect& rect, bool setBase) override;
    int Draw(const WndDrawContext& ctx) override;
    int OnMouseMove(const WndPoint& point, const WndPoint& delta) override;
    int OnLButton(int down, const WndPoint& point) override;
    int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param) override;
    void Show(bool visible) override;
    void Enable(bool enabled) override;
    void SetScrollPaneName(const CStr& name) override;

    // Creates the bar with its current style, id 0, and its two buttons.
    int Setup(const WndRect& rect, bool vertical);
    // The range is what the content exceeds the view by (0 when it fits).
    void SetContentSize(float width, float height);
    // Sends nothing.
    void SetOffset(float pixels);
    float GetOffset() const { return m_range * m_position; }
    float GetRange() const { return m_range; }
    float GetPosition() const { return m_position; }
    float GetThumbLength() const { return m_thumbLength; }
    bool IsVertical() const { return m_vertical != 0; }
    ScrollArrowButton* GetPrevButton() const { return m_prevButton; }
    ScrollArrowButton* GetNextButton() const { return m_nextButton; }
    // In the bar's own coordinates; empty without a style.
    WndRect GetTrackRect() const;
    WndRect GetThumbRect() const;

private:
    ScrollStyle* Style() const;
    void PlaceButtons();

    int m_vertical = 0;
    bool m_dragging = false;
    float m_range = 0.0f;
    float m_position = 0.0f;
    float m_thumbLength = 0.0f;
    float m_grabOffset = 0.0f;
    ScrollArrowButton* m_prevButton = nullptr;
    ScrollArrowButton* m_nextButton = nullptr;
};
