/*
 * Holds the plan a complex object is assembled from: a tree of named part descriptions with their
 * load points, and a map from part name to part prototype. Loading reads both from XML, and
 * PostLoad then turns prototype names into ids and lists the tree's names; pricing and random
 * assembly work on those ids. Lookup by name uses a sorted index that a description builds on
 * demand, and a revision counter shared by all descriptions tells when an index is stale. Random
 * assembly walks the tree from the root and fills the positions for which the prototype names no
 * part.
 */
#include "Server/Objects/Base/ComplexPhysicObjPrototypeInfo.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ComplexPhysicObj.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/PrototypeManager.h"
#include "Server/Objects/PhysicBodies/VehiclePart.h"
#include "Server/ResourceManager.h"
#include "core/Assert.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Random.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"

#include <algorithm>

namespace {

Object* CreatePartDescription()
{
    return new ComplexPhysicObjPartDescription;
}

rtClass* PartDescriptionBase()
{
    return Object::GetStaticClass();
}

// Through the kernel when it knows the class, so a registered replacement
// is honoured; plainly otherwise.
ComplexPhysicObjPartDescription* NewPartDescription()
{
    Object* made = g_Kernel ? g_Kernel->New(CStr("ComplexPhysicObjPartDescription")) : nullptr;
    if (ComplexPhysicObjPartDescription* description = dynamic_cast<ComplexPhysicObjPartDescription*>(made))
        return description;
    // An object of some other class is of no use here. It is deleted only if nothing holds a
    // reference to it.
    if (made && made->GetRefCount() <= 0)
        delete made;
    return new ComplexPhysicObjPartDescription;
}

}  // namespace

// ---- part description

const char* const ComplexPhysicObjPartDescription::kNoLoadPoint = "NO_LP";

rtClass ComplexPhysicObjPartDescription::s_rtClass = {"ComplexPhysicObjPartDescription",
                                                      sizeof(ComplexPhysicObjPartDescription),
                                                      &CreatePartDescription,
                                                      &PartDescriptionBase,
                                                      -1,
                                                      nullptr,
                                                      0};

// One counter serves all trees. A change in one of them makes every index stale, which costs a
// rebuild at the next lookup but spares a node from knowing which ancestors have indexed it.
uint32_t ComplexPhysicObjPartDescription::s_revision = 1;

ComplexPhysicObjPartDescription::ComplexPhysicObjPartDescription() = default;

// An index elsewhere may hold this node.
ComplexPhysicObjPartDescription::~ComplexPhysicObjPartDescription()
{
    Changed();
}

// Must run whenever a name or the set of children changes, because indexes hold plain pointers and
// copies of names. At 0xFFFFFFFF the increment wraps to 0, which is moved on to 1.
void ComplexPhysicObjPartDescription::Changed()
{
    // 0 is "never built".
    if (++s_revision == 0)
        s_revision = 1;
}

void ComplexPhysicObjPartDescription::SetName(const CStr& name)
{
    Changed();
    Object::SetName(name);
}

bool ComplexPhysicObjPartDescription::AddChild(Object* child)
{
    Changed();
    return Object::AddChild(child);
}

bool ComplexPhysicObjPartDescription::RemoveChild(Object* child)
{
    Changed();
    return Object::RemoveChild(child);
}

Object* ComplexPhysicObjPartDescription::Clone()
{
    QEL_ASSERT(0);
    return new ComplexPhysicObjPartDescription;
}

