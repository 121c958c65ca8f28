#pragma once
// ComplexPhysicObj: the physical object assembled from named parts, each a
// VehiclePart sitting on a load point (a bone) of its parent part's model,
// so that the parts form the tree of the prototype's part descriptions.
// The object places its parts in its own frame, gives its body their
// combined mass, saves which parts differ from the prototype's, throws
// parts off as splinters or blows them up, outlines them, and keeps the
// point its guns aim at. Vehicles, static guns and the boss machines
// derive from it.
//
// Ownership: every part is a game object of its own in the container, with
// this object as parent and body owner; the part map only points at them.
// Removing the object removes its parts.
//
// Errors: a part that cannot be created, read or placed is logged and left
// out; the rest of the object goes on. A failed change is answered false.
//
// Sections: ComplexPhysicObj.cpp (class, forwarded life-cycle operations,
// script bindings), ComplexPhysicObj_parts.cpp (attaching, replacing,
// lookups, the attachment rule), ComplexPhysicObj_placement.cpp (load
// points, gun angles, mass, cell radius), ComplexPhysicObj_xml.cpp (state
// XML), ComplexPhysicObj_losing.cpp (splinters, blown parts, outline, aim).
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "core/CMatrix.h"

#include <map>
#include <vector>

class VehiclePart;

// The engine message that tells the interface a complex object's parts
// changed: (object id, 0, 0, 0, part name).
const int APPMSG_COMPLEX_PARTS_CHANGED = 66545;

class ComplexPhysicObj : public PhysicObj, public IComplexPhysicObj
{
    DECLARE_RTCLASS(ComplexPhysicObj)
public:
    typedef std::map<CStr, VehiclePart*, std::less<CStr>, KernelAllocator<std::pair<const CStr, VehiclePart*>>>
        PartMap;
    typedef ComplexPhysicObjPartDescription::NameList NameList;
    typedef std::vector<dGeomID, KernelAllocator<dGeomID>> GeomIdList;

    static const ScriptMethodBinding s_scriptMethods[];

    explicit ComplexPhysicObj(const ComplexPhysicObjPrototypeInfo* info);
    // Abstract; clears the part map (the parts are the container's).
    ~ComplexPhysicObj() override = 0;
    // Refused: assertion "Object cannot be cloned", null.
    Object* Clone() override;
    ComplexPhysicObjPrototypeInfo* GetPrototypeInfo() const override;

    // ---- Obj operations, forwarded to every part after the object's own
    void SetPassed() override;
    void Remove() override;
    // A vehicle part must come through SetPart: asserted, then kept as a
    // plain child.
    bool AddChild(Obj* child) override;
    bool RemoveChild(Obj* child) override;
    // An attached part leaves through SetPart (its name, none).
    void DetachChild(Obj* child) override;
    void OnCreated() override { CreateParts(); }
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    bool LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveToXML(XmlDocument* doc, XmlNode* element) override;
    bool SaveRuntimeToXML(XmlDocument* doc, XmlNode* element) override;
    void SetBelong(int belong) override;
    void EnableUpdating() override;
    void DisableUpdating() override;
    // The parts carry the nodes.
    void UpdateNodeTransform() override {}
    // The "CABIN" part's, while the first part was drawn this frame.
    void SyncNode() override;
    void CollectNodes(NodeList& /*nodes*/) override {}
    // The parts' values summed; the object's own prototype adds nothing.
    int GetSchwarzFor(const Obj* coefficientSource) override;
    Obj* CloneThroughXml() override;
    void ResetSavedFlag() override;
    void PostLoadStep2() override;

    // ---- PhysicObj
    SgNode* GetVisibilityNode() const override;
    void DisableCollision(bool alsoMark) override;
    void EnableCollision(bool alsoMark) override;
    void SetSpace(dSpaceID space) override;
    void SetSkin(int skin) override;
    // Some part's node was drawn in the current frame.
    bool IsVisible() override;
    void DumpPhysicInfo(XmlDocument* doc, XmlNode* node) override;

    // ---- IComplexPhysicObj: the body's mass from the parts
    // The prototype's shape (sphere or box) of the parts' total mass (1
    // below 0.1).
    void ApplyMassShape() override;

    // ---- the operations the complex kinds override
    // Attaches the part under the name (a part there before is detached),
    // or with none detaches the name's part; then, unless noRebuild, the
    // parts are placed again. Posts the parts-changed message.
    virtual void SetPart(const CStr& name, VehiclePart* part, bool noRebuild);
    // Throws the part off as a splinter (a gun's barrel as a second one)
    // and removes it.
    virtual void BreakOffPart(VehiclePart* part, float force);
    // Shows the part's blow effect and removes it.
    virtual void BlowPart(VehiclePart* part);
    // Called once the random parts are attached (CreateRandomObject).
    virtual void OnPartsGenerated() {}
    virtual void CollectGeomIds(GeomIdList& ids);
    // Places one part (or sub-part: index is its load point) on the load
    // points of its ancestors, in the object's frame.
    virtual void AttachPartAtLoadPoint(const CStr& name, VehiclePart* part, int loadPointIndex, bool keepGunRotation);
    // Every part placed again, the mass, mass offset and cell radius
    // re-applied, the object left where it was.
    virtual void RebuildParts(bool keepGunRotation);
    // The parts' masses; 0 without parts.
    virtual float GetTotalMass();
    virtual void ShowContourNodes();
    virtual void HideContourNodes();

