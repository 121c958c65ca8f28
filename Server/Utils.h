#pragma once
// The game logic's small free functions: belong-number lists, rounding of
// prices and amounts, the durability ratios of repair prices, the integer
// square root, spacing of points, path points, a scene node's model
// instance and the indexed heap of the path search.
//
// None of them fails loudly: a missing input answers false, null or 0.

#include "core/CVector.h"
#include "core/KernelAlloc.h"
#include "core/stringqel.h"
#include "core/XmlAttributes.h"

#include <cstddef>
#include <cstdint>
#include <set>
#include <vector>

class AnimatedModelInstance;
class Object;
struct rtClass;

// Every run of decimal digits of the text is one number, in order; signs
// and all other characters only separate (belong lists: "1, 2;x3" gives 1,
// 2, 3). Unlike ParseIntList, separators after the last digits add no 0.
template <class A>
void ParseDigitRuns(const CStr& text, std::vector<int, A>& out)
{
    int end = text.length();
    while (end > 0 && (text[end - 1] < '0' || text[end - 1] > '9'))
        --end;
    ParseIntList(text.substr(0, end), out);
}

// Belong lists that may hold negative belongs: every run of decimal digits
// is one number, negative when a minus sign stands directly before it
// ("1,-2 x3" gives 1, -2, 3); every other character only separates. A run
// beyond the 32-bit range names no belong and is left out.
void ParseSignedRuns(const CStr& text, std::vector<int, KernelAllocator<int>>& out);

// The nearest integer in the default rounding mode (halves to even), held
// inside the int range; 0 for NaN.
int NearestInt(float value);
// 1 below 1, else the nearest integer (halves to even).
int RoundPrice(float price);
// 0 below 0.0001, 1 below 1, else the nearest integer (halves to even).
int RoundAmount(float amount);

// A current value against its maximum (a vehicle part's durability).
struct Durability
{
    float m_value = 0.0f;
    float m_max = 0.0f;

    // value / max; 0 when max is below 0.001.
    float GetRatio() const;
    // (max - value) / max * 0.75: the share of a repair's price; 0 when
    // max is below 0.001.
    float GetRepairRatio() const;
};

// The square root of a non-negative number, rounded up; 0 for 0 or less.
int CeilSqrt(int n);

// False when some point of the list other than the one at skip lies nearer
// than a + b to point in the plane (x, z).
bool IsFarFromOthers(const CVector& point, const CVector* points, int count, float a, float b, int skip);

// What the game logic reads of an AI path (the AI's path object implements
// it).
class IPathPoints
{
public:
    virtual int GetPointCount() const = 0;
    virtual bool IsEmpty() const = 0;
    virtual CVector GetPoint(int index) const = 0;

protected:
    ~IPathPoints() {}
};

// False for a null or empty path or an index outside it; else the point.
bool GetPathPoint(const IPathPoints* path, int index, CVector& out);

// Whether the scene's cell under the level point (x, z) (cells of 128 m)
// forbids spawning there. A point beyond the grid, or not a number, lies in
// no cell: false, and its cell is never computed (the conversion would
// overflow). False without a world.
bool IsSpawnBlockedAt(float x, float z);

// The current world's side in metres: its land size times 128; 0 without
// a host or a world.
int GetGameWorldSize();

// A scene node's animated-model instance (the node's property 1, where the
// animated models server keeps it); null for a null object, an object that
// is no scene node, or a node without one.
AnimatedModelInstance* GetNodeInterface(Object* object);

// ---- placing things in the world

// A spot near point where a sphere of the radius meets no object or
// obstacle (the intersection queries with the class filter, null: every
// class) and, with checkPassGrid, where the pass grid's circle of that
// radius is not blocked above passThreshold: the point itself, else the
// first of eight directions (+x, -x, +z, -z, then the diagonals) on the
// rings at r, 2r, ... up to 100 m (rings at least 0.25 m apart, whatever
// the radius). A radius that is not above 0, or not finite, tests the point
// alone. False when nothing is free.
// The same set of class records as the intersection queries' filter.
typedef std::set<const rtClass*, std::less<const rtClass*>, KernelAllocator<const rtClass*>> ClassFilter;
bool FindFreePlace(const CVector& point, int passThreshold, float radius, CVector& out, bool checkPassGrid,
                   const ClassFilter* filter);

