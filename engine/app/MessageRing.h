#pragma once
// MessageRing: the application's fixed ring of engine messages.
//
// 5000 slots, so at most 4999 messages: the ring is full when advancing the
// write index would meet the read index. A message that finds the ring full
// is dropped and counted, and the first drop of a run of drops is logged;
// AM_QUIT and key releases are never dropped: the oldest queued message that
// is neither makes room for them (a lost release leaves a key held, a lost
// quit leaves the game running). Main thread only.
#include "plugins/AppMessage.h"

#include <cstdint>

class MessageRing
{
public:
    static constexpr uint32_t kSlots = 5000;

    MessageRing();
    MessageRing(const MessageRing&) = delete;
    MessageRing& operator=(const MessageRing&) = delete;
    ~MessageRing();

    // False when the message was dropped.
    bool Push(const AppMessage& message);
    // Copies the oldest message out and takes it off; false when empty.
    bool Pop(AppMessage& out);
    // The oldest message without taking it; false when empty.
    bool Peek(AppMessage& out) const;
    // Forgets every queued message.
    void Flush() { m_read = m_write; }
    // Empty with both indices back at slot 0.
    void Reset() { m_read = m_write = 0; }

    bool IsEmpty() const { return m_read == m_write; }
    bool IsFull() const { return Next(m_write) == m_read; }
    uint32_t GetCount() const { return (m_write + kSlots - m_read) % kSlots; }
    uint32_t GetReadIndex() const { return m_read; }
    uint32_t GetWriteIndex() const { return m_write; }
    // Messages dropped since construction.
    uint32_t GetDropped() const { return m_dropped; }

private:
    static uint32_t Next(uint32_t index) { return index + 1 == kSlots ? 0 : index + 1; }
    static bool MustArrive(const AppMessage& message);
    // Removes the oldest queued message that may be dropped; false if none.
    bool MakeRoom();

    AppMessage* m_slots;
    uint32_t m_write = 0;
    uint32_t m_read = 0;
    uint32_t m_dropped = 0;
    bool m_dropping = false;  // the last push was dropped
};
