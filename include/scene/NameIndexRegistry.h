#pragma once
// NameIndexRegistry: the frame's table of named statistics counters and its
// free text lines. A user takes a counter once by name (FindOrAdd, then
// GetCounter) and changes its value directly; the overlay prints every
// counter, then the lines, and starts the next frame's lines from 0.
// Counters live until Clear or the registry's end; indexes stay valid
// until then.
#include "core/KernelAlloc.h"
#include "core/stringqel.h"

#include <cstdint>
#include <vector>

enum StatCounterKind
{
    STAT_COUNTER_INT = 1,
    STAT_COUNTER_FLOAT = 2,
    STAT_COUNTER_BOOL = 3,  // any other kind prints the text
};

struct StatCounter
{
    KERNEL_ALLOCATED

    int32_t kind = 0;
    uint32_t value = 0;  // the integer, the float's bits, or the boolean's low byte
    CStr text;
    CStr name;
};

const int STAT_LINE_CAPACITY = 50;

class NameIndexRegistry
{
public:
    KERNEL_ALLOCATED

    NameIndexRegistry();
    ~NameIndexRegistry();
    NameIndexRegistry(const NameIndexRegistry&) = delete;
    NameIndexRegistry& operator=(const NameIndexRegistry&) = delete;

    // The index of the counter of that name (byte for byte), a new counter
    // when there is none.
    uint32_t FindOrAdd(const CStr& name);
    StatCounter* Find(const CStr& name);
    StatCounter* GetCounter(uint32_t index) { return index < m_counters.size() ? m_counters[index] : nullptr; }
    uint32_t GetCount() const { return m_count; }
    void Clear();

    // Keeps the line while fewer than 50 were added this frame.
    void AddLine(const CStr& line);
    int GetLineCount() const { return m_lineCount; }
    const CStr& GetLine(int i) const { return m_lines[static_cast<size_t>(i)]; }
    // After the overlay printed the frame's lines.
    void ResetLines() { m_lineCount = 0; }
    // Unique to this registry between two changes of its counters (its
    // making, a counter added, Clear): what a kept answer is checked
    // against.
    uint64_t GetStamp() const { return m_stamp; }

private:
    uint64_t m_stamp = 0;
    std::vector<StatCounter*, KernelAllocator<StatCounter*>> m_counters;
    uint32_t m_count = 0;
    std::vector<CStr, KernelAllocator<CStr>> m_lines;
    int m_lineCount = 0;
};

// A counter looked up by name once and then kept, for code that counts
// into it many times a frame: each look-up compares the name with every
// counter's. A registry cleared, or another in the host's place, is looked
// up in again. A counter not found (without add) is kept as missing until
// the registry gains a counter.
class StatCounterRef
{
public:
    explicit StatCounterRef(const char* name) : m_name(name) {}
    // The named counter of the registry; with add, made when missing.
    StatCounter* Get(NameIndexRegistry* registry, bool add);

private:
    const char* m_name;
    const NameIndexRegistry* m_registry = nullptr;
    uint64_t m_stamp = 0;
    StatCounter* m_counter = nullptr;
};
