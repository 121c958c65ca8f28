/*
 * Keeps a short trail of timed positions for one vehicle and works out where it was at a given
 * moment. Update trims the front of the list and appends at the back, so GetPositionAtTime can
 * walk neighbouring samples as a chain of segments. The span, the sampling step and the aim delay
 * that SyncNode draws all scale with the global game time multiplier. The runtime save and load
 * carry the vehicle's id and the samples in list order.
 */
#include "Server/Objects/VehicleRecollection.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/Objects/Base/ObjectOfClass.h"
#include "Server/Objects/Base/PhysicObj.h"
#include "Server/Objects/Vehicle.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"
#include "scene/servers/ServerHost.h"

#include <cmath>

namespace {

Object* CreateVehicleRecollectionDirectly()
{
    // The negated string literal is always false, so reaching this line always fails the
    // assertion; the null return serves a build or handler that carries on.
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

rtClass* VehicleRecollectionBase()
{
    return Obj::GetStaticClass();
}

const uint32_t kRecollectionSampleColour = 0xFFFF0000;
const uint32_t kRecollectionTrackColour = 0xFF00FF00;
const uint32_t kRecollectionAimColour = 0xFFFFFF00;
const float kRecollectionSampleHalfSize = 1.5f;
const float kRecollectionAimHalfSize = 2.5f;
// How far outside a pair's times a time still counts as between them.
const float kRecollectionTimeSlack = 0.0001f;

// Along the line through the two samples at time t. A pair of one time
// has no line: the later sample stands (a 0 / 0 factor would hand NaN to
// the guns that aim with it).
CVector RecollectionAlongPair(const RecollectionItem& a, const RecollectionItem& b, float t)
{
    if (b.m_time == a.m_time)
        return b.m_position;
    // The factor is not clamped, which is what lets the same formula extrapolate: with samples at
    // 10.0 and 10.3, t = 10.15 gives 0.5 (halfway), while t = 10.6 gives 2, one whole step past
    // the later sample.
    return a.m_position + (b.m_position - a.m_position) * ((t - a.m_time) / (b.m_time - a.m_time));
}

// Samples are taken with node set, the fallback for an empty list without it, so the two may
// differ slightly for the same vehicle.
CVector RecollectionPositionOf(Obj* vehicle, bool node)
{
    if (PhysicObj* physic = dynamic_cast<PhysicObj*>(vehicle))
        return node ? physic->GetNodePosition() : physic->GetPosition();
    return GetObjectPosition(vehicle);
}

}  // namespace

// ---- RecollectionItem

bool RecollectionItem::LoadFromXML(XmlDocument* /*doc*/, XmlNode* element)
{
    if (!element)
        return false;
    m_position = CVector(0, 0, 0);
    m_time = 0.0f;
    XmlGetAttributeVector(element, "Position", m_position);
    ReadFloatAttribute(m_time, element, "Time");
    return true;
}

bool RecollectionItem::SaveToXML(XmlDocument* /*doc*/, XmlNode* element) const
{
    return WriteVectorAttribute(element, "Position", m_position) && WriteFloatAttribute(element, "Time", m_time);
}

// ---- the prototype info

Obj* VehicleRecollectionPrototypeInfo::CreateObject()
{
    return new VehicleRecollection(this);
}

// ---- VehicleRecollection

rtClass VehicleRecollection::s_rtClass = {"VehicleRecollection", sizeof(VehicleRecollection),
                                          &CreateVehicleRecollectionDirectly, &VehicleRecollectionBase, -1, nullptr,
                                          0};

VehicleRecollection::VehicleRecollection(const PrototypeInfo* info) : Obj(info) {}

Object* VehicleRecollection::Clone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

VehicleRecollectionPrototypeInfo* VehicleRecollection::GetPrototypeInfo() const
{
    return dynamic_cast<VehicleRecollectionPrototypeInfo*>(Obj::GetPrototypeInfo());
}

float VehicleRecollection::Now()
{
    return theObjects ? float(theObjects->GetGameTime().GetElapsedSeconds()) : 0.0f;
}

void VehicleRecollection::SetVehicle(Obj* vehicle)
{
    // Samples already taken stay in the list when the vehicle changes. With null the id becomes
    // -1, and the next Update that is due a sample removes the recollection.
    m_vehicleId = vehicle ? vehicle->GetId() : -1;
}

Obj* VehicleRecollection::GetVehicle() const
{
    // The id may come from a save: only a vehicle is remembered.
    return ObjectOfClass<Vehicle>(m_vehicleId);
}

void VehicleRecollection::Update(float frameTime, int updateMode)
{
    Obj::Update(frameTime, updateMode);
    const float now = Now();
    const float mult = g_GlobalProperties.m_gameTimeMult;
    // Counting a stale prefix is enough because the oldest samples come first. With a multiplier
    // of 2 the span is 6 seconds: at time 20, samples from before 14 go. After a long gap this can
    // empty the list.
    size_t stale = 0;
    while (stale < m_items.size() && now - kSpan * mult > m_items[stale].m_time)
        ++stale;
    m_items.erase(m_items.begin(), m_items.begin() + stale);
    // An empty list skips the wait, so the first Update takes a sample at once. The vehicle is
    // looked up only past this point, so its loss is noticed when the next sample is due, not on
    // every frame.
    if (!m_items.empty() && now <= m_items.back().m_time + kSampleInterval * mult)
        return;
    Obj* vehicle = GetVehicle();
    if (!vehicle)
    {
        Remove();
        return;
    }
    m_items.push_back(RecollectionItem(RecollectionPositionOf(vehicle, true), now));
}

CVector VehicleRecollection::GetPositionAtTime(float t) const
{
    const size_t count = m_items.size();
    if (count == 0)
    {
        Obj* vehicle = GetVehicle();
        return vehicle ? RecollectionPositionOf(vehicle, false) : CVector(0, 0, 0);
    }
    if (count == 1)
        return m_items.front().m_position;
    // Neighbouring pairs share a sample, so together they cover everything from the first time to
    // the last. Low and high are sorted per pair because loaded times are not checked for order.
    for (size_t k = 1; k < count; ++k)
    {
        const float a = m_items[k - 1].m_time;
        const float b = m_items[k].m_time;
        const float low = (a < b ? a : b) - kRecollectionTimeSlack;
        const float high = (a < b ? b : a) + kRecollectionTimeSlack;
        if (t >= low && t <= high)
            return RecollectionAlongPair(m_items[k - 1], m_items[k], t);
    }
    // At least two samples exist here, so both the first pair and the last pair can be indexed.
    if (t < m_items.front().m_time)
        return RecollectionAlongPair(m_items[0], m_items[1], t);
    if (t > m_items.back().m_time)
        return RecollectionAlongPair(m_items[count - 2], m_items[count - 1], t);
    // Only a time that is not a number gets this far, since it fails every comparison above.
    return CVector(0, 0, 0);
}

void VehicleRecollection::PostLoadStep2()
{
    Obj::PostLoadStep2();
    // A level's recollection starts empty; a saved game's goes on from
    // its samples, which the guns' aim reads back.
    if (!IsFullSaveMode())
        m_items.clear();
}

bool VehicleRecollection::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::LoadRuntimeFromXML(doc, element))
        return false;
    ReadObjectId(m_vehicleId, element, "VehicleId", "VehicleRecollection");
    // A missing "Items" element is no error: saving leaves it out when there are no samples.
    if (ref_ptr<XmlNode> items = FirstChildElement(doc, element, "Items"))
        ForEachChildElement(doc, items.get(), "Item", [&](XmlNode* node) {
            RecollectionItem item;
            item.LoadFromXML(doc, node);
            // A sample that is not a number would reach the guns' aim.
            if (item.m_position.IsFinite() && std::isfinite(item.m_time))
                m_items.push_back(item);
            else
                KLOG(LOG_LEVEL_ERROR, "Error: invalid Item left out of saved " + Describe());
        });
    return true;
}

