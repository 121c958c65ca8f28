// The operations of the engine message record declared by the platform's
// plug-in interfaces.
#include "plugins/AppMessage.h"

#include "core/KernelAlloc.h"

// Allocates, clears and copies messages and packs key and mouse data into them as 16-bit words.
// SetWords and Word share one layout: words 0 and 1 are the low and high half of m_p1, words 2 and
// 3 those of m_p2. Since operator new is noexcept, a null from KAlloc makes the new expression
// yield null without constructing.
void* AppMessage::operator new(size_t size) noexcept { return KAlloc(size); }
void* AppMessage::operator new[](size_t size) noexcept { return KAlloc(size); }
void AppMessage::operator delete(void* p) noexcept { KFree(p); }
void AppMessage::operator delete[](void* p) noexcept { KFree(p); }

void AppMessage::Clear()
{
    m_time = 0.0;
    m_type = AM_NONE;
    m_text = CStr();
    m_param.Clear();
    m_p1 = m_p2 = m_p3 = m_p4 = 0;
}

void AppMessage::Assign(const AppMessage& other)
{
    if (this == &other)
        return;
    m_time = other.m_time;
    m_type = other.m_type;
    m_text = other.m_text;
    m_param = other.m_param;
    m_p1 = other.m_p1;
    m_p2 = other.m_p2;
    m_p3 = other.m_p3;
    m_p4 = other.m_p4;
}

void AppMessage::SetWords(int w0, int w1, int w2, int w3)
{
    // Through unsigned arithmetic: a negative word keeps its 16 bits and
    // does not spill into the other half.
    m_p1 = static_cast<int32_t>((static_cast<uint32_t>(w0) & 0xFFFFu) | ((static_cast<uint32_t>(w1) & 0xFFFFu) << 16));
    // Words 5 and -1 pack to 0xFFFF0005.
    m_p2 = static_cast<int32_t>((static_cast<uint32_t>(w2) & 0xFFFFu) | ((static_cast<uint32_t>(w3) & 0xFFFFu) << 16));
}

// The result is unsigned: a stored -1 reads back as 65535, and an index outside 0..3 gives 0.
uint16_t AppMessage::Word(int index) const
{
    if (index < 0 || index > 3)
        return 0;
    uint32_t p = static_cast<uint32_t>(index < 2 ? m_p1 : m_p2);
    return static_cast<uint16_t>(index % 2 == 0 ? p & 0xFFFFu : p >> 16);
}

void AppMessage::MakeKey(AppMessage& out, int type, int keyWord, int scanCode, double time)
{
    out.Clear();
    out.m_type = type;
    out.m_time = time;
    // The scan code fills the high byte of word 1: 0x1E is stored as 0x1E00.
    out.SetWords(keyWord, (scanCode & 0xFF) << 8, 0, 0);
}

void AppMessage::MakeMouse(AppMessage& out, int type, int x, int y, int value, int valueY, double time)
{
    out.Clear();
    out.m_type = type;
    out.m_time = time;
    out.SetWords(x, y, value, valueY);
}
