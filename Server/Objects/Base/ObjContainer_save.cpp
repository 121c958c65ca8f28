// ObjContainer: the saved game's slot serials and top-level objects, the
// object names file, the two dumps, the script's message box and the bulk
// node update.
#include "Server/Objects/Base/ObjContainer.h"

#include "Server/DataFile.h"
#include "Server/ObjectInterfaces.h"
#include "Server/Objects/Base/Obj.h"
#include "core/CheckedAttributes.h"
#include "core/Kernel.h"
#include "core/Log.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "scene/servers/ServerHost.h"

#include <cstdlib>

namespace {

const int APPMSG_MESSAGE_BOX = 66550;  // (command, text id)

ref_ptr<XmlNode> NewElement(XmlDocument* doc, const char* name)
{
    // The node comes back in a ref_ptr, so an element that is never appended to the document goes
    // away with its last reference.
    return ref_ptr<XmlNode>(doc->CreateNode(XML_NODE_ELEMENT, name));
}

// A dump goes where a script says: only below the working folder.
bool IsWorkingFolderName(const CStr& name)
{
    const char* text = name.c_str();
    // The empty test comes first so that the characters are looked at only when there are some. A
    // colon in second place marks a drive: "C:dump.xml" is refused just as "C:\dump.xml" is.
    if (name.empty() || text[0] == '/' || text[0] == '\\' || (name.length() > 1 && text[1] == ':'))
        return false;
    std::vector<CStr> parts;
    CStr::SplitByDelimiters(&name, parts, "/\\");
    // Both separators split the name, so "logs\../x.xml" gives the parts "logs", ".." and "x.xml"
    // and is refused. Whole parts are compared: "a..b.xml" is one part and passes.
    for (const CStr& part : parts)
        if (part == "..")
            return false;
    return true;
}

// One table of the object dump: its banner, its count, one line per object
// in list order, its closing banner.
void DumpTable(const ObjSlotTable& table, const char* banner, const char* countFormat, const char* closing)
{
    KLOG(LOG_LEVEL_INFO, banner);
    KLOG(LOG_LEVEL_INFO, StrFormat(countFormat, unsigned(table.GetCount())));
    // A negative slot ends the list, so an empty table prints its banners and a count of 0 and no
    // object lines.
    for (int slot = table.GetHead(); slot >= 0; slot = table.GetRecord(slot).m_next)
        if (const Obj* object = table.GetRecord(slot).m_object)
            KLOG(LOG_LEVEL_INFO, object->Describe());
    KLOG(LOG_LEVEL_INFO, closing);
}

}  // namespace

// Writes in three passes: the slot serials, the clearing of the saved flags, then the objects
// themselves. Without a document or a parent nothing is touched, the flags included.
void ObjContainer::SaveToXML(XmlDocument* doc, XmlNode* parent)
{
    if (!doc || !parent)
        return;
    if (m_runtimeMode == 1)
    {
        ref_ptr<XmlNode> table = NewElement(doc, "ObjContainerRuntime");
        // Goes over every slot rather than the linked list, because the serials of free slots
        // matter too: they keep ids of removed objects stale after loading.
        for (int slot = 0; table && slot < ObjSlotTable::kSlots; ++slot)
        {
            const int serial = m_allObjects.GetRecord(slot).m_totalObjects;
            // A serial of 0 is not written, and LoadSlotTable leaves slots without an entry as
            // they are.
            if (serial <= 0)
                continue;
            ref_ptr<XmlNode> node = NewElement(doc, "Node");
            WriteIntAttribute(node.get(), "Id", slot);
            WriteIntAttribute(node.get(), "TotalObjects", serial);
            table->AppendChild(node.get());
        }
        if (table)
            parent->AppendChild(table.get());
    }
    // The flags are cleared in a pass of their own, children and repository contents included.
    // Clearing them in the writing loop would also reach objects already written through a parent
    // earlier in the list.
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
        if (Obj* object = m_allObjects.GetRecord(slot).m_object)
            object->ResetSavedFlag();
    // Children are written by their parents.
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
    {
        Obj* object = m_allObjects.GetRecord(slot).m_object;
        if (!object || object->GetParentId() != -1 || object->GetParentRepository() || object->IsPassing())
            continue;
        ref_ptr<XmlNode> element = NewElement(doc, "Object");
        // The element joins the parent only after the object has reported success, so a failed
        // save leaves no half-filled "Object" behind.
        if (element && object->SaveToXML(doc, element.get()))
            parent->AppendChild(element.get());
    }
}

