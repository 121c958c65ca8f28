#pragma once
// StatGroup: the processor time-stamp ticks one named activity takes per
// frame, averaged over a window of frames; StatGroupRegistry: the
// application's list of groups, which owns them.
//
// The frame drives every group: BeginFrame at the start of a frame, Start
// and Stop around each timed piece of work, EndFrame at its end. A window
// closes after depth frames, or once it holds more than 1,500,000,000
// ticks; its mean per frame becomes the group's average.

#include "core/KernelAlloc.h"

#include <cstdint>
#include <string>
#include <vector>

class StatGroup
{
public:
    KERNEL_ALLOCATED

    typedef std::basic_string<char, std::char_traits<char>, KernelAllocator<char>> Name;

    static const int kDefaultDepth = 30;
    static const int64_t kWindowTickLimit = 1500000000;

    // Named "default".
    StatGroup();
    explicit StatGroup(const char* name);
    virtual ~StatGroup() {}

    void SetDepth(int depth) { m_depth = depth; }
    // Every field but the name back to its value at construction.
    void Reset();

    // The stamps come from the processor's time-stamp counter; the forms
    // taking a stamp let a caller (or a test) supply the reading.
    void Start();
    void Start(uint64_t stamp) { m_startStamp = static_cast<int64_t>(stamp); }
    // Adds the ticks since the last Start to the frame and the window and
    // answers them.
    int64_t Stop();
    int64_t Stop(uint64_t stamp);
    void BeginFrame();
    void EndFrame();

    const Name& GetName() const { return m_name; }
    int GetCount() const { return m_count; }
    int GetDepth() const { return m_depth; }
    float GetTicksPerSecond() const { return m_ticksPerSecond; }
    int64_t GetTotalTicks() const { return m_totalTicks; }
    int64_t GetFrameTicks() const { return m_frameTicks; }
    int64_t GetStartStamp() const { return m_startStamp; }
    int64_t GetWindowTicks() const { return m_windowTicks; }
    int64_t GetAverageTicks() const { return m_averageTicks; }

private:
    Name m_name;
    int m_count = 0;
    int m_depth = kDefaultDepth;
    float m_ticksPerSecond = 0.0f;
    int64_t m_totalTicks = 0;
    int64_t m_frameTicks = 0;
    int64_t m_startStamp = 0;
    int64_t m_windowTicks = 0;
    int64_t m_averageTicks = 0;
};

class StatGroupRegistry
{
public:
    KERNEL_ALLOCATED

    static const uint32_t kAddFailed = 0xFFFF;

    StatGroupRegistry() {}
    StatGroupRegistry(const StatGroupRegistry&) = delete;
    StatGroupRegistry& operator=(const StatGroupRegistry&) = delete;
    ~StatGroupRegistry();

    // Always a new group, even for a name already registered: its index, or
    // kAddFailed (nothing added) when the kernel has no memory for it.
    uint32_t AddGroup(const char* name, int depth);
    // A new group of depth 30; null when it could not be made.
    StatGroup* FindOrAddGroup(const char* name);

    uint32_t GetCount() const { return m_count; }
    StatGroup* GetGroup(uint32_t index) const { return index < m_count ? m_groups[index] : nullptr; }
    // The frame's calls on every group.
    void BeginFrame();
    void EndFrame();

private:
    std::vector<StatGroup*, KernelAllocator<StatGroup*>> m_groups;
    uint32_t m_count = 0;
};

// The group a server times its work into, made in the host's registry at
// the server's construction: null without a host, without a registry or
// when the group could not be made. A server keeps the pointer for its life.
StatGroup* FindOrAddServerGroup(const char* name);

// Times the work of one scope into a group: Start at construction, Stop at
// destruction. A null group times nothing, so a server whose group could
// not be made skips its timing.
class StatTimer
{
public:
    explicit StatTimer(StatGroup* group) : m_group(group)
    {
        if (m_group)
            m_group->Start();
    }
    ~StatTimer()
    {
        if (m_group)
            m_group->Stop();
    }
    StatTimer(const StatTimer&) = delete;
    StatTimer& operator=(const StatTimer&) = delete;

private:
    StatGroup* m_group;
};
