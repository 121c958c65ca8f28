// The application's message ring against a std::deque of the same records:
// 1M messages posted and taken in batches, with empty and with short texts;
// prints the times and the ratio (ring / deque).
#include "BenchTiming.h"

#include "app/MessageRing.h"
#include "core/Kernel.h"

#include <cstdio>
#include <deque>

namespace {

const int kMessages = 1000000;
const int kBatch = 4000;  // within the ring's 4999
volatile int g_sink;

void Fill(AppMessage& m, int i, const CStr& text)
{
    m.m_time = i * 0.001;
    m.m_type = AM_GAME_FIRST + (i & 7);
    m.m_text = text;
    m.m_p1 = i;
}

double RunRing(const CStr& text)
{
    static MessageRing ring;
    return bench::Best(5, [&] {
        AppMessage m, out;
        int sum = 0;
        for (int done = 0; done < kMessages; done += kBatch)
        {
            for (int i = 0; i < kBatch; ++i)
            {
                Fill(m, done + i, text);
                ring.Push(m);
            }
            while (ring.Pop(out))
                sum += out.m_p1;
        }
        g_sink = sum;
    });
}

double RunDeque(const CStr& text)
{
    return bench::Best(5, [&] {
        std::deque<AppMessage> queue;
        AppMessage m, out;
        int sum = 0;
        for (int done = 0; done < kMessages; done += kBatch)
        {
            for (int i = 0; i < kBatch; ++i)
            {
                Fill(m, done + i, text);
                queue.emplace_back();
                queue.back().Assign(m);
            }
            while (!queue.empty())
            {
                out.Assign(queue.front());
                queue.pop_front();
                sum += out.m_p1;
            }
        }
        g_sink = sum;
    });
}

}  // namespace

int main()
{
    struct Case
    {
        const char* name;
        CStr text;
    };
    const Case cases[] = {{"empty texts", CStr()}, {"short texts", CStr("r_videomode")}};
    for (const Case& c : cases)
    {
        double ring = RunRing(c.text);
        double queue = RunDeque(c.text);
        printf("message ring, 1M messages, %s: ring %.1f ms, std::deque %.1f ms, ratio %.2f (target <= 1)\n", c.name,
               ring, queue, ring / queue);
    }
    return 0;
}