bool ComplexPhysicObjPartDescription::LoadFromXML(XmlDocument* doc, XmlNode* element, int depth)
{
    // A missing element counts as success and leaves the description as it was.
    if (!element)
        return true;
    // The name is written straight into m_name below, bypassing SetName, so the change has to be
    // announced here.
    Changed();
    XmlGetAttributeString(m_name, element, "id");
    // The conflict check works only if the description was added to its parent before loading. It
    // covers siblings alone: the same name elsewhere in the tree is accepted, and lookups then
    // give the first one in pre-order. On a conflict neither load points nor children are read.
    ComplexPhysicObjPartDescription* parent = GetParentDescription();
    if (parent)
        for (ComplexPhysicObjPartDescription* c = parent->GetFirstChildDescription(); c;
             c = c->GetNextSiblingDescription())
            if (c != this && c->GetName() == m_name)
            {
                KLOG(LOG_LEVEL_INFO, CStr("Warning: when loading PartDescription: name = ") + m_name +
                                         " conflicts with another child");
                return false;
            }
    CStr resource;
    // Reset first, so a missing attribute or resource manager leaves -1 and not the type from an
    // earlier load.
    m_partResourceType = -1;
    if (XmlGetAttributeString(resource, element, "partResourceType") && g_ResourceManager)
        m_partResourceType = g_ResourceManager->GetResourceId(resource);
    CStr loadPoints;
    XmlGetAttributeString(loadPoints, element, "lpName");
    std::vector<CStr> names;
    // Parentheses, commas, spaces, semicolons and tabs all separate names, so "(A, B);C" gives A,
    // B and C. Empty pieces between neighbouring delimiters are dropped below.
    CStr::SplitByDelimiters(&loadPoints, names, "(), ;\t");
    m_loadPointNames.clear();
    for (const CStr& name : names)
        if (!name.empty())
            m_loadPointNames.push_back(name);
    // After loading, the list holds at least one name; a description without load points carries
    // the "NO_LP" marker.
    if (m_loadPointNames.empty())
        m_loadPointNames.push_back(CStr(kNoLoadPoint));
    ForEachChildElement(doc, element, "PartDescription", [&](XmlNode* child) {
        // Bounds the recursion. The root is read at depth 0 and its children at depth 1; a child
        // at depth kMaxNesting is still read, and one below that is logged and skipped with
        // everything under it.
        if (depth + 1 > kMaxNesting)
        {
            KLOG(LOG_LEVEL_INFO, CStr("Warning: PartDescription nested deeper than ") + CStr(kMaxNesting) +
                                     " levels under '" + m_name + "' skipped");
            return;
        }
        ComplexPhysicObjPartDescription* description = NewPartDescription();
        // Added before it is loaded, because loading looks through the parent's children for a
        // name conflict.
        AddChild(description);
        // A conflicting sibling read nothing: it goes again.
        if (!description->LoadFromXML(doc, child, depth + 1))
        {
            RemoveChild(description);
            if (description->GetRefCount() <= 0)
                delete description;
        }
    });
    return true;
}

ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::SearchDescription(const CStr& name)
{
    // Walks the subtree in pre-order, this node first, without touching the index. The first match
    // wins, as it does in FindDescription.
    if (GetName() == name)
        return this;
    for (ComplexPhysicObjPartDescription* c = GetFirstChildDescription(); c; c = c->GetNextSiblingDescription())
        if (ComplexPhysicObjPartDescription* found = c->SearchDescription(name))
            return found;
    return nullptr;
}

void ComplexPhysicObjPartDescription::CollectIndex(NameIndex& index) const
{
    // Adds nodes in pre-order, parent before children. BuildIndex relies on this order to decide
    // which of several equal names is kept.
    index.emplace_back(GetName(), const_cast<ComplexPhysicObjPartDescription*>(this));
    for (ComplexPhysicObjPartDescription* c = GetFirstChildDescription(); c; c = c->GetNextSiblingDescription())
        c->CollectIndex(index);
}

// Names met in the order B, A, B are sorted to A, B, B with the earlier B in front, and the
// duplicate step then drops the later one. The index covers this node and its descendants only.
void ComplexPhysicObjPartDescription::BuildIndex() const
{
    m_index.clear();
    CollectIndex(m_index);
    // Stable, so that of equal names the first in pre-order leads and stays.
    std::stable_sort(m_index.begin(), m_index.end(),
                     [](const IndexEntry& a, const IndexEntry& b) { return a.first < b.first; });
    m_index.erase(std::unique(m_index.begin(), m_index.end(),
                              [](const IndexEntry& a, const IndexEntry& b) { return a.first == b.first; }),
                  m_index.end());
    // Marks the index as current. Its pointers may be used only while this number equals
    // s_revision; the destructor of any description moves the counter on.
    m_indexRevision = s_revision;
}

ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::FindDescription(const CStr& name)
{
    if (m_indexRevision != s_revision)
        BuildIndex();
    // The search yields the first entry not less than the name, which may be a different name or
    // the end, hence the check for equality before the pointer is returned.
    NameIndex::const_iterator found =
        std::lower_bound(m_index.begin(), m_index.end(), name,
                         [](const IndexEntry& entry, const CStr& key) { return entry.first < key; });
    return found != m_index.end() && found->first == name ? found->second : nullptr;
}

const ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::FindDescription(const CStr& name) const
{
    // Dropping const is acceptable because the other overload changes nothing but the cached
    // index.
    return const_cast<ComplexPhysicObjPartDescription*>(this)->FindDescription(name);
}

void ComplexPhysicObjPartDescription::CollectNames(NameList& names) const
{
    // Appends in pre-order and, unlike the index, keeps repeated names.
    names.push_back(GetName());
    for (ComplexPhysicObjPartDescription* c = GetFirstChildDescription(); c; c = c->GetNextSiblingDescription())
        c->CollectNames(names);
}

CStr ComplexPhysicObjPartDescription::GetLoadPointName(int index) const
{
    // The negative test comes first, since a negative index cast to size_t would become huge. With
    // two load points, index 0 or 1 gives a name and index 2 gives "NO_LP".
    if (index < 0 || size_t(index) >= m_loadPointNames.size())
        return CStr(kNoLoadPoint);
    return m_loadPointNames[size_t(index)];
}

