// The relationship file and the saved "relationship" element.
#include "Server/Relationship.h"

#include "Server/DataFile.h"
#include "Server/RuntimeMode.h"
#include "Server/Utils.h"
#include "core/Assert.h"
#include "core/CheckedAttributes.h"
#include "core/Log.h"
#include "core/Xml.h"
#include "core/XmlAttributes.h"
#include "core/XmlFile.h"
#include "core/ref_ptr.h"

#include <climits>
#include <cmath>

namespace {

// Returns null when the node can't be created, so callers test the result before setting
// attributes.
ref_ptr<XmlNode> AppendElement(XmlDocument* doc, XmlNode* parent, const char* name)
{
    ref_ptr<XmlNode> node(doc->CreateNode(XML_NODE_ELEMENT, name));
    if (node)
        parent->AppendChild(node.get());
    return node;
}

}  // namespace

// Replaces range, default level and current matrix, in that order, since the matrix is sized by
// the first and filled with the second. The old matrix is dropped even when the element turns out
// to be null and the result is false.
bool Relationship::LoadFromXml(XmlDocument* doc, XmlNode* element)
{
    m_current.clear();
    if (!doc || !element || element->IsNull())
        return false;
    ReadIntInRange(m_MinID, element, "MinPlayerID", INT_MIN, INT_MAX, "Relationship");
    ReadIntInRange(m_MaxID, element, "MaxPlayerID", INT_MIN, INT_MAX, "Relationship");
    CStr name;
    // A name that no level has leaves the default as it was, because GetLevelByName falls back to
    // m_defaultLevel.
    if (XmlGetAttributeString(name, element, "DefaultTolerance"))
        m_defaultLevel = GetLevelByName(name);
    // An empty range is valid: there is no matrix, and every pair of different ids reads as the
    // default level.
    if (m_MaxID < m_MinID)
        return true;
    // In 64 bits: a range such as -2^31 .. 2^31-1 does not fit an int.
    if (Size() > 1000)
        m_MaxID = int(std::min<int64_t>(int64_t(m_MinID) + kMaxIds - 1, INT_MAX));
    // Allocated only after the cut above, which turns a range of 0 to 5000 into 0 to 1001. Each
    // cell starts at the default, so the file needs to list only the pairs that differ.
    m_current.assign(size_t(Size() * Size()), float(m_defaultLevel));
    int format = 0;
    ReadIntAttribute(format, element, "FormatType");
    if (format == 0)
        ReadGroups(doc, element);
    else if (format == 1)
        ReadPairs(doc, element);
    else
        QEL_ASSERT(!"Invalid format type for relationship");
    return true;
}

// Each "set" applies one named level to every pairing of its two id lists. With 1 and 2 in "who"
// and 3 in "forwhom", the pairs 1-3 and 2-3 are written, each in both directions. A later set
// overwrites an earlier one, and ids out of range are skipped one by one.
void Relationship::ReadGroups(XmlDocument* doc, XmlNode* element)
{
    ForEachChildElement(doc, element, "set", [this](XmlNode* set) {
        float tolerance = float(GetLevelByName(CStr(XmlAttributeText(set, "tolerance"))));
        LevelList who, forWhom;
        ParseSignedRuns(CStr(XmlAttributeText(set, "who")), who);
        ParseSignedRuns(CStr(XmlAttributeText(set, "forwhom")), forWhom);
        for (int w : who)
            for (int f : forWhom)
                if (w != f && InRange(w) && InRange(f))
                    Write(w, f, tolerance);
    });
}

// The outer "Belong" names one side of the pair and each inner one the other side with its
// tolerance. An outer element without a usable id drops its inner ones too.
void Relationship::ReadPairs(XmlDocument* doc, XmlNode* element)
{
    ForEachChildElement(doc, element, "Belong", [this, doc](XmlNode* outer) {
        int a = -1;
        ReadIntInRange(a, outer, "id", INT_MIN, INT_MAX, "Relationship");
        if (a == -1 || !InRange(a))
            return;
        ForEachChildElement(doc, outer, "Belong", [this, a](XmlNode* inner) {
            int b = -1;
            ReadIntInRange(b, inner, "id", INT_MIN, INT_MAX, "Relationship");
            // Starts from the default level. The value read is stored as a float without clamping,
            // so fractions from a saved game survive.
            float tolerance = float(m_defaultLevel);
            ReadFiniteFloat(tolerance, inner, "tolerance", "Relationship");
            if (b != -1 && b != a && InRange(b))
                Write(a, b, tolerance);
        });
    });
}

// The present tolerances are touched only once the document has been read and its root found.
void Relationship::Load(const char* fileName)
{
    CStr reason;
    ref_ptr<XmlDocument> doc(ReadGameDataFile(fileName, reason));
    KLOG(LOG_LEVEL_INFO, "\t\t File readed");
    if (!doc)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: No Relationship file: ") + fileName + reason);
        return;
    }
    if (ref_ptr<XmlNode> root = FindRootElement(doc.get(), "relationship"))
        LoadFromXml(doc.get(), root.get());
}

