/*
 * Records notifications and turns short calls from the window tests into dispatched input
 * messages, with a fixture that ties station and host to each other.
 */
#include "WndTestSupport.h"

#include "plugins/AppMessage.h"

namespace wndtest {

int NotifyLog::OnNotify(Wnd* sender, int senderId, int code, const AIParam& param)
{
    AIParamRange r = param.GetRange();
    entries.push_back({sender, senderId, code, r.first, r.second});
    // Wnd still handles the notification, so one that the style bits pass on reaches the next
    // parent.
    return Wnd::OnNotify(sender, senderId, code, param);
}

size_t NotifyLog::Count(int code) const
{
    size_t n = 0;
    for (const Entry& e : entries)
        n += e.code == code;
    return n;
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
    // The cast cuts fractions off towards zero, so tests should use whole coordinates.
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
