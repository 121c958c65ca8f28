// Obj: the object state XML. An "Object" element holds the flags, the id
// (saved games), the name, the properties that differ from their defaults,
// the child objects and, in saved games, the "Runtime" element.
#include "Server/Objects/Base/Obj.h"

#include "Server/DataFile.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "Server/ProcessManager.h"
#include "Server/RuntimeMode.h"
#include "Server/Objects/StrLessNoCase.h"
#include "core/AIParam.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace {

// How deep "Object" elements are being read right now.
int g_objectNesting = 0;

// May hold null when the document creates no node; the callers test for that before they use the
// element.
ref_ptr<XmlNode> NewElement(XmlDocument* doc, const char* name)
{
    return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, name));
}

// A flags text that reads as a negative number is ignored.
void ReadFlags(XmlNode* element, uint32_t& flags)
{
    int value = -1;
    if (ReadIntInRange(value, element, "Flags", 0, INT_MAX, "Obj"))
        flags = uint32_t(value);
}

}  // namespace

// ---- saving

bool Obj::SaveToXML(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return false;
    // The object must be registered in the container under its own id: children and event
    // recipients are found again by id after a load.
    if (!theObjects || theObjects->GetEntityByObjId(GetId()) != this)
        AssertFailed("theObjects->GetEntityByObjId( GetId() ) == this", __FILE__, __LINE__);
    if (m_savedToXml)
    {
        // Written once already: the caller drops this element, so the
        // object never appears twice in one save.
        KLOG(LOG_LEVEL_ERROR, "Error: " + Describe() + " is already saved to XML");
        QEL_CRITICAL_ERROR();
        return false;
    }
    // Set before the children are written, so an object that is reached again below itself is
    // refused instead of recursing without end. The flag stays set until it is reset, which
    // CloneThroughXml does before it saves.
    m_savedToXml = true;
    if (m_flags != OBJ_FLAGS_INITIAL)
        element->SetAttribute("Flags", CStrFromUInt(m_flags).c_str());
    // Mode 1 is the saved game: it adds the object id here and the "Runtime" element at the end.
    // In other modes neither is written.
    const bool runtime = GetObjectsRuntimeMode() == 1;
    if (runtime)
        WriteIntAttribute(element, "ObjectId", m_id);
    if (!m_name.empty())
        element->SetAttribute("Name", m_name.c_str());
    SaveProperties(element);
    for (auto& entry : m_children)
    {
        Obj* child = entry.second;
        // A passing child is left out of the file together with everything below it.
        if (child->m_isPassing)
            continue;
        ref_ptr<XmlNode> childElement = NewElement(doc, "Object");
        // The child's element is joined to the parent after the child has been written in full, so
        // a refused child leaves no empty "Object" behind.
        if (childElement && child->SaveToXML(doc, childElement.get()))
            element->AppendChild(childElement.get());
    }
    if (runtime)
    {
        ref_ptr<XmlNode> runtimeElement = NewElement(doc, "Runtime");
        if (runtimeElement && element->AppendChild(runtimeElement.get()))
            SaveRuntimeToXML(doc, runtimeElement.get());
    }
    return true;
}

// Writes properties as attributes in the order of the class's save plan. An attribute left out
// means the default: a PhysicObj with skin 0 gets no "Skin", one with skin 2 does.
void Obj::SaveProperties(XmlNode* element)
{
    const PropertyTable* table = GetPropertyTable();
    if (!table)
        return;
    for (const PropertyTable::SaveEntry& entry : table->GetSavePlan())
    {
        if (entry.mode != PROPERTY_SAVE_IF_CHANGED && entry.mode != PROPERTY_SAVE_ALWAYS)
            continue;
        AIParam value = GetPropertyById(entry.id);
        // PROPERTY_SAVE_ALWAYS passes this test, so such a property is written even when it equals
        // its default.
        if (entry.mode == PROPERTY_SAVE_IF_CHANGED && value == GetDefaultPropertyById(entry.id))
            continue;
        if (entry.name.empty())
            continue;
        // A text value is written as it is held, without a copy.
        const CStr* text = value.GetType() == AIPARAM_STRING ? value.GetStr() : nullptr;
        // The temporary from ToString lives until the end of the full statement, so its c_str() is
        // still valid inside SetAttribute. Moving the pointer into a variable first would leave it
        // dangling.
        element->SetAttribute(entry.name.c_str(), text ? text->c_str() : value.ToString().c_str());
    }
}

