// SearchPath: the saved form of a pending search or of the points.
#include "Server/Ai/SearchPath.h"

#include "Server/Map.h"
#include "core/NumberText.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"

#include <algorithm>
#include <cstring>

namespace {

CStr PairText(const SearchPath::Point& p, const char* separator)
{
    return CStrFromFloat(p.x) + separator + CStrFromFloat(p.z);
}

// "%f %f" of a present attribute; numbers it does not give are 0.
void ReadPair(XmlNode* node, const char* name, SearchPath::Point& out)
{
    const char* text = node->GetAttribute(name);
    if (!text)
        return;
    float values[2] = {0.0f, 0.0f};
    const char* at = text;
    for (float& value : values)
        if (ScanFloat(at, value, &at) != 1)
            break;
    out.x = values[0];
    out.z = values[1];
}

// Calls f(begin, end) for every non-empty piece between ';'.
template <class F>
void ForEachPiece(const char* text, F f)
{
    for (const char* p = text; *p;)
    {
        const char* end = p;
        while (*end && *end != ';')
            ++end;
        if (end != p)
            f(p, end);
        p = *end ? end + 1 : end;
    }
}

void ReadInt(XmlNode* node, const char* name, int& out)
{
    ReadIntAttribute(out, node, name);
}

}  // namespace

void SearchPath::SaveToXml(XmlNode* /*ownerNode*/, XmlNode* node) const
{
    if (!node)
        return;
    node->SetAttribute("Map", "GLOBAL");
    if (m_inSearching)
    {
        node->SetAttribute("InSearching", "1");
        node->SetAttribute("Start", PairText(m_start, " ").c_str());
        node->SetAttribute("End", PairText(m_end, " ").c_str());
        WriteIntAttribute(node, "radius", m_radius);
        WriteIntAttribute(node, "BV", m_bv);
        // While searching right and bottom hold the width and height; the
        // file keeps the absolute edges, which the load reads back.
        WriteIntAttribute(node, "RectLeft", m_rectLeft);
        WriteIntAttribute(node, "RectTop", m_rectTop);
        WriteIntAttribute(node, "RectRight", m_rectLeft + m_rectRight);
        WriteIntAttribute(node, "RectBottom", m_rectTop + m_rectBottom);
        return;
    }
    node->SetAttribute("InSearching", "0");
    if (!m_numPoints)
        return;
    CStr text;
    for (unsigned i = 0; i < m_numPoints; ++i)
    {
        if (i)
            text += ";";
        text += PairText(m_points[i], ",");
    }
    node->SetAttribute("PathPoints", text.c_str());
}

void SearchPath::LoadFromXml(XmlNode* /*ownerNode*/, XmlNode* node, Map* map)
{
    int searching = 0;
    if (node)
        ReadInt(node, "InSearching", searching);
    // A search pending before the load gives way to what was saved.
    FreeSearchBuffers();
    m_inSearching = searching != 0;
    if (m_inSearching)
        LoadPendingSearch(node, map);
    else
        LoadPoints(node);
}

void SearchPath::LoadPendingSearch(XmlNode* node, Map* map)
{
    m_map = map;
    ReadPair(node, "Start", m_start);
    ReadPair(node, "End", m_end);
    ReadInt(node, "radius", m_radius);
    m_radius = std::min(kMaxRadiusCells, std::max(0, m_radius));
    int bv = m_bv;
    ReadInt(node, "BV", bv);
    m_bv = uint8_t(std::min(255, std::max(0, bv)));
    ReadInt(node, "RectLeft", m_rectLeft);
    ReadInt(node, "RectTop", m_rectTop);
    ReadInt(node, "RectRight", m_rectRight);
    ReadInt(node, "RectBottom", m_rectBottom);
    ClampLoadedRect();
    m_startCell[0] = m_startCell[1] = m_endCell[0] = m_endCell[1] = 0;
    if (map)
    {
        map->WorldToCell(m_start.x, m_start.z, m_startCell[0], m_startCell[1]);
        map->WorldToCell(m_end.x, m_end.z, m_endCell[0], m_endCell[1]);
    }
    BeginSearch();
}

// A rectangle from a file may reach past the grid or be turned inside out:
// it is cut to the grid, and an empty one ends the search at once.
void SearchPath::ClampLoadedRect()
{
    const int width = m_map ? m_map->GetWidth() : 0, height = m_map ? m_map->GetHeight() : 0;
    m_rectLeft = std::min(width, std::max(0, m_rectLeft));
    m_rectTop = std::min(height, std::max(0, m_rectTop));
    m_rectRight = std::min(width, std::max(m_rectLeft, m_rectRight));
    m_rectBottom = std::min(height, std::max(m_rectTop, m_rectBottom));
}

void SearchPath::LoadPoints(XmlNode* node)
{
    FreePoints();
    const char* text = node ? node->GetAttribute("PathPoints") : nullptr;
    if (!text)
        return;
    unsigned count = 0;
    ForEachPiece(text, [&count](const char*, const char*) { ++count; });
    // Without points the start and goal stay as they were.
    if (!count || !AllocatePoints(count))
        return;
    unsigned i = 0;
    ForEachPiece(text, [this, &i](const char* begin, const char* end) {
        CStr piece(begin, int(end - begin));
        const char* comma = strchr(piece.c_str(), ',');
        m_points[i].x = float(TextToDouble(piece.c_str()));
        m_points[i].z = comma ? float(TextToDouble(comma + 1)) : 0.0f;
        ++i;
    });
    m_start = m_points[0];
    m_end = m_points[count - 1];
}
