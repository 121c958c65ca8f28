#pragma once
// Location: an invisible sphere on the map that watches which objects are
// inside it. It tells its subscribers and its parent when a relevant object
// enters, leaves or is still inside (GE_OBJECT_ENTERS_LOCATION,
// GE_OBJECT_LEAVES_LOCATION, GE_OBJECT_IN_LOCATION), knows the non-player
// characters standing in it, and with a passage address sends the player's
// vehicle to another map or place. The base of the temporary locations.
//
// The sensing sphere is the object's look sphere (radius at least 0.1),
// filtered to the relevant classes (Vehicle and Boss02).
// Looks are spread: after the first two active updates a location looks
// only every 0.3 to 0.7 s, so many locations share the frames.
//
// Objects are named by id across frames; a stale id reads as no object.
// Bad passage addresses and objects in "hyperspace" (a NaN position) are
// logged at level 24. Made only through the prototype.
#include "Server/IntersectionManager.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/SimplePhysicObj.h"
#include "Server/components/RangeEx.h"

#include <set>
#include <vector>

// The kinds of location; settlements, towns and quests find their areas by
// kind.
enum LocationKind
{
    LOCATION_PLAIN = 0,
    LOCATION_ENTRANCE = 1,   // "_enter"
    LOCATION_DEFENCE = 2,    // "_defend"
    LOCATION_DEPLOYMENT = 3, // "_deploy"
    LOCATION_CARAVAN = 4,    // "_caravan"
    LOCATION_ATTACK = 5,     // "_attack"
    LOCATION_PASSAGE = 6,    // a passage address is set
};

// The application messages a location posts.
enum
{
    APPMSG_PLAYER_AT_NPCS = 66554,            // (location id, its first npc id, 0, 0)
    APPMSG_PASSAGE_ACTIVE_CHANGED = 66556,    // (location id, 0, 0, 0)
};

class LocationPrototypeInfo : public SimplePhysicObjPrototypeInfo
{
public:
    // The simple object's keys, then the collision kind 1 (a box).
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    Obj* CreateObject() override;
};

class Location : public SimplePhysicObj, public ILocation
{
    DECLARE_RTCLASS(Location)
public:
    typedef std::set<int, std::less<int>, KernelAllocator<int>> IdSet;
    typedef std::set<int, std::less<int>, KernelAllocator<int>> RelationSet;
    typedef std::vector<Obj*, KernelAllocator<Obj*>> ObjList;

    // The relevant classes, the sensing sphere's filter, the body disabled
    // and its collision off.
    explicit Location(const SimplePhysicObjPrototypeInfo* info);
    ~Location() override;

    Object* Clone() override;
    LocationPrototypeInfo* GetPrototypeInfo() const override;
    // GE_GAME_START: the next active update looks.
    int ProcessEvent(const GameEventRecord& event) override;
    // The non-player characters go too; every object still inside gets
    // OnObjectLeave (no leave event).
    void Remove() override;

    // "Radius" 49, "LookingTimeOut" 52, "Active" 53, "PassageAddress" 54,
    // "ExitLocation" 55, "PassageActive" 56, saved when they differ from
    // their defaults.
    static void RegisterPropertyNames();
    static PropertyTable s_properties;
    const PropertyTable* GetPropertyTable() const override { return &s_properties; }
    bool SetPropertyById(int id, const AIParam& value) override;
    bool GetPropertyValueById(int id, AIParam& value) override;
    bool GetDefaultPropertyValueById(int id, AIParam& value) override;

    void Update(float frameTime, int updateMode) override;
    // Npc children only; each becomes one of the location's characters.
    bool AddChild(Obj* child) override;
    bool CanHaveChild(const rtClass* childClass) const override;
    // "FramesPassed" and one "InsideId" element per inside id.
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    // The debug circle of the radius and the name above the ground.
    void SyncNode() override;
    // The kind from the name (or the passage address) and the subscription
    // to the player's GE_GAME_START.
    void PostLoadStep1() override;
    // On the ground at the landscape's height.
    void SetPositionImpl(const CVector& position) override;

    // Hooks of the derived location effects; nothing here.
    virtual void OnObjectEnter(Obj* /*object*/) {}
    virtual void OnObjectLeave(Obj* /*object*/) {}

    // ---- ILocation
    CVector GetPosition() const override { return PhysicObj::GetPosition(); }
    // The location the exit name names; null for an empty name, an unknown
    // one or an object that is not a location (with its assertion).
    ILocation* GetExitLocation() const override;

    // Kinds other than plain and passage open every relation.
    void SetKind(int kind);
    int GetKind() const { return m_kind; }
    // The sensing sphere's radius, at least 0.1.
    void SetRadius(float radius);
    float GetRadius() const;
    bool IsInside(int objectId) const { return m_insideIds.count(objectId) != 0; }
    // Exactly a relevant class, and (without belong -1) a relation to the
    // location's belong among the relation levels.
    bool IsRelevantObject(const Obj* object) const;
    // The two tokens of the passage address; both empty unless there are
    // exactly two.
    CStr GetPassageMap() const;
    CStr GetPassageTarget() const;

    bool IsActive() const { return m_active; }
    const IdSet& GetInsideIds() const { return m_insideIds; }
    const RelationSet& GetRelationLevels() const { return m_relationLevels; }
    const ClassFilter& GetRelevantClasses() const { return m_relevantClasses; }
    const ObjList& GetNpcs() const { return m_npcs; }
    int GetFramesPassed() const { return m_framesPassed; }
    const CStr& GetPassageAddress() const { return m_passageAddress; }
    const RangeEx& GetLookTimer() const { return m_lookTimer; }

protected:
    // Posts the passage location's change message when the value changes.
    void SetActive(bool active);
    // What the sensing sphere overlaps now, of the relevant classes.
    virtual void CollectIntersected(GeomUserDataSet& result);
    // A look: enter and leave events and hooks, then the inside ids anew;
    // found receives the live owners in id order.
    void Look(ObjList& found);

private:
    void EnterObject(Obj* owner);
    void StartPassage(Obj* owner);
    void SetPassageAddress(const CStr& address);
    void SendInLocationEvents(const ObjList& found);

    IdSet m_insideIds;                // the objects the last look found, relevant or not
    RangeEx m_lookTimer;              // seconds to the next look, counting down to 0
    ClassFilter m_relevantClasses;    // exact classes that count
    bool m_active = true;             // "Active"
    float m_lookingTimeOut = 1.0f;    // "LookingTimeOut": seconds between in-location reports
    int m_kind = LOCATION_PLAIN;      // LocationKind
    RelationSet m_relationLevels;     // relation levels that count; {own} to start with
    CStr m_passageAddress;            // "PassageAddress": "(map, place)"
    bool m_passageActive = true;      // "PassageActive"
    CStr m_exitLocation;              // "ExitLocation": a location's name
    ObjList m_npcs;                   // not owned, in the order they were added
    int m_framesPassed = 0;           // active updates so far
};