bool Obj::SaveRuntimeToXML(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return false;
    // A time-out within 0.001 of zero counts as none: 0.0005 is left out, -2 is written.
    if (std::fabs(m_timeOut) > 0.001f)
        element->SetAttribute("TimeOut", CStrFromFloatExact(m_timeOut).c_str());
    if (m_lastDamageSource != -1)
        WriteIntAttribute(element, "LastDamageSource", m_lastDamageSource);
    SaveEventRecipients(doc, element);
    for (const Modifier& modifier : m_modifiers)
    {
        ref_ptr<XmlNode> child = NewElement(doc, "Modifier");
        if (!child)
            continue;
        modifier.SaveToXML(doc, child.get());
        element->AppendChild(child.get());
    }
    SaveAffixes(doc, element);
    return true;
}

// Writes one "Event" per event with recipients. The table element is added first, so it is present
// but empty when all the entries lack recipients.
void Obj::SaveEventRecipients(XmlDocument* doc, XmlNode* element) const
{
    if (m_eventRecipients.empty())
        return;
    ref_ptr<XmlNode> table = NewElement(doc, "EventRecipients");
    if (!table || !element->AppendChild(table.get()))
        return;
    for (const EventRecipientEntry& entry : m_eventRecipients)
    {
        if (entry.m_recipients.empty())
            continue;
        CStr ids;
        // The comma goes before each id but the first: recipients 7, 12 and 30 become "7,12,30",
        // which LoadEventRecipients splits again.
        for (size_t i = 0; i < entry.m_recipients.size(); ++i)
            ids += (i ? CStr(",") : CStr()) + CStr(entry.m_recipients[i]);
        ref_ptr<XmlNode> event = NewElement(doc, "Event");
        if (!event)
            continue;
        // The event is stored by name, not by number; loading turns the name back into an id
        // through the same process manager.
        CStr name = g_ProcessManager ? g_ProcessManager->GetEventName(entry.m_eventId) : CStr("Unknown");
        event->SetAttribute("EventId", name.c_str());
        event->SetAttribute("Objects", ids.c_str());
        table->AppendChild(event.get());
    }
}

// ---- loading

bool Obj::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return false;
    ReadFlags(element, m_flags);
    ref_ptr<XmlNode> runtime = FirstChildElement(doc, element, "Runtime");
    // Read after the element's own flags, so a "Flags" attribute on "Runtime" wins when both are
    // present.
    if (runtime)
        ReadFlags(runtime.get(), m_flags);
    // One cursor object walks the attributes: FirstAttribute fills it, and Next moves it on in
    // place.
    ref_ptr<XmlAttribute> attribute(element->NewAttributeCursor());
    for (bool more = attribute && element->FirstAttribute(attribute.get()); more;
         more = attribute->Next(attribute.get()))
    {
        const char* name = attribute->GetName();
        // "Prototype" is matched without regard to case and is never set as a property.
        if (!name || CompareNoCase(name, "Prototype") == 0)
            continue;
        int id = GetPropertyId(name);
        // An attribute that names no property is passed over silently, so the element may carry
        // attributes meant for other readers.
        if (id == -1)
            continue;
        AIParam value;
        // The value is passed on as text and the property converts it. PhysicObj relies on the
        // string type to tell a rotation read from a file from one given as a quaternion.
        value.SetString(CStr(attribute->GetValue()));
        SetPropertyById(id, value);
    }
    if (runtime)
        LoadRuntimeFromXML(doc, runtime.get());
    LoadChildObjects(doc, element);
    return true;
}

void Obj::LoadChildObjects(XmlDocument* doc, XmlNode* element)
{
    // The count is shared by all objects because each level is read by another object's call. With
    // a limit of 3, the calls that find 0, 1 and 2 read their children and the one that finds 3
    // skips them.
    if (g_objectNesting >= kMaxObjectNesting)
    {
        // Skipped whole: a deeper tree is bad data, and reading it without
        // a bound would exhaust the stack.
        bool any = false;
        ForEachChildElement(doc, element, "Object", [&any](XmlNode*) { any = true; });
        if (any)
            KLOG(LOG_LEVEL_ERROR, StrFormat("Error: object elements nest deeper than %d levels in ", kMaxObjectNesting) +
                                      Describe() + "; the deeper ones are skipped");
        return;
    }
    ++g_objectNesting;
    ForEachChildElement(doc, element, "Object", [this, doc](XmlNode* childElement) {
        int id = DynamicScene::LoadObjectFromXml(doc, childElement, ObjectClassFilter());
        Obj* child = theObjects ? theObjects->GetEntityByObjId(id) : nullptr;
        // A child that was not created or is already dead is dropped, and the remaining elements
        // are still read.
        if (!child || !child->IsAlive())
            return;
        if (!AddChild(child))
        {
            KLOG(LOG_LEVEL_INFO, "Warning: " + Describe() + " cannot hold the child " + child->Describe() +
                                     " read with it; the child stays a free object");
            return;
        }
        // The child knows its parent, so its removal leaves the parent's
        // children and no pointer to it stays behind.
        child->m_parentId = m_id;
        child->m_attachedToParent = false;
    });
    --g_objectNesting;
}

