/*
 * Implements how each kind of statistic is stored in XML, shown as text and handed out as an
 * AIParam. Loading and saving combine the kind's own data with the base class's name and global
 * flag. The ratio and the favourite are computed from their counters on each request, so no cached
 * result can go stale.
 */
#include "Server/Statistic/StatisticKinds.h"

#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <cinttypes>
#include <cstdio>

IMPLEMENT_RTCLASS(IntStatistic, Statistic, nullptr)
IMPLEMENT_RTCLASS(FloatStatistic, Statistic, nullptr)
IMPLEMENT_RTCLASS(IntIntRatioStatistic, Statistic, nullptr)
IMPLEMENT_RTCLASS(TimeStatistic, Statistic, nullptr)
IMPLEMENT_RTCLASS(FavoriteStringStatistic, Statistic, nullptr)

namespace {

// Formats through a local buffer; the text is built as a CStr before the buffer goes out of scope.
CStr Fixed(double value, int decimals)
{
    char text[64];
    FormatFixed(text, sizeof text, value, decimals);
    return CStr(text);
}

CStr Int64Text(int64_t value)
{
    // The longest value, -9223372036854775808, takes 20 characters and the terminator, so 32 are
    // enough.
    char text[32];
    snprintf(text, sizeof text, "%" PRId64, value);
    return CStr(text);
}

}  // namespace

// ---- IntStatistic

bool IntStatistic::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    ReadIntAttribute(m_value, node, "Value");
    return Statistic::LoadFromXml(doc, node);
}

bool IntStatistic::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    // The base call comes first because it answers false for a null node, and && then keeps the
    // node from being used.
    return Statistic::SaveToXml(doc, node) && node->SetAttribute("Value", CStr(m_value).c_str());
}

CStr IntStatistic::ToString() const
{
    return CStr(m_value);
}

AIParam IntStatistic::GetValue() const
{
    AIParam p;
    p.SetId(m_value);
    return p;
}

// ---- FloatStatistic

bool FloatStatistic::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    ReadFloatAttribute(m_value, node, "Value");
    return Statistic::LoadFromXml(doc, node);
}

bool FloatStatistic::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    // The file keeps three decimals and the display two: 1.23456 is stored as 1.235 and shown as
    // 1.23.
    return Statistic::SaveToXml(doc, node) && node->SetAttribute("Value", CStrFromFloat(m_value).c_str());
}

CStr FloatStatistic::ToString() const
{
    return Fixed(m_value, 2);
}

AIParam FloatStatistic::GetValue() const
{
    AIParam p;
    p.SetFloat(m_value);
    return p;
}

// ---- IntIntRatioStatistic

float IntIntRatioStatistic::GetPercentage() const
{
    // The product is formed in double, since an int would overflow from about 21.5 million hits
    // on. 1 of 3 gives 33.33 as text. The test for 0 also avoids the division.
    return m_denominator == 0 ? 100.0f : float(double(m_numerator) * 100.0 / double(m_denominator));
}

bool IntIntRatioStatistic::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    ReadIntAttribute(m_numerator, node, "Numerator");
    ReadIntAttribute(m_denominator, node, "Denominator");
    return Statistic::LoadFromXml(doc, node);
}

bool IntIntRatioStatistic::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    // Stops here when the base fails, a null node included. After that both numbers are attempted,
    // even if the first cannot be written.
    if (!Statistic::SaveToXml(doc, node))
        return false;
    bool ok = node->SetAttribute("Numerator", CStr(m_numerator).c_str());
    return node->SetAttribute("Denominator", CStr(m_denominator).c_str()) && ok;
}

CStr IntIntRatioStatistic::ToString() const
{
    return Fixed(GetPercentage(), 2);
}

AIParam IntIntRatioStatistic::GetValue() const
{
    AIParam p;
    p.SetFloat(GetPercentage());
    return p;
}

// ---- TimeStatistic

bool TimeStatistic::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    XmlGetAttributeInt64(m_milliseconds, node, "Milliseconds");
    return Statistic::LoadFromXml(doc, node);
}

bool TimeStatistic::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    return Statistic::SaveToXml(doc, node) && node->SetAttribute("Milliseconds", Int64Text(m_milliseconds).c_str());
}

CStr TimeStatistic::ToString() const
{
    // Whole seconds only, so anything under 1000 ms gives an empty text. 3605000 ms is 3605 s: 0
    // days, 1 hour, 0 minutes, 5 seconds, shown as "01 hours 05 seconds " with the space at the
    // end.
    int64_t s = m_milliseconds / 1000;
    const struct
    {
        int64_t value;
        const char* format;
    } parts[] = {
        {s / 86400, "%" PRId64 " days "},
        {(s / 3600) % 24, "%.2" PRId64 " hours "},
        {(s / 60) % 60, "%.2" PRId64 " minutes "},
        {s % 60, "%.2" PRId64 " seconds "},
    };
    CStr text;
    for (const auto& part : parts)
        if (part.value != 0)
        {
            char piece[64];
            snprintf(piece, sizeof piece, part.format, part.value);
            text += piece;
        }
    return text;
}

AIParam TimeStatistic::GetValue() const
{
    int64_t s = m_milliseconds / 1000;
    // Unlike the text, the list keeps parts that are 0, so each part has a fixed position: 3605000
    // ms gives 0, 1, 0, 5.
    return AIParam(AIParam::IdList{int(s / 86400), int((s / 3600) % 24), int((s / 60) % 60), int(s % 60)});
}

// ---- FavoriteStringStatistic

CStr FavoriteStringStatistic::GetFavorite() const
{
    CStr best;
    int bestCount = 0;
    for (const auto& entry : m_counters)
        if (entry.second > bestCount)
        {
            best = entry.first;
            bestCount = entry.second;
        }
    return best;
}

bool FavoriteStringStatistic::LoadFromXml(XmlDocument* doc, XmlNode* node)
{
    if (!Statistic::LoadFromXml(doc, node) || !doc)
        return false;
    // One node object serves as the cursor for the whole walk; each step moves it on to the next
    // "Counter".
    ref_ptr<XmlNode> counter(doc->CreateNode(XML_NODE_NONE, nullptr));
    for (bool more = counter && node->FirstChild(counter.get(), "Counter"); more;
         more = counter->NextSibling(counter.get(), "Counter"))
    {
        if (!counter->IsType(XML_NODE_ELEMENT))
            continue;
        CStr name(XmlAttributeText(counter.get(), "Name"));
        int value = 0;
        ReadIntAttribute(value, counter.get(), "Value");
        // insert leaves an existing name alone, so the first of two equal names wins, and counts
        // already held survive a load. Call Reset first when the XML should replace them. A
        // negative count is taken as 0.
        m_counters.insert(std::make_pair(name, value < 0 ? 0 : value));
    }
    return true;
}

bool FavoriteStringStatistic::SaveToXml(XmlDocument* doc, XmlNode* node) const
{
    if (!Statistic::SaveToXml(doc, node) || !doc)
        return false;
    for (const auto& entry : m_counters)
    {
        ref_ptr<XmlNode> counter(doc->CreateNode(XML_NODE_ELEMENT, "Counter"));
        // A failure here ends the save with the earlier counters already appended, so the node is
        // incomplete when the answer is false.
        if (!counter || !node->AppendChild(counter.get()))
            return false;
        counter->SetAttribute("Name", entry.first.c_str());
        counter->SetAttribute("Value", CStrFromUInt(unsigned(entry.second)).c_str());
    }
    return true;
}

AIParam FavoriteStringStatistic::GetValue() const
{
    AIParam p;
    p.SetString(GetFavorite());
    return p;
}
