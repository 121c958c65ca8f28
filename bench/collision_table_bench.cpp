// The collision pair table's lookup: the game's rows registered over class
// trees of 50, 200 and 1,000 classes (the rows' own classes in their places,
// the rest hung at random below them), then 1M random pairs of objects
// (one in twenty a geom without owner) looked up through
// CollisionCallbackTable::Find and through a baseline that keeps only the
// registrations and walks both objects' base-class chains at lookup time,
// taking the latest registration that covers the pair. Both answer the
// same handler for every pair; prints each size's time per lookup, the
// table's speed-up over the baseline and its growth from 50 classes.
#include "BenchTiming.h"
#include "Server/Colliders/CollisionPairs.h"
#include "Server/Objects/Base/Obj.h"
#include "core/Random.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

namespace {

// Upper bound on the records in one tree: it sizes the slot array and the list of getters, so a
// class count passed to Measure must not exceed it.
const int kMaxClasses = 1000;

// Class records whose base getters answer a slot each.
rtClass* g_bases[kMaxClasses];

// A class record stores its base getter as a plain function pointer, which can't carry an index.
// The slot number is therefore a template argument, giving each slot a function of its own.
template <int I>
rtClass* BaseOf()
{
    return g_bases[I];
}

// Expands to a list whose element i is the address of BaseOf<i>, so a run-time index can choose a
// compile-time function.
template <int... I>
std::vector<rtClass* (*)()> BaseGetters(std::integer_sequence<int, I...>)
{
    return {&BaseOf<I>...};
}

// The rows' classes and their bases, in an order where a base comes first.
const char* const kNamedClasses[][2] = {
    {"Object", nullptr}, {"Obj", "Object"}, {"PhysicObj", "Obj"}, {"DummyObject", "PhysicObj"},
    {"ParticleSplinter", "DummyObject"}, {"BreakableObject", "PhysicObj"}, {"Shell", "PhysicObj"},
    {"BlastWave", "PhysicObj"}, {"PhysicUnit", "PhysicObj"}, {"GeomObj", "PhysicObj"},
    {"VehicleSplinter", "PhysicObj"}, {"StaticAutoGun", "PhysicObj"}, {"BossMetalArmLoad", "PhysicObj"},
    {"Wheel", "PhysicObj"}, {"PhysicBody", "Obj"}, {"VehiclePart", "PhysicBody"}, {"Boss03Part", "VehiclePart"},
    {"Boss04Part", "VehiclePart"}, {"Boss04StationPart", "VehiclePart"}, {"Town", "Obj"},
    {"GeomObject", "Object"}, {"GeomObjectWater", "GeomObject"}, {"GeomObjectLandscape", "GeomObject"},
    {"GeomObjectStatics", "GeomObject"}, {"GeomObjectRoad", "GeomObject"}, {"GeomObjectPassCell", "GeomObject"},
};

// Owns the records and their names. A record's index is at once its class id, its slot in g_bases
// and the number of its getter. The slots are global, so adding to a second tree overwrites the
// bases of the first; only one tree can be in use at a time.
struct ClassTree
{
    std::vector<std::unique_ptr<rtClass>> records;
    // Each name has its own heap block, so the pointer held by its record stays valid when this
    // vector grows.
    std::vector<std::unique_ptr<char[]>> names;