namespace {

// The tree is walked for every part of every rebuild: a class-record test
// is cheaper than a dynamic_cast.
ComplexPhysicObjPartDescription* AsDescription(Object* object)
{
    // The static_cast is valid only because the class record was tested just before; a null object
    // gives null.
    return object && object->IsKindOf(ComplexPhysicObjPartDescription::GetStaticClass())
               ? static_cast<ComplexPhysicObjPartDescription*>(object)
               : nullptr;
}

ComplexPhysicObjPartDescription* FirstDescriptionFrom(Object* object)
{
    // The starting object itself is tested too, so callers pass the first candidate. Children of
    // other classes are stepped over.
    for (; object; object = object->GetNextSibling())
        if (ComplexPhysicObjPartDescription* description = AsDescription(object))
            return description;
    return nullptr;
}

}  // namespace

ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::GetParentDescription() const
{
    // Null for a root, and also when the parent is not a part description.
    return AsDescription(GetParent());
}

ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::GetFirstChildDescription() const
{
    return FirstDescriptionFrom(GetFirstChild());
}

ComplexPhysicObjPartDescription* ComplexPhysicObjPartDescription::GetNextSiblingDescription() const
{
    return FirstDescriptionFrom(GetNextSibling());
}

// ---- prototype

ComplexPhysicObjPrototypeInfo::ComplexPhysicObjPrototypeInfo() : m_mainDescription(NewPartDescription())
{
}

ComplexPhysicObjPrototypeInfo::~ComplexPhysicObjPrototypeInfo() = default;

ComplexPhysicObjPrototypeInfo::ComplexPhysicObjPrototypeInfo(const ComplexPhysicObjPrototypeInfo& other)
    : PhysicObjPrototypeInfo(other)
{
    *this = other;
}

ComplexPhysicObjPrototypeInfo& ComplexPhysicObjPrototypeInfo::operator=(const ComplexPhysicObjPrototypeInfo& other)
{
    if (this == &other)
        return *this;
    CopyBase(other);
    m_intersectionRadius = other.m_intersectionRadius;
    m_lookRadius = other.m_lookRadius;
    m_partPrototypes = other.m_partPrototypes;
    m_massSize = other.m_massSize;
    m_massTranslation = other.m_massTranslation;
    // The tree is shared, not duplicated: both prototypes hold the same root afterwards.
    // LoadFromXML gives this prototype a root of its own before it changes anything.
    m_mainDescription = other.m_mainDescription;
    m_partPrototypeNames = other.m_partPrototypeNames;
    m_allPartNames = other.m_allPartNames;
    m_massShape = other.m_massShape;
    return *this;
}

bool ComplexPhysicObjPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicObjPrototypeInfo::LoadFromXML(doc, element))
        return false;
    if (ref_ptr<XmlNode> main = FirstChildElement(doc, element, "MainPartDescription"))
    {
        // A description shared with the parent prototype stays the parent's.
        if (!m_mainDescription || m_mainDescription->GetRefCount() > 1)
            m_mainDescription = NewPartDescription();
        // The element replaces the whole tree. Without this, loading into a description that
        // already has children would add to them and run into name conflicts.
        m_mainDescription->RemoveAllChildren();
        m_mainDescription->LoadFromXML(doc, main.get(), 0);
    }
    else if (m_parentPrototype.empty())
        KLOG(LOG_LEVEL_INFO, CStr("Warning: parts description missing for prototype '") + m_name + "'");
    if (ref_ptr<XmlNode> parts = FirstChildElement(doc, element, "Parts"))
    {
        PartPrototypeNameMap read;
        ForEachChildElement(doc, parts.get(), "Part", [&](XmlNode* part) {
            CStr id, prototype;
            XmlGetAttributeString(id, part, "id");
            XmlGetAttributeString(prototype, part, "Prototype");
            // When an id occurs twice in the element, the last entry wins.
            read[id] = prototype;
        });
        // insert leaves existing keys alone, so entries held before fill only the ids that were
        // not read. With A=x and B=y held and B=z read, the result is A=x and B=z.
        for (const auto& entry : m_partPrototypeNames)
            read.insert(entry);
        m_partPrototypeNames.swap(read);
    }
    else
        KLOG(LOG_LEVEL_INFO, CStr("Warning: Parts description is missing for prototype '") + m_name + "'");
    XmlGetAttributeVector(element, "MassSize", m_massSize);
    XmlGetAttributeVector(element, "MassTranslation", m_massTranslation);
    ReadIntAttribute(m_massShape, element, "MassShape");
    return true;
}

