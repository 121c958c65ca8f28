#pragma once
// ComplexPhysicObjPrototypeInfo: the prototype of every object assembled
// from parts (vehicles, static guns, the boss machines): the tree of part
// positions (ComplexPhysicObjPartDescription), the parts an object is born
// with, and the shape and offset of the combined mass. It can also make an
// object whose free positions are filled with random fitting parts.
//
// Lifetime: read once, completed by PostLoad after every prototype exists,
// then shared read-only by every object of the prototype. The description
// tree is reference counted; a copied prototype shares it.
//
// Errors: bad descriptions (a sibling name taken twice, nesting too deep)
// are logged at level 18 and left out; the rest of the prototype loads.
#include "Server/Objects/Base/PhysicObj.h"
#include "core/KernelAlloc.h"
#include "core/ref_ptr.h"

#include <cstdint>
#include <map>
#include <utility>
#include <vector>

class ComplexPhysicObj;

// One named part position: which kind of part fits it and on which load
// points (bones) of the parent part's model it sits. The tree is the
// kernel Object tree: the name is the part name, the children the positions
// carried by this one's part.
class ComplexPhysicObjPartDescription : public Object
{
    DECLARE_RTCLASS(ComplexPhysicObjPartDescription)
public:
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    // "NO_LP" as a load-point name: the parent part's own origin.
    static const char* const kNoLoadPoint;
    // Elements nested deeper than this under the root are logged and
    // skipped: the file is outside data and must not exhaust the stack.
    static const int kMaxNesting = 64;

    ComplexPhysicObjPartDescription();
    ~ComplexPhysicObjPartDescription() override;
    // Descriptions are not copied: assertion "0" and a new empty one.
    Object* Clone() override;

    // Reads "id", "partResourceType", "lpName" and the nested
    // "PartDescription" elements. depth is this element's depth below the
    // root description (0 for the root). False, with nothing more read,
    // when a sibling already has the name.
    bool LoadFromXML(XmlDocument* doc, XmlNode* element, int depth = 0);
    // The first node of the name, byte for byte, in pre-order (this node
    // first). Answered from an index of the subtree's names, built on the
    // first search and rebuilt after any description changed (below).
    ComplexPhysicObjPartDescription* FindDescription(const CStr& name);
    const ComplexPhysicObjPartDescription* FindDescription(const CStr& name) const;
    // The same answer by walking the tree, without the index.
    ComplexPhysicObjPartDescription* SearchDescription(const CStr& name);
    // Renaming goes through here so that the indexes see it.
    void SetName(const CStr& name);
    // A child added or removed changes the names its ancestors' indexes hold.
    bool AddChild(Object* child) override;
    bool RemoveChild(Object* child) override;
    // This node's name, then each child's names, recursively.
    void CollectNames(NameList& names) const;

    int GetResourceType() const { return m_partResourceType; }
    const NameList& GetLoadPointNames() const { return m_loadPointNames; }
    // The load point at the index; "NO_LP" outside the list.
    CStr GetLoadPointName(int index) const;
    ComplexPhysicObjPartDescription* GetParentDescription() const;
    ComplexPhysicObjPartDescription* GetFirstChildDescription() const;
    ComplexPhysicObjPartDescription* GetNextSiblingDescription() const;

    int m_partResourceType = -1;  // resource-type id of the parts that fit; -1 none
    NameList m_loadPointNames;    // bones of the parent part's model; a sub-part uses its own index

private:
    typedef std::pair<CStr, ComplexPhysicObjPartDescription*> IndexEntry;
    typedef std::vector<IndexEntry, KernelAllocator<IndexEntry>> NameIndex;

    // Any change to any description (a read, a child added or removed, a
    // rename, a node destroyed) moves the revision on; an index built at an
    // older one is built again before it answers. Trees change only while
    // prototypes load, so the indexes are built once per loaded tree.
    static void Changed();
    void BuildIndex() const;
    void CollectIndex(NameIndex& index) const;

    static uint32_t s_revision;
    mutable NameIndex m_index;           // the subtree's names, sorted; each name's first node in pre-order
    mutable uint32_t m_indexRevision = 0;  // s_revision the index was built at; 0 never built
};

class ComplexPhysicObjPrototypeInfo : public PhysicObjPrototypeInfo
{
public:
    typedef std::map<CStr, int, std::less<CStr>, KernelAllocator<std::pair<const CStr, int>>> PartPrototypeMap;
    typedef std::map<CStr, CStr, std::less<CStr>, KernelAllocator<std::pair<const CStr, CStr>>> PartPrototypeNameMap;
    typedef ComplexPhysicObjPartDescription::NameList NameList;

    enum MassShapeKind
    {
        MASS_SHAPE_BOX = 0,
        MASS_SHAPE_SPHERE = 1,
    };

    // An empty root description.
    ComplexPhysicObjPrototypeInfo();
    ~ComplexPhysicObjPrototypeInfo() override = 0;
    // The base fields and every member below; the description tree is
    // shared, not copied.
    ComplexPhysicObjPrototypeInfo(const ComplexPhysicObjPrototypeInfo& other);
    ComplexPhysicObjPrototypeInfo& operator=(const ComplexPhysicObjPrototypeInfo& other);

    // PhysicObj's keys, then "MainPartDescription", "Parts", "MassSize",
    // "MassTranslation" and "MassShape".
    bool LoadFromXML(XmlDocument* doc, XmlNode* element) override;
    // The part prototypes' ids by name, and the list of all part names.
    void PostLoad() override;
    Obj* CreateObject() override = 0;
    // The summed base prices of the default parts' prototypes.
    unsigned GetBasePrice() const override;
    // A new object of the prototype with its default parts, every other
    // position that can take a part filled with a random part of the
    // position's resource type; null when the object cannot be made.
    virtual Obj* CreateRandomObject();

    ComplexPhysicObjPartDescription* GetMainDescription() const { return m_mainDescription.get(); }
    // Null for a name no description has.
    ComplexPhysicObjPartDescription* FindDescription(const CStr& name) const;

    PartPrototypeMap m_partPrototypes;          // part name -> prototype id, rebuilt by PostLoad
    CVector m_massSize{1, 1, 1};                // "MassSize": box sides, or 6 x the sphere radius summed, metres
    CVector m_massTranslation{0, 0, 0};         // "MassTranslation": the body's mass-centre offset, metres
    ref_ptr<ComplexPhysicObjPartDescription> m_mainDescription;  // the root of the tree, shared
    PartPrototypeNameMap m_partPrototypeNames;  // "Parts": part name -> prototype name
    NameList m_allPartNames;                    // every description's name, pre-order, rebuilt by PostLoad
    int m_massShape = MASS_SHAPE_BOX;           // "MassShape": 1 sphere, anything else a box

protected:
    // One random part for the position, attached to the object; logged
    // when there is no candidate or the candidate is no vehicle part.
    void AttachRandomPart(ComplexPhysicObj* object, const ComplexPhysicObjPartDescription& description) const;
};