    rtClass* Find(const char* name) const
    {
        for (const auto& record : records)
            if (strcmp(record->m_name, name) == 0)
                return record.get();
        return nullptr;
    }
    void Add(const char* name, rtClass* base)
    {
        // Built on the first call only and shared by all trees, as the getters read whatever base
        // their slot holds now.
        static const std::vector<rtClass* (*)()> getters =
            BaseGetters(std::make_integer_sequence<int, kMaxClasses>());
        int index = int(records.size());
        names.emplace_back(new char[strlen(name) + 1]);
        strcpy(names.back().get(), name);
        g_bases[index] = base;
        // A class without a base gets no getter, which makes it the root of its chain.
        records.emplace_back(new rtClass{names.back().get(), 0, nullptr, base ? getters[size_t(index)] : nullptr,
                                         index, nullptr, 0});
    }
};

void BuildTree(ClassTree& tree, int count)
{
    for (const auto& named : kNamedClasses)
        tree.Add(named[0], named[1] ? tree.Find(named[1]) : nullptr);
    // The parent is drawn from the records already present, fillers included, so chains can grow
    // deeper than the named classes but can't form a loop.
    for (int i = int(tree.records.size()); i < count; ++i)
    {
        rtClass* base = tree.records[size_t(EngineRand()) % tree.records.size()].get();
        char name[32];
        snprintf(name, sizeof name, "Filler%d", i);
        tree.Add(name, base);
    }
}

// A game object of any class of a tree.
class TreeObj : public Obj
{
public:
    explicit TreeObj(rtClass* record) : m_record(record) {}
    // Answers the record given at construction, so one C++ type can stand for every class of the
    // tree.
    rtClass* GetClass() const override { return m_record; }

private:
    rtClass* m_record;
};

// Each N returns a different value, so the handlers are distinct functions and comparing their
// addresses tells which one a lookup found.
template <int N>
int Handler(Object*, Object*, dContact*, int&, bool)
{
    return N;
}

template <int... N>
void BindAll(CollisionHandlerSet& set, std::integer_sequence<int, N...>)
{
    (set.Bind(CollisionHandlerId(N), &Handler<N>), ...);
}

// The registrations as given, found again at lookup time by walking the
// two objects' chains of base classes.
class ChainWalkTable
{
public:
    void Register(const rtClass* first, const rtClass* second, CollisionHandler handler)
    {
        // Both key orders share one number, so a pair and its mirror image rank the same.
        // Registering a pair again replaces its entry with the higher number.
        int order = m_next++;
        Put(Key(first, second), {handler, order});
        Put(Key(second, first), {handler, order});
    }
    CollisionHandler Find(const Object* a, const Object* b) const
    {
        if (Passing(a) || Passing(b))
            return &CollideIgnore;
        const Found* best = nullptr;
        // The loops have no condition because a null object must still be tried once, as a null
        // class. The breaks at the bottom stop before a null class or a root is stepped past. A
        // Boss03Part (5 classes up to Object) against a Wheel (4) makes 20 probes.
        for (const rtClass* x = a ? a->GetClass() : nullptr;; x = x->GetBase())
        {
            for (const rtClass* y = b ? b->GetClass() : nullptr;; y = y->GetBase())
            {
                auto it = m_entries.find(Key(x, y));
                // The highest order wins, however far up the chains it was found: a late row for
                // two base classes beats an earlier one for the exact pair.
                if (it != m_entries.end() && (!best || it->second.order > best->order))
                    best = &it->second;
                if (!y || !y->GetBase())
                    break;
            }
            if (!x || !x->GetBase())
                break;
        }
        return best ? best->handler : &CollideAcceptContacts;
    }

private:
    struct Found
    {
        CollisionHandler handler;
        int order;
    };
    static uint32_t Key(const rtClass* a, const rtClass* b)
    {
        // 0xFFFF stands for no class and can't clash with ids below kMaxClasses. Ids 3 and 5 give
        // 3 + 5 * 65536 = 327683; swapped they give another key, hence the two entries per
        // registration.
        uint32_t ia = a ? uint32_t(a->m_classId) : 0xFFFF, ib = b ? uint32_t(b->m_classId) : 0xFFFF;
        return ia | ib << 16;
    }
    static bool Passing(const Object* object)
    {
        // The cast of a null pointer gives null, so a geom without owner never counts as passing.
        const Obj* obj = dynamic_cast<const Obj*>(object);
        return obj && obj->IsPassing();
    }
    void Put(uint32_t key, Found found) { m_entries[key] = found; }

