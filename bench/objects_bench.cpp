// The object container and the game events: 1k, 10k and 16k objects are
// created from a prototype, looked up by id and by name, and removed, against
// the same objects kept in a std::unordered_map (ids) and a std::map
// (names) in the same run; then 100k events are posted and delivered through
// the event manager against a plain std::list queue walked the same way.
// Prints the times and each ratio to its peer (targets: id lookup as fast
// as the unordered_map, delivery within 1.5x of the list).
#include "../tests/Server/Objects/Base/ObjTestSupport.h"
#include "BenchTiming.h"

#include <algorithm>
#include <cstdio>
#include <list>
#include <map>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

const int kRuns = 5;
const int kLookupPasses = 20;

struct Figures
{
    double create = 0, byId = 0, byName = 0, remove = 0;
};

std::vector<CStr> Names(int count)
{
    std::vector<CStr> names;
    for (int i = 0; i < count; ++i)
        names.push_back(CStr("object_") + CStr(i));
    return names;
}

// Keeps the optimiser from dropping a lookup loop.
volatile uintptr_t g_sink = 0;

Figures TimeContainer(test::ObjectWorld& world, const std::vector<CStr>& names)
{
    ObjContainer& objects = *world.container;
    const int prototype = world.Prototype("bare");
    std::vector<int> ids(names.size());
    Figures f;
    f.create = bench::Best(kRuns, [&] {
        objects.RemoveAllObjects(true);
        for (size_t i = 0; i < names.size(); ++i)
            ids[i] = objects.CreateObject(prototype, names[i], -1, -1);
    });
    f.byId = bench::Best(kRuns, [&] {
        uintptr_t sum = 0;
        for (int pass = 0; pass < kLookupPasses; ++pass)
            for (int id : ids)
                sum += reinterpret_cast<uintptr_t>(objects.GetEntityByObjId(id));
        g_sink = g_sink + sum;
    });
    f.byName = bench::Best(kRuns, [&] {
        uintptr_t sum = 0;
        for (const CStr& name : names)
            sum += reinterpret_cast<uintptr_t>(objects.GetEntityByObjName(name));
        g_sink = g_sink + sum;
    });
    // Each run removes a full set; the refill is not timed.
    for (int run = 0; run < kRuns; ++run)
    {
        objects.RemoveAllObjects(true);
        for (size_t i = 0; i < names.size(); ++i)
            ids[i] = objects.CreateObject(prototype, names[i], -1, -1);
        double start = bench::Now();
        for (int id : ids)
            objects.GetEntityByObjId(id)->Remove();
        objects.ProcessQueues();
        double t = bench::Now() - start;
        f.remove = run == 0 ? t : std::min(f.remove, t);
    }
    objects.RemoveAllObjects(true);
    return f;
}

// The same objects in standard maps: made from the same prototype info,
// ids counted up, names in a std::map.
Figures TimeMaps(test::ObjectWorld& world, const std::vector<CStr>& names)
{
    PrototypeInfo* info = world.prototypes.GetPrototypeInfo(world.Prototype("bare"));
    std::unordered_map<int, Obj*> byId;
    std::map<std::string, int> byName;
    std::vector<int> ids(names.size());
    auto clear = [&] {
        for (auto& entry : byId)
            delete entry.second;
        byId.clear();
        byName.clear();
    };
    auto fill = [&] {
        clear();
        for (size_t i = 0; i < names.size(); ++i)
        {
            Obj* object = info->CreateObject();
            object->StoreName(names[i]);
            int id = int(i);
            object->SetId(id);
            byId.emplace(id, object);
            byName[names[i].c_str()] = id;
            ids[i] = id;
        }
    };
    Figures f;
    f.create = bench::Best(kRuns, fill);
    f.byId = bench::Best(kRuns, [&] {
        uintptr_t sum = 0;
        for (int pass = 0; pass < kLookupPasses; ++pass)
            for (int id : ids)
            {
                auto it = byId.find(id);
                sum += reinterpret_cast<uintptr_t>(it == byId.end() ? nullptr : it->second);
            }
        g_sink = g_sink + sum;
    });
    f.byName = bench::Best(kRuns, [&] {
        uintptr_t sum = 0;
        for (const CStr& name : names)
        {
            auto it = byName.find(name.c_str());
            auto object = it == byName.end() ? byId.end() : byId.find(it->second);
            sum += reinterpret_cast<uintptr_t>(object == byId.end() ? nullptr : object->second);
        }
        g_sink = g_sink + sum;
    });
    for (int run = 0; run < kRuns; ++run)
    {
        fill();
        double start = bench::Now();
        for (int id : ids)
        {
            auto it = byId.find(id);
            byName.erase(it->second->GetName().c_str());
            delete it->second;
            byId.erase(it);
        }
        double t = bench::Now() - start;
        f.remove = run == 0 ? t : std::min(f.remove, t);
    }
    clear();
    return f;
}

void PrintSizes(int count, const Figures& c, const Figures& m)
{
    printf("%6d objects  create %8.3f ms vs %8.3f (x%.2f)  by id %8.3f vs %8.3f (x%.2f)  by name %8.3f vs %8.3f "
           "(x%.2f)  remove %8.3f vs %8.3f (x%.2f)\n",
           count, c.create, m.create, c.create / m.create, c.byId, m.byId, c.byId / m.byId, c.byName, m.byName,
           c.byName / m.byName, c.remove, m.remove, c.remove / m.remove);
}

void TimeEvents(test::ObjectWorld& world)
{
    const int kEvents = 100000;
    const int kReceivers = 1000;
    ObjContainer& objects = *world.container;
    std::vector<int> ids;
    for (int i = 0; i < kReceivers; ++i)
        ids.push_back(objects.CreateObject(world.Prototype("bare"), CStr(), -1, -1));
    AIParam param;
    param.SetId(7);
    double managed = bench::Best(kRuns, [&] {
        for (int i = 0; i < kEvents; ++i)
            world.events.PostEvent(GE_FREE, ids[size_t(i % kReceivers)], -1, 0.0f, param, AIParam(), 0);
        world.events.Update(0.0f, 0);
    });
    double plain = bench::Best(kRuns, [&] {
        std::list<GameEventRecord> queue;
        for (int i = 0; i < kEvents; ++i)
        {
            GameEventRecord event;
            event.m_eventId = GE_FREE;
            event.m_receiverId = ids[size_t(i % kReceivers)];
            event.m_frames = 0;
            event.m_param1 = param;
            queue.push_back(event);
        }
        for (auto it = queue.begin(); it != queue.end();)
        {
            if (Obj* object = objects.GetEntityByObjId(it->m_receiverId))
                object->ProcessEvent(*it);
            it = queue.erase(it);
        }
    });
    printf("%d events    deliver %8.3f ms vs std::list %8.3f (x%.2f)\n", kEvents, managed, plain, managed / plain);
    objects.RemoveAllObjects(true);
}

}  // namespace

int main()
{
    test::ObjectWorld world;
    for (int count : {1000, 10000, ObjSlotTable::kSlots})
    {
        std::vector<CStr> names = Names(count);
        Figures container = TimeContainer(world, names);
        Figures maps = TimeMaps(world, names);
        PrintSizes(count, container, maps);
    }
    TimeEvents(world);
    return 0;
}
