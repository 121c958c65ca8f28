#pragma once
// Wnd: the base of every in-game window, and of the window station.
//
// A window is an Object with a rectangle in its parent's coordinates
// (virtual units, a 1024 x 768 screen), a style word, a caption, a tooltip
// text, a themed pane or a texture, text colours, a font and a place in the
// window tree whose root is the station (g_WndStation). It supplies the
// default behaviour of every window: attach and detach with a removal that
// a hide animation may defer, mouse and key handlers that turn input into
// notifications to the parent, focus and activation hooks, dragging, the
// per-frame update that drives tooltips and animations, and the default
// drawing of pane and caption.
//
// Ownership: a window owns its strings, its texture reference, its tooltip
// pane and its children (the Object child list; a child whose reference
// count is 0 is deleted with its parent). Destroying a window unlinks it at
// once, whatever animation it plays, and makes the station forget it.
// Handlers may destroy windows: the station and the tree walks never hold
// a raw pointer across a call into a window, they hold a WndRef.
//
// Main thread only; nothing is locked.

#include "core/AIParam.h"
#include "core/KernelAlloc.h"
#include "core/clazz.h"
#include "core/stringqel.h"
#include "ui/WndAnimation.h"
#include "ui/WndRect.h"

#include <cstdint>
#include <vector>

class Cursor;
class WndStation;

// Style bits.
enum WndStyle : uint32_t
{
    WS_NOT_DRAWN = 0x1,
    WS_DISABLED = 0x2,
    WS_DIGITS_ONLY = 0x80,  // edit field
    WS_DRAGGABLE = 0x8,
    WS_DRAG_CLAMPED = 0x10,
    WS_PASS_MOUSE = 0x20,
    WS_NO_PANE = 0x40,
    WS_MOUSE_TRANSPARENT = 0x100,
    WS_VISIBLE = 0x200,
    WS_CAPTION_HCENTRE = 0x400,
    WS_CAPTION_VCENTRE = 0x800,
    WS_TAKES_FOCUS = 0x1000,
    WS_FOCUSABLE = 0x2000,
    WS_ACTIVATE_CHILD = 0x4000,
    WS_SHADOW = 0x8000,
    WS_DEFAULT_BUTTON = 0x10000,
    WS_DOUBLE_CLICKS = 0x20000,
    WS_NOTIFY_MOUSE = 0x40000,
    WS_DRAWN_DISABLED = 0x80000,
    WS_PASS_NOTIFY = 0x100000,
    WS_SELECT_ALL = 0x200000,  // edit field
    WS_NOTIFY_NOW = 0x400000,
};

// Notification codes a window reports to its parent.
enum WndNotifyCode
{
    WN_CLICK = 1,
    WN_RCLICK = 2,
    WN_MCLICK = 3,
    WN_DOUBLE_CLICK = 4,
    WN_VALUE_CHANGED = 5,
    WN_SELECTION_CHANGING = 6,
    WN_MOUSE_ENTER = 7,
    WN_MOUSE_LEAVE = 8,
};

// The property id of the tooltip text.
enum { WND_PROPERTY_TIP = 0x4000 };

class Wnd;

// A window pointer that knows whether its window still exists: Get answers
// null once the window was destroyed, also when a new window took its
// address.
class WndRef
{
public:
    WndRef() {}
    WndRef(Wnd* wnd);
    Wnd* Get() const;

private:
    Wnd* m_wnd = nullptr;
    uint64_t m_serial = 0;
};

class Wnd : public Object
{
public:
    DECLARE_RTCLASS(Wnd)

    template <class T>
    using Vector = std::vector<T, KernelAllocator<T>>;

    Wnd();
    // See Clone: the copy starts unregistered, not created, without tooltip
    // pane, texture, animations or pending removal.
    Wnd(const Wnd& other);
    ~Wnd() override;

