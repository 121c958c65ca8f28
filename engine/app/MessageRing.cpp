/*
 * A ring with one slot kept unused, so that equal indices can only mean empty. Push writes at
 * m_write and Pop reads at m_read; MakeRoom is called only on a full ring.
 */
#include "app/MessageRing.h"

#include "core/Kernel.h"
#include "core/Log.h"

MessageRing::MessageRing() : m_slots(new AppMessage[kSlots]) {}

MessageRing::~MessageRing() { delete[] m_slots; }

bool MessageRing::MustArrive(const AppMessage& message)
{
    return message.m_type == AM_QUIT || message.m_type == AM_KEY_UP;
}

bool MessageRing::MakeRoom()
{
    // Searches from the oldest message on; reaching m_write means that all queued messages must
    // arrive.
    uint32_t victim = m_read;
    while (victim != m_write && MustArrive(m_slots[victim]))
        victim = Next(victim);
    if (victim == m_write)
        return false;
    // The older messages move up one slot over the victim, keeping order.
    while (victim != m_read)
    {
        // With m_read 4998 and victim 1, slot 0 moves to 1, 4999 to 0 and 4998 to 4999; m_read
        // then becomes 4999.
        uint32_t previous = victim == 0 ? kSlots - 1 : victim - 1;
        m_slots[victim].Assign(m_slots[previous]);
        victim = previous;
    }
    m_read = Next(m_read);
    return true;
}

bool MessageRing::Push(const AppMessage& message)
{
    if (IsFull())
    {
        bool room = MustArrive(message) && MakeRoom();
        // One message is lost either way, the new one or the victim.
        ++m_dropped;
        if (!m_dropping)
        {
            if (room)
                KLOGF(LOG_LEVEL_WARNING, "WARNING! MessageRing::Push -- ring full, an older message dropped for type %d",
                      message.m_type);
            else
                KLOGF(LOG_LEVEL_WARNING, "WARNING! MessageRing::Push -- ring full, message of type %d dropped",
                      message.m_type);
        }
        // Stays set until a push finds a free slot, which keeps the log to one line a run.
        m_dropping = true;
        if (!room)
            return false;
    }
    else
        m_dropping = false;
    m_slots[m_write].Assign(message);
    m_write = Next(m_write);
    return true;
}

bool MessageRing::Pop(AppMessage& out)
{
    if (IsEmpty())
        return false;
    out.Assign(m_slots[m_read]);
    m_read = Next(m_read);
    return true;
}

bool MessageRing::Peek(AppMessage& out) const
{
    if (IsEmpty())
        return false;
    out.Assign(m_slots[m_read]);
    return true;
}