    std::unordered_map<uint32_t, Found> m_entries;
    int m_next = 0;
};

// Collects the handler addresses found and is printed at the end, so the compiler can't drop the
// timed lookups.
uint64_t g_sink = 0;

struct Result
{
    double table, baseline;  // ns per lookup
};

Result Measure(int classCount, const CollisionHandlerSet& handlers)
{
    ClassTree tree;
    BuildTree(tree, classCount);
    std::vector<const rtClass*> classes;
    for (const auto& record : tree.records)
        classes.push_back(record.get());

    CollisionCallbackTable table;
    table.Init(classes.data(), int(classes.size()));
    RegisterCollisionPairs(table, handlers);

    ChainWalkTable baseline;
    int rowCount = 0;
    const CollisionPairRow* rows = GetCollisionPairRows(rowCount);
    // Rows go in by table order, which sets their rank. A null name registers the side without
    // owner; a name absent from the tree would do the same, so the named classes must cover the
    // rows.
    for (int i = 0; i < rowCount; ++i)
        baseline.Register(rows[i].first ? tree.Find(rows[i].first) : nullptr,
                          rows[i].second ? tree.Find(rows[i].second) : nullptr, handlers.Get(rows[i].handler));

    std::vector<std::unique_ptr<TreeObj>> objects;
    for (const auto& record : tree.records)
        objects.emplace_back(new TreeObj(record.get()));
    const size_t pairCount = 1000000;
    std::vector<std::pair<Object*, Object*>> pairs(pairCount);
    for (auto& pair : pairs)
    {
        auto pick = [&]() -> Object* {
            return EngineRand() % 20 == 0 ? nullptr : objects[size_t(EngineRand()) % objects.size()].get();
        };
        pair.first = pick();
        pair.second = pick();
    }
    // Compared before the timing, so the check adds nothing to the measured figures.
    size_t disagree = 0;
    for (const auto& pair : pairs)
        disagree += table.Find(pair.first, pair.second).handler != baseline.Find(pair.first, pair.second);
    if (disagree)
        std::printf("  %zu of %zu pairs answered differently!\n", disagree, pairCount);

    double tableMs = bench::Best(5, [&] {
        for (const auto& pair : pairs)
            g_sink += reinterpret_cast<uintptr_t>(table.Find(pair.first, pair.second).handler);
    });
    double baselineMs = bench::Best(3, [&] {
        for (const auto& pair : pairs)
            g_sink += reinterpret_cast<uintptr_t>(baseline.Find(pair.first, pair.second));
    });
    std::printf("%5d classes: %zu entries; table %6.1f ns, chain walk %6.1f ns per lookup, %.1fx faster\n",
                classCount, table.GetEntryCount(), tableMs * 1e6 / pairCount, baselineMs * 1e6 / pairCount,
                baselineMs / tableMs);
    table.Shutdown();
    // Milliseconds to nanoseconds per lookup: 5 ms over 1,000,000 pairs is 5 ns.
    return {tableMs * 1e6 / pairCount, baselineMs * 1e6 / pairCount};
}

}  // namespace

int main()
{
    EngineSrand(1);
    CollisionHandlerSet handlers;
    BindAll(handlers, std::make_integer_sequence<int, COLLISION_HANDLER_COUNT>());
    handlers.Bind(COLLIDE_ACCEPT_CONTACTS, &CollideAcceptContacts);
    handlers.Bind(COLLIDE_IGNORE, &CollideIgnore);

    std::printf("Collision pair lookup: hashed class-pair table against walking both base-class chains\n");
    Result first{0, 0};
    for (int count : {50, 200, 1000})
    {
        Result r = Measure(count, handlers);
        // The size of 50 has to run first, as the later sizes divide by its result.
        if (count == 50)
            first = r;
        else
            std::printf("      growth from 50 classes: table %.2fx, chain walk %.2fx\n", r.table / first.table,
                        r.baseline / first.baseline);
    }
    std::printf("(checksum %llu)\n", static_cast<unsigned long long>(g_sink));
    return 0;
}
