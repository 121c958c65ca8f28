#include "WndTestSupport.h"

#include "plugins/AppMessage.h"

namespace wndtest {

namespace {

int64_t g_now = 0;
BOOL Frequency(LARGE_INTEGER* f)
{
    f->QuadPart = 1000;
    return TRUE;
}
BOOL Counter(LARGE_INTEGER* c)
{
    c->QuadPart = g_now;
    return TRUE;
}
DWORD Milliseconds()
{
    return static_cast<DWORD>(g_now);
}
const TimerClockSource kFake = {Frequency, Counter, Milliseconds};

}  // namespace

FakeClock::FakeClock()
{
    g_now = 100000;
    m_savedSource = Timer::SetClockSource(&kFake);
    m_saved = g_Kernel->m_timer;
    g_Kernel->m_timer = new Timer;
    g_Kernel->m_timer->NextFrame();
}

FakeClock::~FakeClock()
{
    delete g_Kernel->m_timer;
    g_Kernel->m_timer = m_saved;
    Timer::SetClockSource(m_savedSource);
}

void FakeClock::Advance(uint32_t ms)
{
    g_now += ms;
    g_Kernel->m_timer->NextFrame();
}

int NotifyLog::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    AIParamRange r = param.GetRange();
    entries.push_back({sender, senderId, code, r.first, r.second});
    return Wnd::OnNotify(sender, senderId, code, param);
}

WndFixture::WndFixture()
{
    host.station = &station;
    station.SetHost(&host);
}

WndFixture::~WndFixture()
{
    station.Shutdown();
}

void WndFixture::Mouse(int type, float x, float y, int down)
{
    AppMessage m;
    AppMessage::MakeMouse(m, type, static_cast<int>(x), static_cast<int>(y), down, 0, 0.0);
    station.Dispatch(m);
}

void WndFixture::Key(int keyWord, bool down)
{
    AppMessage m;
    AppMessage::MakeKey(m, down ? AM_KEY_DOWN : AM_KEY_UP, keyWord, 0, 0.0);
    station.Dispatch(m);
}

}  // namespace wndtest
