// Wnd's show and hide animations.
#include "ui/Wnd.h"

#include "core/Kernel.h"
#include "core/Timer.h"
#include "plugins/SoundDevice.h"
#include "ui/GfxServer.h"
#include "ui/UiHost.h"
#include "ui/WndStation.h"

#include <cmath>

namespace {

const float kEpsilon = 1.1920929e-7f;

// The epsilon under the root prevents a division by zero: (0, 0) stays (0, 0), while (3, 4)
// becomes about (0.6, 0.8). AnimationStep relies on the zero result to notice that the end is
// reached.
WndPoint Normalised(const WndPoint& d)
{
    float len = std::sqrt(d.x * d.x + d.y * d.y + kEpsilon);
    return WndPoint(d.x / len, d.y / len);
}

SoundDevice* UiSoundDevice()
{
    UiHost* host = g_WndStation ? g_WndStation->GetHost() : nullptr;
    return host ? host->GetSoundDevice() : nullptr;
}

// The type's start point (when not from the current position) and end point.
void TypePoints(int type, const WndRect& parent, const WndRect& own, const WndPoint& base, WndPoint& start,
                WndPoint& end)
{
    float W = own.width, H = own.height, PW = parent.width, PH = parent.height, x = own.x, y = own.y;
    // The plain types enter from outside the parent and end at base; the BEYOND types leave from
    // base. For a window 200 wide in a parent 800 wide, ANIM_TO_LEFT starts at x = 800 and
    // ANIM_TO_BEYOND_LEFT ends at x = -200, both just out of view.
    switch (type)
    {
    case ANIM_TO_LEFT: start = WndPoint(PW, y); end = base; break;
    case ANIM_TO_BEYOND_LEFT: start = base; end = WndPoint(-W, y); break;
    case ANIM_TO_RIGHT: start = WndPoint(-W, y); end = base; break;
    case ANIM_TO_BEYOND_RIGHT: start = base; end = WndPoint(PW, y); break;
    case ANIM_TO_TOP: start = WndPoint(x, PH); end = base; break;
    case ANIM_TO_BEYOND_TOP: start = base; end = WndPoint(x, -H); break;
    case ANIM_TO_BOTTOM: start = WndPoint(x, -H); end = base; break;
    case ANIM_TO_BEYOND_BOTTOM: start = base; end = WndPoint(x, PH); break;
    case ANIM_TO_LEFTTOP: start = WndPoint(PW, PH); end = base; break;
    case ANIM_TO_BEYOND_LEFTTOP: start = base; end = WndPoint(-W, -H); break;
    case ANIM_TO_LEFTBOTTOM: start = WndPoint(PW, -H); end = base; break;
    case ANIM_TO_BEYOND_LEFTBOTTOM: start = base; end = WndPoint(-W, PH); break;
    case ANIM_TO_RIGHTTOP: start = WndPoint(-W, PH); end = base; break;
    case ANIM_TO_BEYOND_RIGHTTOP: start = base; end = WndPoint(PW, -H); break;
    case ANIM_TO_RIGHTBOTTOM: start = WndPoint(-W, -H); end = base; break;
    case ANIM_TO_BEYOND_RIGHTBOTTOM: start = base; end = WndPoint(PW, PH); break;
    default: break;  // USER keeps the record's points
    }
}

}  // namespace

// The kind is forced, whatever the given record says; SetHideAnimation does the same for its own
// kind.
void Wnd::SetShowAnimation(const AnimationRecord& record)
{
    m_showAnim = record;
    m_showAnim.kind = ANIM_KIND_SHOW;
}

void Wnd::SetHideAnimation(const AnimationRecord& record)
{
    m_hideAnim = record;
    m_hideAnim.kind = ANIM_KIND_HIDE;
}

bool Wnd::IsAnimating() const
{
    return g_WndStation && IsDescendantOf(g_WndStation) && m_curAnim.IsUsable();
}

