#pragma once
// The scene's cell grid: 64 × 64 square cells of 128 world units over the
// ground plane (x, z). Cell (x, z) covers x from 128·x and z from 128·z;
// only cells below the level's land size are used, and every cell
// coordinate computed from a position is clamped into 0 … land size − 1.
#include "core/KernelAlloc.h"
#include "core/TwoEndedArray.h"
#include "core/clazz.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <unordered_map>
#include <vector>

class SgNode;

const float SCENE_CELL_SIZE = 128.0f;
const int SCENE_GRID_SIZE = 64;
// Node class ids that have a list of their own in every cell.
const int SCENE_CELL_CLASS_LISTS = 64;
static_assert(SCENE_CELL_CLASS_LISTS <= 64, "a cell keeps one bit per class list");

// The current level's land size, at most the grid's; the whole grid while
// no world is loaded.
int SceneLandSize();
// A cell coordinate clamped into 0 … land size − 1.
int ClampCell(int cell);
// trunc(v / 128) clamped; positions beyond the integers clamp as well.
int CellOfCoordinate(float v);

// The cells a linked node is listed in, and the cells whose shadow-caster
// sets hold it. Invalid (x1 < x0 or z1 < z0): the node is not linked.
struct CellRect
{
    KERNEL_ALLOCATED

    int32_t x0 = 0, z0 = 0, x1 = -1, z1 = -1;
    // The class list the node is in, taken when it was linked: a node being
    // destroyed no longer answers its own class.
    int32_t classList = 0;
    // (z << 16) | x of every cell whose caster set holds the node.
    std::vector<uint32_t, KernelAllocator<uint32_t>> casterKeys;

    bool IsValid() const { return x1 >= x0 && z1 >= z0; }
};

// The nodes of one class listed in one cell, in linking order. A flat
// array: the walks over the visible cells read a list from one block
// instead of chasing a heap node per entry, which at tens of thousands of
// nodes was most of a gather. Nodes leave a cell mostly in the order they
// entered it (a level's objects, removed oldest first): the array keeps room
// in front, so unlinking the first node moves nothing. Nothing may link or
// unlink while a walk holds an iterator into a list.
class SceneNodeList
{
public:
    typedef TwoEndedArray<SgNode*, KernelAllocator<SgNode*>> Nodes;
    typedef Nodes::iterator iterator;
    typedef Nodes::const_iterator const_iterator;

    void push_back(SgNode* node) { m_nodes.push_back(node); }
    iterator erase(const_iterator at) { return m_nodes.erase(at); }
    // Takes out every entry that points at the node.
    void remove(const SgNode* node);
    void clear() { m_nodes.clear(); }
    bool empty() const { return m_nodes.empty(); }
    size_t size() const { return m_nodes.size(); }
    iterator begin() { return m_nodes.begin(); }
    iterator end() { return m_nodes.end(); }
    const_iterator begin() const { return m_nodes.begin(); }
    const_iterator end() const { return m_nodes.end(); }

private:
    Nodes m_nodes;
};

// Insertion-ordered set of nodes: runs and recorded orders repeat, whatever
// the addresses the allocator hands out. A flat array keeps the order; an
// erased entry leaves a hole that iteration skips and a later insertion
// closes up, so an erase keeps the other entries' places. A set given a
// field of the node keeps each member's place there instead of in an index:
// no look-up and, once its array has grown, no allocation. Such a field
// serves one set only; a place that does not point back at the node means
// "not in the set", so a stale field needs no clearing.
class NodeSet
{
public:
    typedef std::vector<SgNode*, KernelAllocator<SgNode*>> Nodes;

    NodeSet() = default;
    explicit NodeSet(int32_t SgNode::*slot) : m_slot(slot) {}

    bool Insert(SgNode* node);
    bool Erase(SgNode* node);
    bool Contains(SgNode* node) const { return Place(node) >= 0; }
    size_t Size() const { return m_count; }
    bool Empty() const { return m_count == 0; }
    // Keeps the array's capacity: a set cleared every frame allocates nothing.
    void Clear();
    // The nodes in order, copied: callers may change the set meanwhile.
    Nodes Snapshot() const;
    // The same into a buffer the caller keeps, so a walk every frame
    // allocates nothing once the buffer has grown.
    void CopyTo(Nodes& out) const;
    SgNode* Front() const;
    // Whether the order and the index agree.
    bool Validate() const;

    // Walks the members in order. A node inserted during the walk is walked
    // too; one erased is skipped. An insertion may close up the holes,
    // which moves members: a walk that inserts walks a Snapshot.
    class const_iterator
    {
    public:
        typedef std::input_iterator_tag iterator_category;
        typedef SgNode* value_type;
        typedef ptrdiff_t difference_type;
        typedef SgNode* const* pointer;
        typedef SgNode* reference;

        SgNode* operator*() const { return (*m_nodes)[m_at]; }
        const_iterator& operator++()
        {
            ++m_at;
            Skip();
            return *this;
        }
        // Only the end is ever compared with: it is reached when the walk
        // passes the array's current end.
        bool operator!=(const const_iterator&) const { return m_at < m_nodes->size(); }
        bool operator==(const const_iterator& other) const { return !(*this != other); }

    private:
        friend class NodeSet;
        const_iterator(const Nodes* nodes, size_t at) : m_nodes(nodes), m_at(at) { Skip(); }
        void Skip()
        {
            while (m_at < m_nodes->size() && !(*m_nodes)[m_at])
                ++m_at;
        }
        const Nodes* m_nodes;
        size_t m_at;
    };
    const_iterator begin() const { return const_iterator(&m_order, 0); }
    const_iterator end() const { return const_iterator(&m_order, m_order.size()); }

private:
    // The node's place in m_order, or -1.
    ptrdiff_t Place(SgNode* node) const;
    void SetPlace(SgNode* node, size_t place);
    void CloseHoles();

    Nodes m_order;  // null: an erased entry
    size_t m_count = 0;
    int32_t SgNode::*m_slot = nullptr;
    std::unordered_map<SgNode*, size_t, std::hash<SgNode*>, std::equal_to<SgNode*>,
                       KernelAllocator<std::pair<SgNode* const, size_t>>>
        m_index;  // only without a slot
};

// What one cell holds, for level statistics.
struct CellStatisticsRecord
{
    int32_t triangles = 0;  // of the skin meshes of the cell's model nodes
    int16_t nodes = 0;      // in all the cell's lists
    int16_t models = 0;     // in its animated-model and game-unit lists
    int16_t parts = 0;      // skin meshes of those nodes and their descendants
};

// What the scene graph keeps of a cell beyond its lists lies in small
// arrays of its own (which lists hold nodes, whether the visibility pass
// walked it): a gather reads and writes those for every visible cell and
// reaches this large record only for the cells that hold nodes.
struct SceneCell
{
    // Per class id, the nodes listed in this cell in linking order.
    SceneNodeList lists[SCENE_CELL_CLASS_LISTS];
    // Animated models whose shadow may fall on this cell.
    NodeSet shadowCasters;
    // Nothing may be spawned here (game logic asks before dropping teams);
    // clear when the grid is built.
    bool spawnBlocked = false;
};
