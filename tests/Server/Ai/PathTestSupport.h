#pragma once
// Grids for the path search tests, built from rows of characters, and a
// real-time clock that moves one millisecond on every read.
#include "Server/Ai/SearchPath.h"
#include "Server/Map.h"
#include "core/Kernel.h"
#include "core/Timer.h"

#include <cstdint>
#include <string>
#include <vector>

namespace test {

// Row z of the grid is rows[z]; '.' is 0, '#' 255, 'R' 250, 'S' 100, a
// digit d is 10 * d.
inline void BuildGrid(Map& map, const std::vector<std::string>& rows, float cellSize)
{
    const int height = int(rows.size()), width = int(rows[0].size());
    map.Create(cellSize, cellSize, float(width) * cellSize, float(height) * cellSize);
    for (int z = 0; z < height; ++z)
        for (int x = 0; x < width; ++x)
        {
            const char c = rows[size_t(z)][size_t(x)];
            uint8_t v = 0;
            if (c == '#')
                v = 255;
            else if (c == 'R')
                v = 250;
            else if (c == 'S')
                v = 100;
            else if (c >= '0' && c <= '9')
                v = uint8_t((c - '0') * 10);
            map.SetCell(x, z, v);
        }
}

// The centre of a cell in world units.
inline SearchPath::Point CellCentre(const Map& map, int x, int z)
{
    SearchPath::Point p;
    p.x = (float(x) + 0.5f) * map.GetCellSizeX();
    p.z = (float(z) + 0.5f) * map.GetCellSizeZ();
    return p;
}

class TickingClock
{
public:
    TickingClock()
    {
        s_now = 5000;
        m_savedSource = Timer::SetClockSource(&s_source);
        m_saved = g_Kernel->m_timer;
        g_Kernel->m_timer = new Timer;
        // Before the first frame step the timer counts no elapsed time.
        g_Kernel->m_timer->NextFrame();
    }
    ~TickingClock()
    {
        delete g_Kernel->m_timer;
        g_Kernel->m_timer = m_saved;
        Timer::SetClockSource(m_savedSource);
    }
    TickingClock(const TickingClock&) = delete;
    TickingClock& operator=(const TickingClock&) = delete;
    static int64_t Reads() { return s_now - 5000; }

private:
    static BOOL Frequency(LARGE_INTEGER* f)
    {
        f->QuadPart = 1000;
        return TRUE;
    }
    static BOOL Counter(LARGE_INTEGER* c)
    {
        c->QuadPart = s_now++;
        return TRUE;
    }
    static DWORD Milliseconds() { return DWORD(s_now); }

    static inline int64_t s_now = 0;
    static inline const TimerClockSource s_source = {Frequency, Counter, Milliseconds};
    Timer* m_saved = nullptr;
    const TimerClockSource* m_savedSource = nullptr;
};

}  // namespace test
