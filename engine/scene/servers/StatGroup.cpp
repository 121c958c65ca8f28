/*
 * Measures the ticks an activity takes per frame. Stop adds each timed span to a frame sum and a
 * window sum; EndFrame moves the frame sum into the total and, when the window is full, turns the
 * window sum into the average. The registry owns the groups and deletes them, so pointers from
 * FindOrAddServerGroup are good only while it lives.
 */
#include "scene/servers/StatGroup.h"

#include "scene/servers/ServerHost.h"
#include "win32/Process.h"

#include <new>

namespace {

float HostTicksPerSecond()
{
    ServerHost* host = GetServerHost();
    return host ? static_cast<float>(host->GetTimeStampFrequency()) : 0.0f;
}

}  // namespace

StatGroup::StatGroup() : m_name("default"), m_ticksPerSecond(HostTicksPerSecond()) {}

StatGroup::StatGroup(const char* name) : m_name(name ? name : ""), m_ticksPerSecond(HostTicksPerSecond()) {}

void StatGroup::Reset()
{
    m_count = 0;
    m_depth = kDefaultDepth;
    m_ticksPerSecond = HostTicksPerSecond();
    m_totalTicks = 0;
    m_frameTicks = 0;
    m_startStamp = 0;
    m_windowTicks = 0;
    m_averageTicks = 0;
}

void StatGroup::Start()
{
    Start(ReadTimeStampCounter());
}

int64_t StatGroup::Stop()
{
    return Stop(ReadTimeStampCounter());
}

int64_t StatGroup::Stop(uint64_t stamp)
{
    // Several spans add up within a frame: 100 to 150 and 200 to 230 give 80. A second Start
    // before Stop replaces the first stamp.
    int64_t ticks = static_cast<int64_t>(stamp) - m_startStamp;
    m_frameTicks += ticks;
    m_windowTicks += ticks;
    return ticks;
}

void StatGroup::BeginFrame()
{
    m_frameTicks = 0;
    // A span must not cross this call, or its Stop would count from stamp 0.
    m_startStamp = 0;
}

void StatGroup::EndFrame()
{
    ++m_count;
    m_totalTicks += m_frameTicks;
    if (m_count >= m_depth || m_windowTicks > kWindowTickLimit)
    {
        // The count was raised above, so it is at least 1. Frames of 600,000,000 ticks pass the
        // limit at the third, and 1,800,000,000 / 3 gives 600,000,000.
        m_averageTicks = m_windowTicks / m_count;
        m_windowTicks = 0;
        m_count = 0;
    }
}

StatGroupRegistry::~StatGroupRegistry()
{
    for (StatGroup* group : m_groups)
        delete group;
}

uint32_t StatGroupRegistry::AddGroup(const char* name, int depth)
{
    StatGroup* group = new StatGroup(name);
    if (!group)
        return kAddFailed;
    group->SetDepth(depth);
    m_groups.push_back(group);
    return m_count++;
}

StatGroup* StatGroupRegistry::FindOrAddGroup(const char* name)
{
    uint32_t index = AddGroup(name, StatGroup::kDefaultDepth);
    // A failed add answers 0xFFFF, which this test turns into null as long as there are fewer than
    // 65,536 groups.
    return index < m_count ? m_groups[index] : nullptr;
}

void StatGroupRegistry::BeginFrame()
{
    for (StatGroup* group : m_groups)
        group->BeginFrame();
}

void StatGroupRegistry::EndFrame()
{
    for (StatGroup* group : m_groups)
        group->EndFrame();
}

StatGroup* FindOrAddServerGroup(const char* name)
{
    ServerHost* host = GetServerHost();
    StatGroupRegistry* registry = host ? host->GetStatGroups() : nullptr;
    return registry ? registry->FindOrAddGroup(name) : nullptr;
}