    // ---- parts (ComplexPhysicObj_parts.cpp)
    // The prototype's default parts, created and placed.
    void CreateParts();
    // The part map first, then every compound part's sub-parts; none for
    // an empty name.
    VehiclePart* GetPartByName(const CStr& name) const;
    // The part map only.
    VehiclePart* GetPart(const CStr& name) const;
    NameList GetPartNames() const;
    const PartMap& GetParts() const { return m_parts; }
    // The description exists and every ancestor position holds a part
    // whose prototype has all of the description's load points.
    bool CanPartBeAttached(const CStr& name) const;
    // Replaces the name's part by a new object of the prototype. False
    // (and the old part kept) when the name cannot take a part, the
    // prototype is unknown or the new object cannot be made.
    bool SetNewPart(const CStr& name, const CStr& prototypeName);
    // The part (or sub-part) of the name; a top-level part is detached.
    VehiclePart* TakeOffPart(const CStr& name);

    // ---- placement (ComplexPhysicObj_placement.cpp)
    // The turning limits of the gun's load point in the parent part's
    // model, radians; false when there is no such load point.
    bool GetGunLoadPointAngles(const CStr& name, int loadPointIndex, float& lower, float& upper) const;
    // The cell sphere's radius from the parts' boxes.
    void UpdateCellRadius();
    // The local matrix of the load point in the part's model: the live
    // instance's current bone when the part's node has one, else the
    // model's bind matrix; identity for "NO_LP" and (logged) for a missing
    // one.
    CMatrix GetLoadPointMatrix(VehiclePart* parentPart, const CStr& loadPoint) const;

    // ---- losing parts, outline, aim (ComplexPhysicObj_losing.cpp)
    // Breaks off, in map order, every part the attachment rule refuses now;
    // then the parts are placed again.
    void DropUnattachableParts(float force);
    void ShowContour();
    void HideContour();
    bool IsContourShown() const { return m_contourShown; }
    // Where the guns aim at the target: a vehicle's point is cached for
    // the global re-aim time-out and carries an error that grows with
    // distance and relative speed; another object's position; none resets
    // the cache and gives (0, 0, 0).
    CVector GetAimPoint(Obj* target, float frameTime);
    uint32_t GetContourColor() const { return m_contourColor; }
    float GetContourWidth() const { return m_contourWidth; }
    int GetAimTargetId() const { return m_aimTargetId; }
    float GetReAimTimeLeft() const { return m_reAimTimeLeft; }
    const CVector& GetCachedAimPoint() const { return m_aimPoint; }

protected:
    // Every part's node updated after a placement.
    void UpdatePartNodes();
    // After RebuildParts' held moves: the nodes of the other bodies on the
    // object's body (the compound parts' sub-parts), as the last move would
    // have placed them.
    void PlaceHeldNodes();
    // A splinter from the prototype "vehicleSplinter" that takes over the
    // node, flying away from the object; null when none can be made.
    Obj* ThrowOffSplinter(VehiclePart* part, SgNode* node, float force);
    // f(part) for every attached part, in map order.
    template <class F>
    void ForEachPart(F f) const
    {
        for (const auto& entry : m_parts)
            if (entry.second)
                f(entry.second);
    }

    // Set while a loop attaches parts and places them all once after it
    // (creation and loading): a SetPart that asks for a rebuild then leaves
    // it to the loop's, which places every part the same way.
    class DeferredRebuild
    {
    public:
        explicit DeferredRebuild(ComplexPhysicObj& object) : m_object(object), m_before(object.m_rebuildDeferred)
        {
            object.m_rebuildDeferred = true;
        }
        ~DeferredRebuild() { m_object.m_rebuildDeferred = m_before; }
        DeferredRebuild(const DeferredRebuild&) = delete;
        DeferredRebuild& operator=(const DeferredRebuild&) = delete;

    private:
        ComplexPhysicObj& m_object;
        bool m_before;
    };

    // The body nodes held for a scope (PhysicObj::HoldsBodyNodes): moves of
    // the body leave its bodies' nodes to the placement that follows them.
    class BodyNodeHold
    {
    public:
        explicit BodyNodeHold(PhysicObj& owner) : m_owner(owner), m_before(owner.HoldsBodyNodes())
        {
            owner.SetHoldBodyNodes(true);
        }
        ~BodyNodeHold() { m_owner.SetHoldBodyNodes(m_before); }
        BodyNodeHold(const BodyNodeHold&) = delete;
        BodyNodeHold& operator=(const BodyNodeHold&) = delete;

    private:
        PhysicObj& m_owner;
        bool m_before;
    };

    PartMap m_parts;
    bool m_rebuildDeferred = false;
    uint32_t m_contourColor = 0xFFFF0000u;  // g_contourColor at construction
    float m_contourWidth = 0.005f;          // g_contourWidth at construction
    bool m_contourShown = false;
    int m_aimTargetId = -1;                 // the vehicle the cached point was aimed at
    float m_reAimTimeLeft = 0.0f;           // seconds until the point is aimed again
    CVector m_aimPoint{0, 0, 0};
};

// The complex objects' class records (ComplexPhysicObj, the animated kind
// and the part description), those not yet registered.
void RegisterComplexObjectClasses();
