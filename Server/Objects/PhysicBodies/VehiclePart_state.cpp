// VehiclePart: the damage look in a saved game (group health, burning
// effects, decals with the index of the mesh that carries them) and across
// a passage to another map.
#include "Server/Objects/PhysicBodies/VehiclePart.h"

#include "Server/DataFile.h"
#include "core/CheckedAttributes.h"
#include "core/GeomTransform.h"
#include "core/Log.h"
#include "core/NumberText.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"
#include "scene/SgAnimatedModelNode.h"
#include "scene/SgDecalsNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <set>

namespace {

// Writes a part's damage look to XML, reads it back, and carries it over a map passage in memory.
// A decal refers to its mesh by geom pointer, which means nothing in another run, so both ways
// store the mesh number from FindCollisionMesh and place the decal again through PlaceDecal.
// Loading makes effects and decal nodes without a parent, and PostLoadStep2 attaches them once the
// body has made its node. For a passage, SetPassed takes the snapshot and PostLoadStep2 rebuilds
// from it and deletes it.
ResourceServer* DecalsServerOf()
{
    ServerHost* host = GetServerHost();
    return host ? host->GetServers().decals : nullptr;
}

// -1 when there is no server or it does not hold the name.
int DecalItemOf(const CStr& name)
{
    ResourceServer* decals = DecalsServerOf();
    return decals && !name.empty() ? decals->GetItemByName(name.c_str(), true) : -1;
}

// Empty without a server or for a node whose item is -1. The name is saved next to the decal id,
// and DecalItemOf turns it back into an item on loading.
CStr DecalNameOf(const SgDecalsNode* node)
{
    ResourceServer* decals = DecalsServerOf();
    return decals && node->m_itemId != -1 ? decals->GetItemName(node->m_itemId) : CStr();
}

// Null when the node cannot be made or the parent refuses it, so callers test the result before
// writing attributes.
ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> child(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (child && !parent->AppendChild(child.get()))
        return ref_ptr<XmlNode>();
    return child;
}

// The numbers j of the element's "Mesh<j>" attributes below size, in
// order: a decal is only there with its own mesh number, so a huge "Size"
// costs no more than the attributes the element holds.
std::set<int> SavedDecalNumbers(XmlNode* element, int size)
{
    std::set<int> numbers;
    ref_ptr<XmlAttribute> attribute(element->NewAttributeCursor());
    // The cursor is one object moved along by Next; without it the loop does not start.
    for (bool more = attribute && element->FirstAttribute(attribute.get()); more;
         more = attribute->Next(attribute.get()))
    {
        const char* name = attribute->GetName();
        if (!name || std::strncmp(name, "Mesh", 4) != 0 || !name[4])
            continue;
        char* end = nullptr;
        const long j = std::strtol(name + 4, &end, 10);
        // strtol also takes blanks and signs, so the first character must be a digit and nothing
        // may follow the number: "Mesh12" gives 12, while "Mesh-1" and "Mesh1x" are passed over. A
        // number too long for a long comes back as its largest value, which is not below size.
        if (*end == 0 && name[4] >= '0' && name[4] <= '9' && j < size)
            numbers.insert(int(j));
    }
    return numbers;
}

// A key with its index behind it ("MpHealth0"), built in place: every part
// writes and reads a few per save.
class Numbered
{
public:
    // A longer name is cut at 32 characters, which leaves 24 bytes for the number; an int needs at
    // most 11 and its terminator. The text lives inside the object, so c_str() of a temporary is
    // good only until the end of the full expression.
    Numbered(const char* name, size_t i)
    {
        size_t n = strlen(name);
        if (n > kLongestName)
            n = kLongestName;
        memcpy(m_text, name, n);
        FormatInt(m_text + n, int(sizeof m_text - n), static_cast<long long>(int(i)));
    }
    const char* c_str() const { return m_text; }

private:
    static const size_t kLongestName = 32;
    char m_text[kLongestName + 24];
};

}  // namespace

// ---- saving