// LoadFromXml can fill only m_current, so the live matrix is set aside, the file is loaded in its
// place, and the two are then swapped to where they belong. The old file tolerances are gone from
// the first line on, whatever happens later.
void Relationship::Reload(const char* fileName)
{
    m_file.clear();
    CStr reason;
    ref_ptr<XmlDocument> doc(ReadGameDataFile(fileName, reason));
    if (!doc)
    {
        KLOG(LOG_LEVEL_ERROR, CStr("Error: No Relationship file: ") + fileName + reason);
        return;
    }
    ref_ptr<XmlNode> root = FindRootElement(doc.get(), "relationship");
    if (!root)
        return;
    // Kept because LoadFromXml overwrites all three members.
    int oldMin = m_MinID, oldMax = m_MaxID, oldDefault = m_defaultLevel;
    Matrix current;
    current.swap(m_current);
    LoadFromXml(doc.get(), root.get());
    // Both matrices share one range. With 0 to 3 the pair (1, 2) is cell 9, but with 0 to 5 it is
    // cell 13.
    if (m_MinID != oldMin || m_MaxID != oldMax)
    {
        // A file matrix of another size would be read with this range's
        // indices: keep none, as before any Reload.
        KLOGF(LOG_LEVEL_ERROR, "Error: relationship file %s covers belongs %d..%d, not %d..%d; file tolerances dropped",
              fileName, m_MinID, m_MaxID, oldMin, oldMax);
        m_MinID = oldMin;
        m_MaxID = oldMax;
        m_defaultLevel = oldDefault;
        m_current.swap(current);
        return;
    }
    // The live matrix returns unchanged, but the default level just read from the file stays in
    // force for both matrices.
    m_file.swap(m_current);
    m_current.swap(current);
}

// The runtime mode picks the format, and FormatType records it for LoadFromXml. Groups keep only
// the nearest level of a pair, while pairs keep the float itself.
bool Relationship::SaveToXml(XmlDocument* doc, XmlNode* element) const
{
    if (!doc || !element || element->IsNull())
        return false;
    element->SetAttribute("MinPlayerID", CStr(m_MinID).c_str());
    element->SetAttribute("MaxPlayerID", CStr(m_MaxID).c_str());
    element->SetAttribute("DefaultTolerance", GetLevelName(m_defaultLevel).c_str());
    int mode = GetObjectsRuntimeMode();
    if (mode == 0)
        WriteGroups(doc, element);
    else if (mode == 1)
        WritePairs(doc, element);
    else
        QEL_ASSERT(0);
    return true;
}

// Writes, for each id and level, one "set" listing the higher ids at that level. Half the matrix
// is enough, as ReadGroups writes both directions. If 0 is an enemy of 1 and 2, a single set holds
// 0 in "forwhom" and both others in "who".
void Relationship::WriteGroups(XmlDocument* doc, XmlNode* element) const
{
    element->SetAttribute("FormatType", "0");
    // 64-bit counters: the range may end at INT_MAX.
    for (int64_t a = m_MinID; a <= m_MaxID; ++a)
        for (const Level& level : m_levels)
        {
            // Left out because loading fills the matrix with the default level first.
            if (level.value == m_defaultLevel)
                continue;
            LevelList who;
            for (int64_t b = a + 1; b <= m_MaxID; ++b)
                if (GetRelation(int(a), int(b)) == level.value)
                    who.push_back(int(b));
            if (who.empty())
                continue;
            ref_ptr<XmlNode> set = AppendElement(doc, element, "set");
            if (!set)
                continue;
            set->SetAttribute("forwhom", CStr(int(a)).c_str());
            set->SetAttribute("who", JoinInts(who).c_str());
            set->SetAttribute("tolerance", level.name.c_str());
        }
}

void Relationship::WritePairs(XmlDocument* doc, XmlNode* element) const
{
    element->SetAttribute("FormatType", "1");
    for (int64_t a = m_MinID; a <= m_MaxID; ++a)
    {
        // Created at the first pair worth writing, so a belong with only default tolerances leaves
        // no element.
        ref_ptr<XmlNode> outer;
        for (int64_t b = a + 1; b <= m_MaxID; ++b)
        {
            float t = GetTolerance(int(a), int(b));
            // Differences this small are dropped: 2.0005 with default 2 isn't written and comes
            // back as 2.
            if (std::fabs(t - float(m_defaultLevel)) <= 0.001f)
                continue;
            if (!outer)
            {
                outer = AppendElement(doc, element, "Belong");
                if (!outer)
                    return;
                outer->SetAttribute("id", CStr(int(a)).c_str());
            }
            ref_ptr<XmlNode> inner = AppendElement(doc, outer.get(), "Belong");
            if (!inner)
                continue;
            inner->SetAttribute("id", CStr(int(b)).c_str());
            inner->SetAttribute("tolerance", CStrFromFloat(t).c_str());
        }
    }
}