bool Obj::LoadRuntimeFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!doc || !element)
        return false;
    ReadFiniteFloat(m_timeOut, element, "TimeOut", "Obj");
    LoadEventRecipients(doc, element);
    // The modifiers in the file replace those the object already has, such as any it was created
    // with.
    m_modifiers.clear();
    ForEachChildElement(doc, element, "Modifier", [this, doc](XmlNode* child) {
        Modifier modifier;
        modifier.LoadFromXML(doc, child);
        m_modifiers.push_back(modifier);
    });
    LoadAffixes(doc, element);
    ReadObjectId(m_lastDamageSource, element, "LastDamageSource", "Obj");
    return true;
}

void Obj::LoadEventRecipients(XmlDocument* doc, XmlNode* element)
{
    ref_ptr<XmlNode> table = FirstChildElement(doc, element, "EventRecipients");
    if (!table)
        return;
    ForEachChildElement(doc, table.get(), "Event", [this](XmlNode* event) {
        EventRecipientEntry entry;
        const char* name = event->GetAttribute("EventId");
        // Without a process manager or an "EventId" the entry gets GE_UNKNOWN, and its recipients
        // are still read.
        entry.m_eventId = g_ProcessManager && name ? g_ProcessManager->GetEventId(CStr(name)) : GE_UNKNOWN;
        CStr objects(event->GetAttribute("Objects"));
        std::vector<CStr> pieces;
        CStr::SplitByDelimiters(&objects, pieces, " ,");
        for (const CStr& piece : pieces)
        {
            // A piece that is no object id would name object 0 or a wrapped id.
            int64_t id = -1;
            // Parsed in 64 bits, so the range test sees the real number: 4294967297 is refused
            // here, whereas cut to 32 bits it would pass as object 1.
            if (ParseWholeInt64(piece.c_str(), id) && id >= 0 && id <= INT_MAX)
                entry.m_recipients.push_back(int(id));
            else
                WarnValue("Obj", "Objects", piece.c_str(), "is not an object id, left out");
        }
        m_eventRecipients.push_back(entry);
    });
}

// Compares name, flags and the properties saved on change with their defaults. The belong is
// ignored, and so are properties with another save mode; children, modifiers and affixes are not
// looked at.
bool Obj::IsInDefaultState()
{
    if (!m_name.empty() || m_flags != OBJ_FLAGS_INITIAL)
        return false;
    const PropertyTable* table = GetPropertyTable();
    if (!table)
        return true;
    for (const PropertyTable::SaveEntry& entry : table->GetSavePlan())
    {
        if (entry.id == OBJ_PROPERTY_BELONG || entry.mode != PROPERTY_SAVE_IF_CHANGED)
            continue;
        if (!(GetPropertyById(entry.id) == GetDefaultPropertyById(entry.id)))
            return false;
    }
    return true;
}

// ---- copy through XML

Obj* Obj::CloneThroughXml()
{
    if (!theObjects || !g_Kernel)
        return nullptr;
    ref_ptr<XmlDocument> doc(g_Kernel->NewXmlDocument());
    // The element's name has no effect here, since LoadFromXML reads attributes and children
    // without asking for it.
    ref_ptr<XmlNode> element = doc ? NewElement(doc.get(), "hack") : ref_ptr<XmlNode>();
    if (!element || !doc->AppendChild(element.get()))
        return nullptr;
    // Level data: the copy carries neither the id nor the run-time state.
    const int mode = theObjects->GetRuntimeMode();
    // From here on each way out has to put the old mode back, or later saves would run in mode 0.
    theObjects->SetRuntimeMode(0);
    // SaveToXML refuses an object whose flag is still set from an earlier save, and the copy would
    // then get no data.
    ResetSavedFlag();
    SaveToXML(doc.get(), element.get());
    // The copy keeps the name it is created with.
    element->RemoveAttribute("Name");
    // An object named "Rock" gives a copy created as "Clone_Rock".
    int id = theObjects->CreateObject(m_prototypeId, CStr("Clone_") + m_name, -1, -1);
    Obj* copy = theObjects->GetEntityByObjId(id);
    if (!copy || !copy->IsAlive())
    {
        theObjects->SetRuntimeMode(mode);
        return nullptr;
    }
    copy->LoadFromXML(doc.get(), element.get());
    // Runs after the load because the steps use what it set; PhysicObj, for one, links itself to
    // the cells at its loaded position in step 2. The copy finishes both steps before its children
    // start.
    copy->RunPostLoadStep1();
    copy->RunPostLoadStep2();
    for (auto& child : copy->m_children)
    {
        child.second->RunPostLoadStep1();
        child.second->RunPostLoadStep2();
    }
    theObjects->SetRuntimeMode(mode);
    return copy;
}