    // ---- Object
    Object* Clone() override;
    bool GetPropertyIds(std::set<int>& ids) override;
    // The layout attributes of every window (uiSerialization.cpp); window
    // classes read and write their own after these.
    bool ReadFromXmlNode(XmlDocument* doc, XmlNode* node) override;
    bool SaveToXmlNode(XmlDocument* doc, XmlNode* node) override;
    // Refuses a child that is not a window or whose OnAttach refuses; a
    // child whose removal was deferred is taken back (its show animation
    // turns it round).
    bool AddChild(Object* child) override;
    // False when a hide animation defers the removal: the child stays
    // linked until the animation ends (message 42).
    bool RemoveChild(Object* child) override;

    // ---- properties by id (the layouts' text form); 0x4000 is the tip
    virtual bool SetPropertyFromString(int id, const CStr& text);
    virtual bool GetPropertyAsString(int id, CStr& text);

    // ---- window operations
    virtual void SetPaneName(const CStr& name);
    virtual void SetPaneFlags(int flags) { m_paneFlags = flags; }
    // 0 out, 1 down, 2 over, 3 disabled.
    virtual void SetPaneState(int state) { m_paneState = state; }
    // Marks the window created, sets the caption with its string references
    // expanded, the rectangle, base origin and id, a non-zero style, and
    // registers the window with the station. Answers 1.
    virtual int Create(const CStr& text, uint32_t style, const WndRect& rect, int id);
    virtual int SetText(const CStr& text);
    virtual CStr GetText() const { return m_caption; }
    virtual WndRect GetRect() const { return m_org; }
    // In the window's own coordinates.
    virtual WndRect GetClientRect();
    virtual void SetRect(const WndRect& rect, bool setBase);
    // At least four values (left, top, right, bottom); fewer is misuse:
    // asserted, the old edges stay.
    virtual void SetClientEdgesList(const Vector<float>& edges);
    virtual void SetClientEdges(float left, float top, float right, float bottom);
    // Unlinks at once, whatever animation plays.
    virtual bool RemoveChildNow(Wnd* child);
    virtual int OnAttach();
    virtual int OnAttached();
    virtual int OnDetach();
    virtual int OnDetached();
    virtual bool SetTextureById(int id);
    virtual bool SetTextureByName(const CStr& name);
    virtual int DrawPane(const WndDrawContext& ctx, uint32_t colour);
    virtual int DrawCaption(const WndDrawContext& ctx);
    virtual int Draw(const WndDrawContext& ctx);
    virtual int DrawOver(const WndDrawContext& ctx);
    // Real time and frame time in milliseconds.
    virtual int Update(uint32_t timeMs, uint32_t deltaMs);
    virtual int OnDisplayReset() { return 1; }
    virtual int OnMouseEnter();
    virtual int OnMouseLeave();
    virtual int OnMouseMove(const WndPoint& point, const WndPoint& delta);
    virtual int OnLButton(int down, const WndPoint& point);
    virtual int OnRButton(int down, const WndPoint& point);
    virtual int OnMButton(int down, const WndPoint& point);
    virtual int OnDoubleClick(const WndPoint& firstPoint, const WndPoint& point);
    virtual int OnClick(const WndPoint& point);
    virtual int OnMouseWheel(int delta, const WndPoint& point);
    virtual int OnKey(int keyWord, int scanCode, bool down);
    virtual int OnKillFocus();
    virtual int OnSetFocus();
    virtual int OnNotify(Wnd* sender, int senderId, int code, const AIParam& param);
    virtual int OnActivate(bool active);
    virtual void SetCursorVisible(bool visible) { m_cursorVisible = visible; }
    virtual bool IsCursorVisible() const { return m_cursorVisible; }
    // The station's default cursor; true.
    virtual bool GetCursor(Cursor& cursor);
    virtual void Show(bool visible);
    virtual void Enable(bool enabled);
    virtual void SetFormat(int format) { m_format = format; }
    virtual int SetFont(const CStr& face, float height, int useNameAsIs, unsigned styleOrFallback, unsigned codePage);
    virtual int SetFontIndex(int index);
    virtual void SetTextColorIndex(uint32_t colour);
    virtual void SetDisabledTextColorIndex(uint32_t colour);
    virtual void SetWndColor(uint32_t colour) { m_wndColor = colour; }
    virtual void SetScrollPaneName(const CStr& name);
    virtual float GetPaneEdgeWidth();
    virtual bool Hook1() { return true; }
    virtual bool Hook2(int) { return true; }
    virtual bool Hook3(int, int) { return true; }
    virtual bool Hook4(int, int) { return true; }
    virtual bool Hook5(int, int) { return true; }
    virtual void SetUserFlag() { m_userFlags |= 4; }