bool VehiclePart::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicBody::SaveRuntimeToXML(doc, element))
        return false;
    // Only the geom inside the first wrapper is saved; a part without one writes no "Geom", and
    // loading then leaves the pose alone.
    Geom* inner = m_geoms.empty() ? nullptr : m_geoms.front()->GetInner();
    if (inner)
        if (ref_ptr<XmlNode> geom = AppendElement(doc, element, "Geom"))
        {
            const dReal* p = dGeomGetPosition(inner->GetGeom());
            const double position[3] = {double(p[0]), double(p[1]), double(p[2])};
            WriteFixedAttribute(geom.get(), "Position", position, 3, 3);
            const Quaternion q = inner->GetQuaternion();
            const double rotation[4] = {double(q.x), double(q.y), double(q.z), double(q.w)};
            WriteFixedAttribute(geom.get(), "Rotation", rotation, 4, 4);
        }
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        // The group number is part of each key, so a group without an effect leaves a gap and the
        // others keep their numbers.
        WriteFloatAttribute(element, Numbered("MpHealth", i).c_str(), m_groups[i].Health);
        SgNode* effect = m_groups[i].JadedEffect;
        if (!effect)
            continue;
        if (ref_ptr<XmlNode> child = AppendElement(doc, element, Numbered("JadedEffect", i).c_str()))
        {
            WriteStringAttribute(child.get(), "Name", effect->GetName());
            WriteVectorAttribute(child.get(), "Pos", effect->GetPosition());
        }
    }
    SaveDecals(doc, element);
    return true;
}

// Writes one "Decals" element per node, with the map key as "Id". Records on meshes 4, unknown and
// 7 come out as Mesh0 = 4, Mesh1 = 7 and Size = 2.
void VehiclePart::SaveDecals(XmlDocument* doc, XmlNode* element)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    for (auto& entry : m_decalNodes)
    {
        SgDecalsNode* node = entry.second;
        ref_ptr<XmlNode> decals = node ? AppendElement(doc, element, "Decals") : ref_ptr<XmlNode>();
        if (!decals)
            continue;
        WriteStringAttribute(decals.get(), "Name", DecalNameOf(node));
        WriteIntAttribute(decals.get(), "Id", entry.first);
        // Only decals on a mesh the prototype knows can be placed again, so
        // only those are numbered and counted.
        size_t written = 0;
        for (const DecalRecord& record : node->m_decals.GetRecords())
        {
            const int mesh = info ? info->FindCollisionMesh(record.owner) : -1;
            if (mesh < 0)
                continue;
            WriteVectorAttribute(decals.get(), Numbered("Center", written).c_str(), record.decal.position);
            WriteVectorAttribute(decals.get(), Numbered("Normal", written).c_str(), record.decal.normal);
            WriteVectorAttribute(decals.get(), Numbered("Tangent", written).c_str(), record.decal.axis);
            decals->SetAttribute(Numbered("Mesh", written).c_str(), CStrFromUInt(unsigned(mesh)).c_str());
            ++written;
        }
        // Written last, because the count is known only after the records have been sorted out.
        // SavedDecalNumbers uses it as the upper limit for the numbers.
        decals->SetAttribute("Size", CStrFromUInt(unsigned(written)).c_str());
    }
}

// ---- loading