void ObjContainer::LoadSlotTable(XmlDocument* doc, XmlNode* node)
{
    // Each entry is judged alone: a return inside the lambda drops that entry and the walk goes on
    // with the next.
    ForEachChildElement(doc, node, "Node", [this](XmlNode* entry) {
        int slot = -1;
        if (!ReadIntInRange(slot, entry, "Id", 0, ObjSlotTable::kSlots - 1, "ObjContainer"))
            return;
        // Read as 64 bits so that the range test sees the value as written. Cut to 32 bits first,
        // 4294967297 would become 1 and pass.
        int64_t serial = 0;
        if (!ReadInt64Checked(serial, entry, "TotalObjects", "ObjContainer"))
            return;
        // A serial beyond the retired one would make ids negative.
        if (serial < 0 || serial > ObjSlotTable::kRetiredSerial || m_allObjects.IsUsed(slot))
        {
            KLOG(LOG_LEVEL_ERROR, StrFormat("Error: slot %d of the saved object table is skipped: serial %lld", slot,
                                            static_cast<long long>(serial)));
            return;
        }
        // Only free slots get here, since the object in a used slot already carries an id made
        // with its serial. The table therefore has to be read before objects take the slots.
        m_allObjects.SetSerial(slot, int(serial));
    });
}

// Adds to the names already known: an entry with a known "Name" replaces its display name, the
// others stay, and within one file the last duplicate wins.
void ObjContainer::LoadObjectNames(const char* fileName)
{
    const CStr file(fileName);
    ref_ptr<XmlDocument> doc = ReadServerFileOrLog(file, " ( ", " ) ");
    if (!doc)
        return;
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "ObjectNames");
    if (!root)
    {
        KLOG(LOG_LEVEL_ERROR, "Error: Tag <ObjectNames> not found in file: " + file);
        return;
    }
    ForEachChildElement(doc.get(), root.get(), "Object", [this](XmlNode* entry) {
        m_fullNames[CStr(XmlAttributeText(entry, "Name"))] = CStr(XmlAttributeText(entry, "FullName"));
    });
}

void ObjContainer::Dump() const
{
    DumpTable(m_allObjects, "**************** Dumping all objects *************************************",
              "Total objects count: %u", "**************** End dumping all objects *********************************");
    DumpTable(m_updating, "**************** Dumping updating objects ********************************",
              "Updating objects count: %u", "**************** End dumping updating objects ****************************");
}

// The whole document is built in memory first, and the file is written only at the end.
void ObjContainer::DumpPhysicInfo(const char* fileName)
{
    const CStr file(fileName);
    if (!IsWorkingFolderName(file))
    {
        KLOG(LOG_LEVEL_ERROR, "Error: physics dump refused: '" + file + "' is not a name below the working folder");
        return;
    }
    ref_ptr<XmlDocument> doc(g_Kernel ? g_Kernel->NewXmlDocument() : nullptr);
    ref_ptr<XmlNode> root = doc ? NewElement(doc.get(), "Root") : ref_ptr<XmlNode>();
    if (!root || !doc->AppendChild(root.get()))
        return;
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
    {
        Obj* object = m_allObjects.GetRecord(slot).m_object;
        const rtClass* record = object ? object->GetClass() : nullptr;
        if (!record)
            continue;
        // The class record decides which elements an object gets, the interface cast who fills
        // them. An object without the interface still leaves its empty element, and the two tests
        // are independent of each other.
        if (record->IsDerivedFromName("PhysicObj"))
        {
            ref_ptr<XmlNode> element = NewElement(doc.get(), "PhysicObj");
            root->AppendChild(element.get());
            if (IPhysicObjDump* dump = dynamic_cast<IPhysicObjDump*>(object))
                dump->DumpPhysicInfo(doc.get(), element.get());
        }
        if (record->IsDerivedFromName("PhysicBody"))
        {
            ref_ptr<XmlNode> element = NewElement(doc.get(), "PhysicBody");
            root->AppendChild(element.get());
            if (IPhysicBodyDump* dump = dynamic_cast<IPhysicBodyDump*>(object))
                dump->DumpBodyPhysicInfo(doc.get(), element.get());
        }
    }
    CStr error;
    // Only 1 counts as success; with any other answer the error text goes to the log.
    if (WriteXmlFile(file.c_str(), doc.get(), error) != 1)
        KLOG(LOG_LEVEL_INFO, error);
}

void ObjContainer::PostMessageBox(int command, int textId)
{
    ServerPostMessage(APPMSG_MESSAGE_BOX, command, textId);
}

// Calls the objects directly, at once and in list order, instead of going through the queue that
// FlushNodeUpdates empties.
void ObjContainer::UpdateAllNodeTransforms()
{
    for (int slot = m_allObjects.GetHead(); slot >= 0; slot = m_allObjects.GetRecord(slot).m_next)
        if (Obj* object = m_allObjects.GetRecord(slot).m_object)
            object->UpdateNodeTransform();
}