    // ---- plain operations
    bool IsCreated() const { return m_created != 0; }
    bool IsVisible() const { return (m_style & WS_VISIBLE) != 0; }
    // Disabled, or only drawn as if it were.
    bool IsDrawnDisabled() const { return (m_style & (WS_DISABLED | WS_DRAWN_DISABLED)) != 0; }
    uint32_t GetStyle() const { return m_style; }
    void SetStyle(uint32_t style) { m_style = style; }
    int GetId() const { return m_id; }
    int GetOrder() const { return m_order; }
    void SetOrder(int order) { m_order = order; }
    int GetStationHandle() const { return m_stationHandle; }
    void SetStationHandle(int handle) { m_stationHandle = handle; }
    int GetTextureId() const { return m_texture; }
    const CStr& GetTip() const { return m_tip; }
    void SetTip(const CStr& tip) { m_tip = tip; }
    int GetFontIndex() const { return m_font; }
    int GetFormat() const { return m_format; }
    int GetWrap() const { return m_wrap; }
    void SetWrap(int wrap) { m_wrap = wrap; }
    const CStr& GetPaneName() const { return m_paneName; }
    const CStr& GetScrollPaneName() const { return m_scrollPaneName; }
    const Vector<float>& GetClientEdges() const { return m_clientEdges; }
    const CStr& GetTextColorMarkup() const { return m_textColorMarkup; }
    const CStr& GetDisabledTextColorMarkup() const { return m_disabledTextColorMarkup; }
    bool HasFocusFlag() const { return m_hasFocus != 0; }
    bool IsMouseOver() const { return m_mouseOver != 0; }
    int GetPressedButtons() const { return m_pressedButtons; }
    bool IsDragging() const { return m_dragging != 0; }
    int GetTooltipTimer() const { return m_tooltipTimer; }
    Wnd* GetTooltipWindow() const { return m_tooltipWindow; }
    bool IsPendingRemoval() const { return m_pendingRemoval != 0; }
    bool IsAncestorPendingRemoval() const { return m_ancestorPending != 0; }
    int GetSoundHandle() const { return m_soundHandle; }
    bool IsAdoptedForModal() const { return m_adopted != 0; }
    void SetAdoptedForModal(bool adopted) { m_adopted = adopted ? 1 : 0; }
    // The face name, kept under the forced-font rule.
    int SetFontName(const CStr& face);
    CStr GetFontName() const { return m_fontName; }
    Wnd* GetParentWnd() const;
    // Whether this window is the station or lies below it.
    bool IsLive() const;

    void Register();
    void Unregister();
    int DoModal();

    WndPoint LocalToScreen(const WndPoint& point) const;
    WndRect LocalToScreenRect(const WndRect& rect) const;
    WndPoint ScreenToLocal(const WndPoint& point) const;
    WndPoint ToParentCoords(const WndPoint& point) const;
    bool ContainsScreenPoint(const WndPoint& point) const;

    int NotifyParent(int code, const AIParam& param, bool sendNow);
    int PassNotifyToParent(Wnd* sender, int senderId, int code, const AIParam& param);
    Wnd* FocusNext(Wnd* current, bool backward);
    void FitToText(int fontIndex, float maxWidth);
    void FitToChildren();

    void BeginDrag(const WndPoint& point);
    void DragTo(const WndPoint& point);
    void DragMove(const WndPoint& point);
    void EndDrag(bool keep, const WndPoint& point);

    void MoveChildToFront(Wnd* child);
    Wnd* FindChildById(int id) const;
    void SetBaseOrigin(const WndPoint& point) { m_baseOrigin = point; }
    WndPoint GetBaseOrigin() const { return m_baseOrigin; }