bool VehiclePart::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!PhysicBody::LoadRuntimeFromXML(doc, element))
        return false;
    Geom* inner = m_geoms.empty() ? nullptr : m_geoms.front()->GetInner();
    const ref_ptr<XmlNode> geom = FirstChildElement(doc, element, "Geom");
    if (geom && inner)
    {
        // The present pose is the starting value, meant for a "Position" or "Rotation" that the
        // element does not hold.
        const dReal* at = dGeomGetPosition(inner->GetGeom());
        CVector position{float(at[0]), float(at[1]), float(at[2])};
        Quaternion rotation = inner->GetQuaternion();
        XmlGetAttributeVector(geom.get(), "Position", position);
        XmlGetAttributeQuaternion(geom.get(), "Rotation", rotation);
        const float square = rotation.x * rotation.x + rotation.y * rotation.y + rotation.z * rotation.z +
                             rotation.w * rotation.w;
        // Normalizing needs a length above zero: (0, 0, 0, 2) has the square 4 and becomes (0, 0,
        // 0, 1). All zeros, or a value that is not a number, fail the comparison and give the
        // default rotation.
        if (square > 0)
            rotation.Normalize();
        else
            rotation = Quaternion();
        OdeLayer::dGeomSetPosition(inner->GetGeom(), position.x, position.y, position.z);
        inner->SetQuaternion(rotation);
    }
    for (size_t i = 0; i < m_groups.size(); ++i)
    {
        // The damage and repair steps turn health over its maximum into a
        // variant index: a value outside [0, maximum] has no index.
        GroupHealth& group = m_groups[i];
        // The upper limit is itself kept from going below 0, so a group with a negative maximum
        // reads as 0 instead of getting a reversed range.
        ReadClampedFloat(group.Health, element, Numbered("MpHealth", i).c_str(), 0.0f, std::max(group.MaxHealth, 0.0f),
                         "VehiclePart");
        const ref_ptr<XmlNode> jaded = FirstChildElement(doc, element, Numbered("JadedEffect", i).c_str());
        // A group that already burns keeps its effect, since AttachJadedEffect would overwrite the
        // pointer without deleting the node.
        if (jaded && !m_groups[i].JadedEffect)
        {
            CStr name;
            XmlGetAttributeString(name, jaded.get(), "Name");
            CVector position(0, 0, 0);
            XmlGetAttributeVector(jaded.get(), "Pos", position);
            // Not attached yet: PostLoadStep2 makes the body's node anew and hangs the effect on
            // that one.
            AttachJadedEffect(int(i), name, position, false);
        }
    }
    LoadDecals(doc, element);
    return true;
}

void VehiclePart::LoadDecals(XmlDocument* doc, XmlNode* element)
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    ForEachChildElement(doc, element, "Decals", [&](XmlNode* decals) {
        CStr name;
        XmlGetAttributeString(name, decals, "Name");
        int size = 0;
        // A missing, unreadable or negative size counts as 0, so the node is made without decals.
        if (!ReadIntAttribute(size, decals, "Size") || size < 0)
            size = 0;
        int id = -1;
        ReadIntAttribute(id, decals, "Id");
        // Without an id there is no map key for the node. The return leaves the lambda, so only
        // this element is skipped.
        if (id == -1)
            return;
        SgDecalsNode* node = MakeDecalsNode(id, DecalItemOf(name), false);
        if (!node)
            return;
        for (int j : SavedDecalNumbers(decals, size))
        {
            CVector center, normal, tangent;
            int mesh = -1;
            // A decal comes back only with all of its own data.
            if (!XmlGetAttributeVector(decals, Numbered("Center", size_t(j)).c_str(), center) ||
                !XmlGetAttributeVector(decals, Numbered("Normal", size_t(j)).c_str(), normal) ||
                !XmlGetAttributeVector(decals, Numbered("Tangent", size_t(j)).c_str(), tangent) ||
                !ReadIntAttribute(mesh, decals, Numbered("Mesh", size_t(j)).c_str()))
                continue;
            if (info && info->HasMeshData(mesh))
                PlaceDecal(node, center, normal, tangent, mesh);
            else
                KLOG(LOG_LEVEL_INFO, CStr("Saved decal has a wrong mesh number for model ") + m_modelName);
        }
    });
}

// ---- passage to another map

