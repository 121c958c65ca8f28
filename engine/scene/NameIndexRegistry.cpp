#include "scene/NameIndexRegistry.h"

namespace {

uint64_t g_lastStamp = 0;

}  // namespace

NameIndexRegistry::NameIndexRegistry() : m_stamp(++g_lastStamp), m_lines(STAT_LINE_CAPACITY) {}

NameIndexRegistry::~NameIndexRegistry()
{
    Clear();
}

uint32_t NameIndexRegistry::FindOrAdd(const CStr& name)
{
    for (uint32_t i = 0; i < m_counters.size(); ++i)
        if (m_counters[i]->name == name)
            return i;
    StatCounter* counter = new StatCounter;
    if (!counter)
        return static_cast<uint32_t>(-1);
    counter->name = name;
    m_counters.push_back(counter);
    // A kept answer "no such counter" is wrong from now on.
    m_stamp = ++g_lastStamp;
    return m_count++;
}

StatCounter* NameIndexRegistry::Find(const CStr& name)
{
    for (StatCounter* counter : m_counters)
        if (counter->name == name)
            return counter;
    return nullptr;
}

void NameIndexRegistry::Clear()
{
    for (StatCounter* counter : m_counters)
        delete counter;
    m_counters.clear();
    m_count = 0;
    m_stamp = ++g_lastStamp;
}

void NameIndexRegistry::AddLine(const CStr& line)
{
    if (m_lineCount >= STAT_LINE_CAPACITY)
        return;
    m_lines[static_cast<size_t>(m_lineCount++)] = line;
}

StatCounter* StatCounterRef::Get(NameIndexRegistry* registry, bool add)
{
    if (!registry)
        return nullptr;
    // A miss is kept as well: counting code asks on every call, and a name
    // that no start-up registered would otherwise be looked for each time.
    if (registry == m_registry && registry->GetStamp() == m_stamp && (m_counter || !add))
        return m_counter;
    const CStr name(m_name);
    m_counter = add ? registry->GetCounter(registry->FindOrAdd(name)) : registry->Find(name);
    m_registry = registry;
    m_stamp = registry->GetStamp();
    return m_counter;
}
