/*
 * Reads a basket's grid size and slot positions from XML, then works out which cells the slots
 * block and how many stay free. Loading stores no slot sizes: GetSlotBounds looks them up through
 * the resource manager at each call, so the manager has to be ready by then. GetFreeCellCount
 * builds on the bordered bounds and treats them as coordinates in the largest grid, not in the
 * basket's own.
 */
#include "Server/Objects/BasketPrototypeInfo.h"

#include "Server/DataFile.h"
#include "Server/Objects/Base/GlobalProperties.h"
#include "Server/Objects/Basket.h"
#include "Server/ResourceManager.h"
#include "core/Log.h"
#include "core/XmlFile.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

// "x y" of the attribute; false, both unchanged, unless it holds two.
bool ReadIntPair(XmlNode* node, const char* name, int& first, int& second)
{
    CStr text;
    if (!XmlGetAttributeString(text, node, name))
        return false;
    // Parsed into locals first: a text such as "5" yields one number and must not change half of
    // the pair.
    int a = 0;
    int b = 0;
    if (std::sscanf(text.c_str(), "%d %d", &a, &b) != 2)
        return false;
    first = a;
    second = b;
    return true;
}

}  // namespace

BasketPrototypeInfo::~BasketPrototypeInfo()
{
    m_slots.clear();
}

bool BasketPrototypeInfo::LoadFromXML(XmlDocument* doc, XmlNode* element)
{
    if (!VehiclePartPrototypeInfo::LoadFromXML(doc, element))
        return false;
    ref_ptr<XmlNode> description = FirstChildElement(doc, element, "RepositoryDescription");
    // A basket without a description is valid: it has no slots and keeps the 10 by 10 grid.
    if (!description)
        return true;
    ForEachChildElement(doc, description.get(), "Slot", [&](XmlNode* slot) {
        CStr name;
        XmlGetAttributeString(name, slot, "Name");
        CellPos pos;
        // A slot whose "Pos" is missing or malformed is still stored, at 0, 0.
        ReadIntPair(slot, "Pos", pos.x, pos.y);
        m_slots.insert(SlotMap::value_type(name, pos));
    });
    ReadIntPair(description.get(), "RepositorySize", m_repositoryWidth, m_repositoryHeight);
    return true;
}

Obj* BasketPrototypeInfo::CreateObject()
{
    return new Basket(this);
}

RepositoryRect BasketPrototypeInfo::GetSlotBounds(const CStr& slotName, bool withBorder) const
{
    RepositoryRect rect;
    SlotMap::const_iterator slot = m_slots.find(slotName);
    if (slot == m_slots.end())
        return rect;
    const CStr resource = g_ResourceManager ? g_ResourceManager->GetVehiclePartResourceName(slotName) : CStr();
    const int id = g_ResourceManager ? g_ResourceManager->GetResourceId(resource) : -1;
    // Without a manager the id is -1 too, so this test also keeps a null manager from being
    // followed.
    const ResourceType* type = id == -1 ? nullptr : g_ResourceManager->GetResourceType(id);
    if (!type)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("BasketPrototypeInfo::GetSlotBounds error: invalid resource for basket slot ") +
                                  slotName + ", see " + g_GlobalProperties.m_vehiclePartTypesPath);
        return rect;
    }
    rect.x = slot->second.x;
    rect.y = slot->second.y;
    rect.w = type->m_geomSize[0];
    rect.h = type->m_geomSize[1];
    if (withBorder)
    {
        // A slot at 3, 4 of size 2 by 1 becomes 2, 3 of size 4 by 3: one cell on each side.
        rect.x -= 1;
        rect.y -= 1;
        rect.w += 2;
        rect.h += 2;
    }
    return rect;
}

int BasketPrototypeInfo::GetFreeCellCount() const
{
    const int maxW = g_GlobalProperties.m_izvratRepositoryMaxSize[0];
    const int maxH = g_GlobalProperties.m_izvratRepositoryMaxSize[1];
    const int width = m_repositoryWidth;
    const int height = m_repositoryHeight;
    if (maxW < width || maxH < height || width <= 0 || height <= 0)
        return 0;
    // A width of 10 in a maximum of 20 starts at column 5; an odd difference rounds down, so 13
    // gives column 1.
    const int left = (maxW - width) / 2;
    const int top = (maxH - height) / 2;
    // Slots whose borders overlap share cells: each taken cell counts once.
    std::vector<char> taken(size_t(width) * size_t(height), 0);
    int free = width * height;
    for (const auto& slot : m_slots)
    {
        const RepositoryRect r = GetSlotBounds(slot.first, true);
        // Clips the slot to the grid and shifts it to grid cells. With left 5 and width 10, a slot
        // at x 3 of width 4 covers columns 0 and 1; one wholly outside gives an empty range and
        // the loops do not run.
        const int x0 = std::max(r.x, left) - left;
        const int y0 = std::max(r.y, top) - top;
        const int x1 = std::min(r.x + r.w, left + width) - left;
        const int y1 = std::min(r.y + r.h, top + height) - top;
        for (int y = y0; y < y1; ++y)
            for (int x = x0; x < x1; ++x)
            {
                char& cell = taken[size_t(y) * size_t(width) + size_t(x)];
                free -= cell ? 0 : 1;
                cell = 1;
            }
    }
    return free;
}