void VehiclePart::SetPassed()
{
    // The first snapshot stays: by a second call the effects and decal nodes have already been let
    // go, and a new one would lose them. The body's own step runs either way.
    if (m_passToAnotherMapData)
        KLOG(LOG_LEVEL_INFO, "Warning: Pass to another map data already created");
    else
    {
        m_passToAnotherMapData = new PassToAnotherMapData;
        const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
        for (size_t i = 0; i < m_groups.size(); ++i)
        {
            SgNode* effect = m_groups[i].JadedEffect;
            if (!effect)
                continue;
            m_passToAnotherMapData->JadedEffects.push_back({effect->GetPosition(), effect->GetName(), int(i)});
            // The pointer is dropped, not the node: it is not deleted here. With the slots and the
            // decal map empty, the rebuild starts from nothing and DetachOwnNodes finds nothing to
            // carry over.
            m_groups[i].JadedEffect = nullptr;
        }
        for (auto& entry : m_decalNodes)
        {
            if (!entry.second)
                continue;
            PassToAnotherMapData::DecalSetState set;
            set.DecalId = entry.first;
            set.Name = DecalNameOf(entry.second);
            for (const DecalRecord& record : entry.second->m_decals.GetRecords())
            {
                const int mesh = info ? info->FindCollisionMesh(record.owner) : -1;
                if (mesh < 0)
                    continue;
                // The four lists grow together, so one index names one decal in all of them;
                // RebuildPassedEffects relies on that.
                set.Centers.push_back(record.decal.position);
                set.Normals.push_back(record.decal.normal);
                set.Tangents.push_back(record.decal.axis);
                set.Meshes.push_back(mesh);
            }
            m_passToAnotherMapData->DecalSets.push_back(set);
        }
        m_decalNodes.clear();
    }
    PhysicBody::SetPassed();
}

// Unlinks the effects and decal nodes without deleting them, so they do not go down with the old
// node. Their pointers stay in the groups and the map, from which PostLoadStep2 attaches them
// again.
void VehiclePart::DetachOwnNodes()
{
    if (!m_node)
        return;
    for (GroupHealth& g : m_groups)
        if (g.JadedEffect && g.JadedEffect->GetParent() == m_node)
            m_node->UnlinkChild(g.JadedEffect);
    for (auto& entry : m_decalNodes)
        if (entry.second && entry.second->GetParent() == m_node)
            m_node->UnlinkChild(entry.second);
}

// Needs a snapshot, which the caller checks, and the new node, since everything is attached at
// once. AttachJadedEffect refuses a group number the part does not have, and a decal whose mesh
// number the prototype does not know is logged and dropped.
void VehiclePart::RebuildPassedEffects()
{
    const VehiclePartPrototypeInfo* info = GetPrototypeInfo();
    for (const auto& effect : m_passToAnotherMapData->JadedEffects)
        AttachJadedEffect(effect.Group, effect.Name, effect.Position, true);
    for (const auto& set : m_passToAnotherMapData->DecalSets)
    {
        SgDecalsNode* node = MakeDecalsNode(set.DecalId, DecalItemOf(set.Name), true);
        for (size_t k = 0; node && k < set.Meshes.size(); ++k)
        {
            if (info && info->HasMeshData(set.Meshes[k]))
                PlaceDecal(node, set.Centers[k], set.Normals[k], set.Tangents[k], set.Meshes[k]);
            else
                KLOG(LOG_LEVEL_INFO, CStr("Saved decal has a wrong mesh number for model ") + m_modelName);
        }
    }
}

void VehiclePart::PostLoadStep2()
{
    // The body makes its node anew; what hangs on the old one is kept for
    // the new one.
    DetachOwnNodes();
    PhysicBody::PostLoadStep2();
    // Has to follow the body's step, because it sets the hidden load points on the node made
    // there.
    UpdateHiddenLoadPoints();
    if (m_node)
    {
        if (IsPassing())
        {
            QEL_ASSERT(m_passToAnotherMapData);
            // Without a snapshot there is nothing to rebuild.
            if (m_passToAnotherMapData)
                RebuildPassedEffects();
        }
        else
        {
            // Covers both nodes unlinked above and nodes loaded without a parent; AttachToNode
            // passes over empty slots.
            for (GroupHealth& g : m_groups)
                AttachToNode(g.JadedEffect);
            for (auto& entry : m_decalNodes)
                AttachToNode(entry.second);
        }
    }
    // Deleted even when there is no node to rebuild on. Clearing the pointer lets the next
    // SetPassed take a new snapshot.
    delete m_passToAnotherMapData;
    m_passToAnotherMapData = nullptr;
}