void ComplexPhysicObjPrototypeInfo::PostLoad()
{
    // Both results are built from scratch, so a repeated call does not pile up entries. The named
    // prototypes must be known to the manager by now; without a manager every id is -1.
    m_partPrototypes.clear();
    for (const auto& entry : m_partPrototypeNames)
        m_partPrototypes[entry.first] = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeId(entry.second) : -1;
    m_allPartNames.clear();
    if (m_mainDescription)
        m_mainDescription->CollectNames(m_allPartNames);
}

unsigned ComplexPhysicObjPrototypeInfo::GetBasePrice() const
{
    unsigned sum = 0;
    // The sum runs over positions, so a prototype used in two of them counts twice: two parts at
    // 300 give 600. An id without a prototype adds nothing.
    for (const auto& entry : m_partPrototypes)
        if (const PrototypeInfo* info = G_PROTOTYPE_MANAGER ? G_PROTOTYPE_MANAGER->GetPrototypeInfo(entry.second)
                                                            : nullptr)
            sum += info->GetBasePrice();
    return sum;
}

ComplexPhysicObjPartDescription* ComplexPhysicObjPrototypeInfo::FindDescription(const CStr& name) const
{
    return m_mainDescription ? m_mainDescription->FindDescription(name) : nullptr;
}

void ComplexPhysicObjPrototypeInfo::AttachRandomPart(ComplexPhysicObj* object,
                                                     const ComplexPhysicObjPartDescription& description) const
{
    PrototypeManager::IdList candidates;
    if (G_PROTOTYPE_MANAGER)
        G_PROTOTYPE_MANAGER->GetPrototypeIdsOfResourceType(description.GetResourceType(), candidates);
    // This exit also protects the draw below, where size() - 1 would wrap around for an empty
    // list.
    if (candidates.empty())
    {
        const CStr resource = g_ResourceManager ? g_ResourceManager->GetResourceName(description.GetResourceType())
                                                : CStr();
        KLOG(LOG_LEVEL_ERROR, CStr("Error: no candidates for resource '") + resource);
        return;
    }
    // Scales the draw to the index range and rounds to the nearest index. With four candidates a
    // draw of 0 gives 0.5, index 0; 16384 gives about 2.00005, index 2; 32767 gives 3.5, index 3.
    // The next line limits an index past the end to the last candidate.
    const size_t k = size_t(float(EngineRand()) / 32767.0f * float(candidates.size() - 1) + 0.5f);
    const int prototype = candidates[k < candidates.size() ? k : candidates.size() - 1];
    const int id = theObjects->CreateNewObject(prototype, CStr(), -1, -1);
    Obj* made = theObjects->GetEntityByObjId(id);
    if (VehiclePart* part = dynamic_cast<VehiclePart*>(made))
    {
        // The part is attached at once, so the attachment test for positions further down the tree
        // already sees it.
        object->SetPart(description.GetName(), part, false);
        return;
    }
    const PrototypeInfo* info = G_PROTOTYPE_MANAGER->GetPrototypeInfo(prototype);
    KLOG(LOG_LEVEL_ERROR, CStr("Error: prototype '") + (info ? info->m_name : CStr()) +
                              "' is not prototype of VehiclePart");
    // The refused object would stay in the level without an owner.
    if (made)
        made->Remove();
}

Obj* ComplexPhysicObjPrototypeInfo::CreateRandomObject()
{
    if (!theObjects)
        return nullptr;
    ComplexPhysicObj* object =
        dynamic_cast<ComplexPhysicObj*>(theObjects->GetEntityByObjId(theObjects->CreateNewObject(m_prototypeId, CStr(), -1, -1)));
    if (!object)
        return nullptr;
    // An explicit stack replaces recursion. A description is expanded only after its own position
    // has been handled, because CanPartBeAttached needs parts on all ancestor positions. The root
    // gets no random part itself; only its descendants are considered.
    std::vector<ComplexPhysicObjPartDescription*> stack;
    if (m_mainDescription)
        stack.push_back(m_mainDescription.get());
    while (!stack.empty())
    {
        ComplexPhysicObjPartDescription* description = stack.back();
        stack.pop_back();
        for (ComplexPhysicObjPartDescription* c = description->GetFirstChildDescription(); c;
             c = c->GetNextSiblingDescription())
        {
            // Only the presence of an entry counts here: a position whose prototype name resolved
            // to -1 is still treated as set and gets no random part.
            if (!m_partPrototypes.count(c->GetName()) && object->CanPartBeAttached(c->GetName()))
                AttachRandomPart(object, *c);
            // Pushed even when the position stayed empty; each child then has to pass the
            // attachment test for itself.
            if (c->GetFirstChildDescription())
                stack.push_back(c);
        }
    }
    // The hook runs when all random parts are on the object and before the first post-load step,
    // so whatever it changes is in place for that step.
    object->OnPartsGenerated();
    object->RunPostLoadStep1();
    return object;
}