    // ---- tooltips (Wnd_tooltip.cpp)
    Wnd* CreateTooltipWindow();
    void DestroyTooltip();
    // The station dropped the pane it showed for this window.
    void ForgetTooltipWindow() { m_tooltipWindow = nullptr; m_tooltipTimer = -1; }

    // ---- animations (Wnd_animation.cpp)
    const AnimationRecord& GetShowAnimation() const { return m_showAnim; }
    const AnimationRecord& GetHideAnimation() const { return m_hideAnim; }
    const AnimationRecord& GetCurrentAnimation() const { return m_curAnim; }
    void SetShowAnimation(const AnimationRecord& record);
    void SetHideAnimation(const AnimationRecord& record);
    void EnableShowAnimation(bool on) { m_showAnim.enabled = on; }
    void EnableHideAnimation(bool on) { m_hideAnim.enabled = on; }
    void SetShowImmediate(bool on) { m_showAnim.immediate = on; }
    void SetHideImmediate(bool on) { m_hideAnim.immediate = on; }
    bool StartAnimation(const AnimationRecord& record, bool fromCurrent);
    bool AnimationStep(uint32_t timeMs, uint32_t deltaMs);
    void StopAnimation(bool sendNow);
    void ResetAnimation(bool restoreBase);
    bool IsAnimating() const;
    void StopSound();

    // Whether a window with this serial number exists (WndRef).
    static bool IsLiveSerial(uint64_t serial);
    uint64_t GetSerial() const { return m_serial; }

protected:
    // Sets or clears the pending flags of the removal bookkeeping.
    void SetAncestorPendingBelow(bool pending);
    void RunTooltipTimer(uint32_t deltaMs);
    // The forced-font rule: true when the font became the forced one.
    bool ApplyForcedFont();
    WndDrawContext ShadowContext(const WndDrawContext& ctx) const;

    int m_created = 0;
    int m_dragging = 0;
    WndPoint m_grabPoint;
    WndPoint m_lastDragPoint;
    WndPoint m_parentGrabPoint;
    WndPoint m_dragOrigin;
    CStr m_tip;
    int m_tooltipTimer = -1;
    Wnd* m_tooltipWindow = nullptr;
    Wnd* m_scrollBars[2] = {nullptr, nullptr};
    int m_order = -1;
    CStr m_caption;
    uint32_t m_style = WS_VISIBLE;
    WndRect m_org;
    Vector<float> m_clientEdges;
    uint32_t m_wndColor = 0;
    uint32_t m_textColor = 0xFFFFFFFFu;
    uint32_t m_textColorDisabled = 0xFF7F7F7Fu;
    CStr m_textColorMarkup;
    CStr m_disabledTextColorMarkup;
    uint8_t m_hasFocus = 0;
    uint8_t m_mouseOver = 0;
    int m_id = 0;
    CStr m_backimage;
    int m_texture = -1;
    CStr m_paneName;
    int m_paneFlags = 7;
    int m_paneState = 0;
    uint8_t m_pressedButtons = 0;
    uint8_t m_cursorVisible = 1;
    uint8_t m_adopted = 0;
    int m_wrap = 2;
    int m_format = 1;
    int m_font = 0;
    int m_userFlags = 0;
    CStr m_scrollPaneName;
    CStr m_fontName;
    int m_stationHandle = -1;
    AnimationRecord m_showAnim;
    AnimationRecord m_hideAnim;
    AnimationRecord m_curAnim;
    uint8_t m_pendingRemoval = 0;
    uint8_t m_ancestorPending = 0;
    WndPoint m_baseOrigin;
    int m_soundHandle = -1;

private:
    void Teardown();
    uint64_t m_serial;
};

// The station, or null before one is constructed and after it is gone.
WndStation* GetWndStation();
// The host the UI talks to: the station's, else the UI server's; null
// without either.
class UiHost;
UiHost* CurrentUiHost();
// The render device of that host, or null.
class RenderDevice;
RenderDevice* UiRenderDevice();
