#pragma once
// CollisionCallbackTable: which handler a touching pair of objects goes to.
//
// The near callback of the dynamic scene maps each geom to the object that
// owns it (null for a geom without owner) and hands the pair here. The
// table answers, for the run-time classes of the two objects, the handler
// that turns the pair's contacts into contact joints and game effects, and
// whether the two objects must be exchanged before the call.
//
// All following of base classes happens at registration: Register expands a
// pair of classes over every class of the class array taken at Init that
// derives from them, and stores one entry per exact pair of class ids; a
// later registration overwrites what an earlier one set for the same pair,
// so the order of registrations is binding. Find is then one hash probe by
// a 32-bit key (first class id in the low half, second in the high half,
// 0xFFFF for no object). A pair without an entry is accepted.
//
// Lifetime: the process holds one table (Instance), filled by the dynamic
// scene's constructor (Init, then the registrations) and emptied by its
// destructor (Shutdown). Classes registered with the kernel after Init are
// not expanded over; they meet everything with the accept entry.
//
// Errors: a class whose id does not fit 16 bits (or is the no-object value
// 0xFFFF) is left out of the class array with an assertion naming it.
// Server update thread only.
#include "core/KernelAlloc.h"

#include <cstdint>
#include <ode/ode.h>
#include <vector>

class Object;
struct rtClass;

// A contact handler: first is an object of (a class below) the first class
// of the registration; swapped is set when first owns the contacts' second
// geom (g2), so that the handler can orient the normals, which ODE points
// from g2 towards g1. It may lower count and reorder, rewrite or flip the
// contacts; 0 makes no contact joint, any other answer one joint for each
// of the first count contacts.
typedef int (*CollisionHandler)(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

struct CollisionEntry
{
    CollisionHandler handler = nullptr;
    bool swap = false;  // call with the two objects exchanged
};

// Answers 1 and changes nothing: every contact becomes a joint.
int CollideAcceptContacts(Object* first, Object* second, dContact* contacts, int& count, bool swapped);
// Answers 0: the pair never touches.
int CollideIgnore(Object* first, Object* second, dContact* contacts, int& count, bool swapped);

// The 16-bit half of a pair key that stands for a geom without owner.
const uint32_t COLLISION_NO_OBJECT = 0xFFFF;

class CollisionCallbackTable
{
public:
    KERNEL_ALLOCATED

    typedef std::vector<const rtClass*, KernelAllocator<const rtClass*>> ClassArray;

    CollisionCallbackTable() {}
    ~CollisionCallbackTable() { Shutdown(); }
    CollisionCallbackTable(const CollisionCallbackTable&) = delete;
    CollisionCallbackTable& operator=(const CollisionCallbackTable&) = delete;

    // The process's table.
    static CollisionCallbackTable& Instance();

    // An empty table over the kernel's registered classes. A table already
    // in use is shut down first.
    void Init();
    // The same over the caller's classes, in the order given.
    void Init(const rtClass* const* classes, int count);
    // Forgets every entry and the class array, and frees them.
    void Shutdown();

    // Entries for every pair of classes of the array that derive from
    // first and second (null: no object). With one of them null the other
    // is expanded alone, against no object, whichever side it was given on.
    void Register(const rtClass* first, const rtClass* second, CollisionHandler handler);
    // The two entries of one exact class pair: (first, second) without
    // swap, then (second, first) with swap, so that a class paired with
    // itself is always dispatched swapped.
    void AddPair(const rtClass* first, const rtClass* second, CollisionHandler handler);

    // The entry of the two objects (either may be null); an object passing
    // to another map meets everything with the ignore entry, and a pair
    // without an entry gets the accept entry.
    const CollisionEntry& Find(const Object* first, const Object* second) const;
    // The pair's handler in its registered order; 0 while the frame time of
    // the server's update is below 0.001 s (the game is paused).
    int Dispatch(Object* first, Object* second, dContact* contacts, int& count) const;
    // False only when the pair's handler is CollideIgnore, so the near
    // callback can skip contact generation.
    bool CanCollide(const Object* first, const Object* second) const;

    // The class of the array with that registered name, null when none.
    const rtClass* FindClass(const char* name) const;
    const ClassArray& GetClasses() const { return m_classes; }
    size_t GetEntryCount() const { return m_count; }

    static const CollisionEntry& AcceptEntry();
    static const CollisionEntry& IgnoreEntry();

private:
    struct Slot
    {
        uint32_t key = 0;
        bool used = false;
        CollisionEntry entry;
    };
    typedef std::vector<Slot, KernelAllocator<Slot>> Slots;
    // Per class id of the array: its record and whether its objects are
    // game objects (-1 until an object of it is looked up).
    struct ClassKind
    {
        const rtClass* record = nullptr;
        int8_t gameObject = -1;
    };
    typedef std::vector<ClassKind, KernelAllocator<ClassKind>> ClassKinds;

    void TakeClasses(const rtClass* const* classes, int count);
    void Store(uint32_t key, CollisionHandler handler, bool swap);
    const Slot* Lookup(uint32_t key) const;
    size_t SlotOf(uint32_t key) const;
    void Grow();
    bool IsPassing(const Object* object, const rtClass* record) const;

    ClassArray m_classes;
    mutable ClassKinds m_kinds;
    Slots m_slots;  // open addressing, a power of two long, at most half full
    size_t m_count = 0;
    int m_shift = 32;
};

// ---- contact-surface presets (ODE's flags; the values are single-precision)
// Written into every contact before dispatch: Approx1, SoftERP and SoftCFM;
// mu 0.8, soft ERP 0.8, soft CFM 0.000005; bounce 0.001 at 0.01 and slip
// 0.00001 on both directions, which act only where a handler adds their
// flags.
void ApplyDefaultContactSurface(dContact& contact);
// Still ground: the default flags, mu 1, soft ERP 0.1, soft CFM 0.001.
void ApplyStaticContactSurface(dContact& contact);
// A breakable object on still ground: the default flags plus Bounce; mu
// 0.8, soft ERP 0.9, soft CFM 0, bounce 0.001 at 0.01.
void ApplyBreakableOnStaticContactSurface(dContact& contact);
// A wall of the player pass map: the default flags, mu, soft ERP and soft
// CFM from the global properties of the group "PlayerPassmap".
void ApplyPassCellContactSurface(dContact& contact);