// (x, ground height, z): with useCollisionScene the hit of the landscape's
// downward ray through the dynamic scene (flag is its town setting), else
// the client's ground height.
CVector GetPointOnGround(const CVector& point, bool useCollisionScene, int flag = 0);
CVector GetPointOnGround2D(float x, float z, bool useCollisionScene);
// Both coordinates into [5, world size - 5].
void ClampToWorld(float& x, float& z);

class Obj;
// The player attacked a victim: the victim's party tolerates the player's
// party by damage x 4 less; when that has just turned a party that is not
// hostile by nature into an enemy, the victim announces the changed
// relation and the first town still friendly to the player hires a peace
// quest against the victim. Nothing without a player vehicle.
void OnPlayerAttacksVictim(Obj* victim, float damage);

// ---- debug drawing of the game's debug views
// Everything goes through the server host's primitives and text (nothing
// without a host); ground heights are the client's. "Ground lines" have
// both ends lifted to the ground height at their (x, z) plus an offset.

// Screen text at (x, y) through the host's debug text; the host's answer,
// 0 without a host.
int DrawDebugText(float x, float y, uint32_t colour, const CStr& text, int flags, int fontIndex);
// Text at the screen point of a world point (the render device's
// projection) in "Tahoma" of that size; nothing without a device.
void DrawDebugText3D(const CVector& point, uint32_t colour, float fontSize, const CStr& text);
// A ground line from a to b raised by heightOffset.
void DrawDebugLine(const CVector& a, const CVector& b, float heightOffset, uint32_t colour);
// Two crossed ground lines of the square of side size around the point.
void DrawDebugX(const CVector& point, uint32_t colour, float size, float heightOffset);
// The same over the rectangle sizeX by sizeZ, raised 0.5.
void DrawDebugRectX(const CVector& point, uint32_t colour, float sizeX, float sizeZ);
// A ground circle of 40 segments raised 0.5.
void DrawDebugCircle(const CVector& centre, uint32_t colour, float radius);
// Ground lines raised 0.3 between consecutive points; nothing for a null
// or empty path.
void DrawDebugPath(const IPathPoints* path, uint32_t colour);

// A d-ary min-heap of item numbers ordered by a key array the caller owns
// (keys compare as unsigned 32-bit numbers). When the caller passes a
// positions array, each item's heap position is kept in it. The heap's own
// array comes from the kernel. Each entry keeps a copy of its item's key,
// read when the item is pushed or sifted up, so comparisons stay inside the
// heap's array: a key the caller changes counts from its SiftUp on.
//
// Keys and positions may also be fields of one record per item (the path
// search keeps all of a cell's state together, so a visit touches one cache
// line, not five): the stride is then the record's size in bytes.
class IndexedHeap
{
public:
    KERNEL_ALLOCATED

    IndexedHeap() = default;
    ~IndexedHeap();
    IndexedHeap(const IndexedHeap&) = delete;
    IndexedHeap& operator=(const IndexedHeap&) = delete;

    // Empties the heap and makes room for capacity items; false (capacity
    // 0) when arity is 0 or the room cannot be had.
    bool Init(uint8_t arity, unsigned capacity, const uint32_t* keys, int* positions);
    // The same over records of stride bytes: item i's key lies stride * i
    // bytes after keys, its position as far after positions. A stride below
    // 4 bytes is refused like a zero arity.
    bool Init(uint8_t arity, unsigned capacity, const uint32_t* keys, int* positions, size_t stride);
    // Ignored when the heap is full.
    void Push(uint32_t item);
    // The item of the smallest key; false when empty.
    bool Top(uint32_t& item) const;
    // Takes the item of the smallest key out; false when empty.
    bool Pop(uint32_t& item);
    unsigned GetCount() const { return m_count; }
    // The item at the slot has had its key lowered: it moves up to its
    // place. Ignored unless the slot holds that item, so a stale slot from
    // the caller's positions array cannot break the heap.
    void SiftUp(uint32_t item, unsigned slot);

private:
    struct Entry
    {
        uint32_t key;
        uint32_t item;
    };
    void MoveUp(unsigned at, Entry entry);
    void SiftDown(unsigned at, Entry entry);
    void Place(unsigned at, Entry entry);
    uint32_t KeyOf(uint32_t item) const
    {
        return *reinterpret_cast<const uint32_t*>(reinterpret_cast<const char*>(m_keys) + m_stride * item);
    }

    uint8_t m_arity = 2;
    size_t m_stride = sizeof(uint32_t);
    unsigned m_capacity = 0;
    unsigned m_count = 0;
    const uint32_t* m_keys = nullptr;
    int* m_positions = nullptr;
    Entry* m_heap = nullptr;
};