bool VehicleRecollection::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!Obj::SaveRuntimeToXML(doc, element))
        return false;
    WriteIntAttribute(element, "VehicleId", m_vehicleId);
    if (m_items.empty())
        return true;
    ref_ptr<XmlNode> items(doc->CreateNode(XML_NODE_ELEMENT, "Items"));
    if (!items || !element->AppendChild(items.get()))
        return false;
    for (const RecollectionItem& item : m_items)
    {
        ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
        // The node is attached before it is filled, and a failure at any step ends the save with
        // false, leaving the samples written so far in the element.
        if (!node || !items->AppendChild(node.get()) || !item.SaveToXML(doc, node.get()))
            return false;
    }
    return true;
}

void VehicleRecollection::SyncNode()
{
    Obj::SyncNode();
    ServerHost* host = GetServerHost();
    if (!host)
        return;
    for (const RecollectionItem& item : m_items)
        host->DrawCross(item.m_position, kRecollectionSampleHalfSize, kRecollectionSampleColour);
    // Starting at 1 draws nothing for zero or one sample and keeps i - 1 in range.
    for (size_t i = 1; i < m_items.size(); ++i)
        host->DrawLine(m_items[i - 1].m_position, m_items[i].m_position, kRecollectionTrackColour);
    const float delay = g_GlobalProperties.GetDifficultyLevel().m_enemyShootingDelay;
    // With a multiplier of 1 and a delay of 0.5, the cross at time 20 marks the position at 19.5.
    host->DrawCross(GetPositionAtTime(Now() - g_GlobalProperties.m_gameTimeMult * delay), kRecollectionAimHalfSize,
                    kRecollectionAimColour);
}
