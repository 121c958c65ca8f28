// GeomRepository: the "Item" elements inside the owner's XML, and the
// script methods.
#include "Server/GeomRepository.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/ObjContainer.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/ref_ptr.h"
#include "script/ScriptContext.h"

// ---- XML

bool GeomRepository::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node)
        return false;
    // An object of an item forgotten here would stay frozen, naming this
    // repository: it is let go first, as clearing does.
    for (GeomRepositoryItem& item : m_items)
        item.DetachObject(false);
    m_items.clear();
    m_indexGridValid = false;
    ReadIntInRange(m_sortStyle, node, "SortStyle", SORT_NONE, SORT_BY_TYPE, "GeomRepository");
    const bool savedGame = IsFullSaveMode();
    ForEachChildElement(doc, node, "Item", [&](XmlNode* element) {
        GeomRepositoryItem item;
        if (!item.LoadFromXml(doc, element))
            return;
        const CStr description = item.GetDescription();
        const int x = item.m_posX, y = item.m_posY;
        bool placed = false;
        if (x != -1 && y != -1)
        {
            placed = AddItemAt(item, x, y);
            if (!placed && !savedGame)
            {
                KLOG(LOG_LEVEL_INFO, "Warning: could not add " + description + "to saved place: (" + CStr(x) + ", " +
                                         CStr(y) + ") placing to first fit place...");
                placed = AddItem(item, 0);
            }
            // Units a stack at the saved place could not take find a place
            // of their own.
            else if (placed && item.GetAmount() != 0)
                placed = AddItem(item, 0);
        }
        else
            placed = AddItem(item, 0);
        if (!placed)
        {
            KLOG(LOG_LEVEL_ERROR, "Error: couldn'n add " + description + " to repository: out of space ");
            item.DestroyObject(false);
        }
    });
    return true;
}

bool GeomRepository::SaveToXml(XmlDocument* doc, XmlNode* node)
{
    if (!doc || !node)
        return false;
    bool dropped = false;
    for (int i = 0; i < GetNumItems();)
    {
        const GeomRepositoryItem& item = m_items[i];
        if (!item.IsValid())
        {
            ++i;
            continue;
        }
        if (item.IsObjectItem() && !item.GetObject())
        {
            // The save goes on without the item: stopping here would lose
            // the whole save and the session with it.
            if (theObjects)
                theObjects->Dump();
            KLOG(LOG_LEVEL_ERROR, CStr("Error: invalid object in repository item, objId = ") + CStr(item.m_objId));
            EraseItem(i);
            dropped = true;
            continue;
        }
        ref_ptr<XmlNode> element(doc->CreateNode(XML_NODE_ELEMENT, "Item"));
        if (element && node->AppendChild(element.get()))
            item.SaveToXml(doc, element.get());
        ++i;
    }
    if (dropped)
        OnChanged();
    return true;
}

// ---- script methods: (string prototypeName, int amount) -> bool

namespace {

typedef bool (GeomRepository::*PrototypeOperation)(const CStr&, int);

// The name lives only inside, so nothing with a destructor is held while
// the result is pushed.
bool RunPrototypeOperation(GeomRepository* self, PrototypeOperation operation, const char* name, int amount)
{
    return self && (self->*operation)(CStr(name ? name : ""), amount);
}

template <PrototypeOperation Operation>
bool ScriptPrototypeOperation(IScriptContext& context)
{
    GeomRepository* self = static_cast<GeomRepository*>(context.GetObject(0, "GeomRepository"));
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    context.PushBool(RunPrototypeOperation(self, Operation, name, amount));
    return true;
}

bool ScriptHasAmountOfItems(IScriptContext& context)
{
    GeomRepository* self = static_cast<GeomRepository*>(context.GetObject(0, "GeomRepository"));
    const char* name = context.GetString(1);
    const int amount = context.GetInt(2);
    const bool has = self && self->HasAmountOfItems(CStr(name ? name : ""), amount);
    context.PushBool(has);
    return true;
}

}  // namespace

const ScriptMethodBinding GeomRepository::s_scriptMethods[] = {
    ScriptMethodBinding("AddItems", ScriptPrototypeOperation<&GeomRepository::AddItems>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("RemoveItems", ScriptPrototypeOperation<&GeomRepository::RemoveItems>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding("HasAmountOfItems", ScriptHasAmountOfItems, "bool", "string prototypeName, int amount", ""),
    ScriptMethodBinding("CanPlaceItems", ScriptPrototypeOperation<&GeomRepository::CanPlaceItems>, "bool",
                        "string prototypeName, int amount", ""),
    ScriptMethodBinding(),
};