// Returns true if the animation started or, for an immediate one, has already jumped to its end.
// The window moves to the start point at once, and AnimationStep does the rest.
bool Wnd::StartAnimation(const AnimationRecord& record, bool fromCurrent)
{
    // Works on a copy, as the speed, start time and points are changed below while the caller's
    // record must stay reusable.
    m_curAnim = record;
    if (!m_curAnim.IsUsable())
        return false;
    // Outside the station's tree the animation is dropped without an end message.
    if (!g_WndStation || !IsDescendantOf(g_WndStation))
    {
        m_curAnim.type = ANIM_NONE;
        m_curAnim.kind = ANIM_KIND_NONE;
        return false;
    }
    Wnd* parent = GetParentWnd();
    if (m_curAnim.immediate)
    {
        // A type other than USER jumps to its own end point.
        WndPoint end = m_curAnim.endPt;
        if (parent && m_curAnim.type != ANIM_USER)
        {
            WndPoint start;
            TypePoints(m_curAnim.type, parent->GetRect(), m_org, m_baseOrigin, start, end);
        }
        m_org.x = end.x;
        m_org.y = end.y;
        // Posts the end message, so an immediate animation is reported like one that ran its
        // course.
        StopAnimation(false);
        return true;
    }
    if (!parent)
        return false;
    m_curAnim.currentSpeed = m_curAnim.speed;
    m_curAnim.startTime = g_Kernel->GetTimer()->GetRealTime();
    TypePoints(m_curAnim.type, parent->GetRect(), m_org, m_baseOrigin, m_curAnim.startPt, m_curAnim.endPt);
    // Must follow TypePoints, which would overwrite the start point for types other than
    // ANIM_USER.
    if (fromCurrent)
        m_curAnim.startPt = WndPoint(m_org.x, m_org.y);
    m_org.x = m_curAnim.startPt.x;
    m_org.y = m_curAnim.startPt.y;
    // Ends an earlier move sound before its handle is overwritten; afterwards nothing could stop
    // it.
    StopSound();
    if (m_curAnim.soundMoveEnabled && g_GfxServer)
    {
        CStr name = m_curAnim.soundMoveName.empty() ? CStr("CONTROL_SOUND_ANIMATION_MOVE_DEFAULT")
                                                   : m_curAnim.soundMoveName;
        m_soundHandle = g_GfxServer->PlaySound(name, nullptr);
    }
    return true;
}

// Moves the window towards the end point by the current speed. With speed 100, acceleration 50 and
// a step of 20 ms, the speed becomes 101 and the window moves 2.02 units.
bool Wnd::AnimationStep(uint32_t timeMs, uint32_t deltaMs)
{
    // During the delay the window waits at its start point and does not gain speed.
    if (timeMs - m_curAnim.startTime < m_curAnim.delay)
        return true;
    float dt = deltaMs * 0.001f;
    m_curAnim.currentSpeed += m_curAnim.accel * dt;
    WndPoint pos(m_org.x, m_org.y);
    WndPoint end = m_curAnim.endPt;
    WndPoint n = Normalised(end - pos);
    WndPoint next(pos.x + n.x * m_curAnim.currentSpeed * dt, pos.y + n.y * m_curAnim.currentSpeed * dt);
    WndPoint start = m_curAnim.startPt;
    if (start == end)
        StopAnimation(false);
    WndPoint a = Normalised(end - start);
    WndPoint b = Normalised(end - next);
    WndPoint ab = a - b;
    // Compares the direction of the whole path with the direction still to go. From (0, 0) to
    // (100, 0), a step to (102, 0) turns b into (-1, 0), the squared difference is 4, and the
    // window snaps to the end. The second test catches a step that lands on the end point, where b
    // is almost zero.
    if (ab.x * ab.x + ab.y * ab.y > 0.001f || b.x * b.x + b.y * b.y <= 0.001f)
    {
        StopAnimation(false);
        next = end;
    }
    m_org.x = next.x;
    m_org.y = next.y;
    return true;
}

// The early return makes repeated calls harmless, so one animation gives one WM_ANIMATION_ENDED.
// sendNow chooses Send over Post.
void Wnd::StopAnimation(bool sendNow)
{
    if (m_curAnim.type == ANIM_NONE)
        return;
    StopSound();
    if (m_curAnim.soundStopEnabled && g_GfxServer)
    {
        CStr name = m_curAnim.soundStopName.empty() ? CStr("CONTROL_SOUND_ANIMATION_STOP_DEFAULT")
                                                   : m_curAnim.soundStopName;
        bool looped = false;
        // This handle is not kept, so StopSound does not cut the stop sound off.
        g_GfxServer->PlaySound(name, &looped);
    }
    // Cleared before the message goes out, so that a handler can start the next animation without
    // having it wiped here.
    m_curAnim.type = ANIM_NONE;
    m_curAnim.kind = ANIM_KIND_NONE;
    if (!g_WndStation)
        return;
    if (sendNow)
        g_WndStation->Send(WM_ANIMATION_ENDED, m_stationHandle);
    else
        g_WndStation->Post(WM_ANIMATION_ENDED, m_stationHandle);
}

// The position is restored first, so a handler of the message sent by StopAnimation(true) already
// sees the window in its place. With no animation running only the position changes.
void Wnd::ResetAnimation(bool restoreBase)
{
    if (restoreBase)
    {
        m_org.x = m_baseOrigin.x;
        m_org.y = m_baseOrigin.y;
    }
    StopAnimation(true);
}

void Wnd::StopSound()
{
    if (m_soundHandle == -1)
        return;
    if (SoundDevice* sound = UiSoundDevice())
        sound->StopSound(m_soundHandle);
    // Forgotten even when there is no sound device, so the handle is not used twice.
    m_soundHandle = -1;
}
