/*
 * Holds one value of a changeable type, with its conversions, text forms and comparisons. A setter
 * clears the old value, then sets m_type and the storage that goes with it: the numeric fields, or
 * a string or list allocated through KAlloc. FromText guesses the type from the tokens of a text,
 * while ConvertTo is told the type and reads the old value through the getters, several of which
 * parse a stored string with ParseStringAs. ToString gives the text that SaveToXml writes and that
 * operator== compares when the types differ.
 */
#include "core/AIParam.h"

#include "core/Assert.h"
#include "core/KernelAlloc.h"
#include "core/NumberText.h"
#include "core/Random.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

const char* const AIPARAM_DELIMITERS = "(), ;\t";

// Being noexcept, this makes a new expression yield null without running the constructor when
// KAlloc returns null, so the result of new has to be tested.
void* AIParam::operator new(size_t size) noexcept { return KAlloc(size); }
void* AIParam::operator new[](size_t size) noexcept { return KAlloc(size); }
void AIParam::operator delete(void* p) noexcept { KFree(p); }
void AIParam::operator delete[](void* p) noexcept { KFree(p); }

namespace {

// Indexed by the type value, so the order must follow the AIPARAM_ constants. LoadFromXml compares
// saved names with these spellings: after a change here, values saved under the old name load as
// undefined.
const char* const kTypeNames[] = {
    "AIPARAM_UNDEFINE", "AIPARAM_VECTOR",  "AIPARAM_QUATERNION",  "AIPARAM_ID",    "AIPARAM_FLOAT",
    "AIPARAM_STRING",   "AIPARAM_ID_LIST", "AIPARAM_STRING_LIST", "AIPARAM_RANGE",
};

// Returns null when memory runs out, so a param can have a string or list type and a null pointer;
// readers of m_Str, m_NumList and m_NameList therefore test it.
template <class T, class... Args>
T* Make(Args&&... args)
{
    void* p = KAlloc(sizeof(T));
    return p ? new (p) T(static_cast<Args&&>(args)...) : nullptr;
}

// Runs the destructor by hand because the memory came from KAlloc, not from new. The pointer is
// nulled through the reference, so a second call does nothing.
template <class T>
void Destroy(T*& p)
{
    if (p)
    {
        p->~T();
        KFree(p);
        p = nullptr;
    }
}

std::vector<CStr> Tokens(const CStr& text)
{
    std::vector<CStr> tokens;
    CStr::SplitByDelimiters(&text, tokens, AIPARAM_DELIMITERS);
    return tokens;
}

// Only the first character decides: "3abc" and "-x" count as numbers, ".5" and "+1" as text.
bool IsNumeric(const CStr& token)
{
    char c = token.c_str()[0];
    return (c >= '0' && c <= '9') || c == '-';
}

// Saved values are read back on machines of any locale: "%.3f" in the C
// locale, whatever the process's numeric locale is.
// The components go into one buffer and become one string: saves write
// thousands of these.
CStr Fixed3(const float* v, int count, const char* tail = "")
{
    // A float in fixed notation with three decimals takes at most 39 + 1 + 3
    // characters and a sign.
    char text[4 * 48 + 8];
    // Callers pass at most four components: 4 * 44 characters and 3 spaces make 179 of the 200
    // bytes, which leaves room for the tail.
    int n = 0;
    for (int i = 0; i < count; ++i)
    {
        if (i)
            text[n++] = ' ';
        n += FormatFixed(text + n, int(sizeof(text)) - n, v[i], 3);
    }
    for (; *tail && n + 1 < int(sizeof(text)); ++tail)
        text[n++] = *tail;
    return CStr(text, n);
}

float TextToFloat(const CStr& text) { return float(TextToDouble(text.c_str())); }

// The tolerance is absolute, so nearness does not carry over: 0 is near 0.00008 and that is near
// 0.00016, but 0 is not near 0.00016.
bool Near(float a, float b) { return std::fabs(a - b) < 0.0001f; }

float Length(const CVector& v) { return std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z); }

bool TextLess(const CStr& a, const CStr& b) { return CompareText(a.c_str(), b.c_str()) < 0; }

// Lists order by length, then lexicographically on sorted copies: a strict
// weak order whose equivalence is the equality below (same elements in any
// order). "Every element strictly less" would make two empty lists both less
// and greater than each other.
template <class T, class A, class Less>
bool ListLess(std::vector<T, A> a, std::vector<T, A> b, Less less)
{
    if (a.size() != b.size())
        return a.size() < b.size();
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), less);
}

// Sorting copies makes the order irrelevant while duplicates still count: {1, 2} equals {2, 1},
// but {1, 1, 2} differs from {1, 2, 2}.
template <class T, class A, class Less, class Eq>
bool ListEqual(std::vector<T, A> a, std::vector<T, A> b, Less less, Eq eq)
{
    if (a.size() != b.size())
        return false;
    std::sort(a.begin(), a.end(), less);
    std::sort(b.begin(), b.end(), less);
    for (size_t i = 0; i < a.size(); ++i)
        if (!eq(a[i], b[i]))
            return false;
    return true;
}

}  // namespace

// The bounds may come in either order. With 4 and 2, a draw of 0 gives 2 and a draw of 32767 gives
// about 4.
float AIParamRange::GetRandom() const
{
    float lo = std::min(first, second), hi = std::max(first, second);
    return lo + float(EngineRand()) * (hi - lo) * (1.0f / 32767.0f);
}

AIParam::AIParam() : m_v{0, 0, 0, 0} {}

AIParam::AIParam(const AIParam& other) : AIParam()
{
    Copy(other);
}

AIParam::AIParam(const IdList& ids) : AIParam()
{
    SetIdList(ids);
}

AIParam::~AIParam()
{
    Clear();
}

AIParam& AIParam::operator=(const AIParam& other)
{
    // Without this test, assigning a param to itself would clear the value before Copy could read
    // it.
    if (this != &other)
    {
        Clear();
        Copy(other);
    }
    return *this;
}

// Frees the pointers whatever m_type says and leaves the undefined state from which the setters
// and Copy start.
void AIParam::Clear()
{
    Destroy(m_Str);
    Destroy(m_NumList);
    Destroy(m_NameList);
    m_v[0] = m_v[1] = m_v[2] = m_v[3] = 0;
    m_type = AIPARAM_UNDEFINE;
}

// Expects a cleared target, as the copy constructor and operator= provide. A pointer is replaced
// only where other has one, so an old string or list would otherwise stay behind under the new
// type.
void AIParam::Copy(const AIParam& other)
{
    if (other.m_Str)
    {
        QEL_ASSERT(!m_Str);
        Destroy(m_Str);
        m_Str = Make<CStr>(*other.m_Str);
    }
    if (other.m_NumList)
    {
        QEL_ASSERT(!m_NumList);
        Destroy(m_NumList);
        m_NumList = Make<IdList>(*other.m_NumList);
    }
    if (other.m_NameList)
    {
        QEL_ASSERT(!m_NameList);
        Destroy(m_NameList);
        m_NameList = Make<NameList>(*other.m_NameList);
    }
    memcpy(m_v, other.m_v, sizeof m_v);
    m_type = other.m_type;
}

void AIParam::SetId(int id)
{
    Clear();
    m_type = AIPARAM_ID;
    m_id = id;
}

void AIParam::SetFloat(float f)
{
    Clear();
    m_type = AIPARAM_FLOAT;
    m_v[0] = f;
}

void AIParam::SetVector(const CVector& v)
{
    Clear();
    m_type = AIPARAM_VECTOR;
    m_v[0] = v.x, m_v[1] = v.y, m_v[2] = v.z;
}

void AIParam::SetQuaternion(const Quaternion& q)
{
    Clear();
    m_type = AIPARAM_QUATERNION;
    m_v[0] = q.x, m_v[1] = q.y, m_v[2] = q.z, m_v[3] = q.w;
}

void AIParam::SetRange(const AIParamRange& r)
{
    Clear();
    m_type = AIPARAM_RANGE;
    m_v[0] = r.first, m_v[1] = r.second;
}

void AIParam::SetString(const CStr& s)
{
    CStr copy(s);  // s may be our own text
    Clear();
    m_type = AIPARAM_STRING;
    m_Str = Make<CStr>(copy);
}

void AIParam::SetIdList(const IdList& ids)
{
    // Copied before Clear, which would destroy ids if it were this param's own list; SetStringList
    // does the same.
    IdList copy(ids);
    Clear();
    m_type = AIPARAM_ID_LIST;
    m_NumList = Make<IdList>(copy);
}

void AIParam::SetStringList(const NameList& names)
{
    NameList copy(names);
    Clear();
    m_type = AIPARAM_STRING_LIST;
    m_NameList = Make<NameList>(copy);
}

const char* AIParam::TypeName(int type)
{
    return type >= 0 && type <= 8 ? kTypeNames[type] : kTypeNames[0];
}

// Floats keep three decimals, so the text is not exact: 0.1234 gives "0.123". Undefined gives an
// empty text, as does a string or list whose pointer is null.
CStr AIParam::ToString() const
{
    switch (m_type)
    {
    case AIPARAM_VECTOR: return Fixed3(m_v, 3);
    case AIPARAM_QUATERNION: return Fixed3(m_v, 4);
    case AIPARAM_ID: return CStr(m_id);
    case AIPARAM_FLOAT: return Fixed3(m_v, 1);
    case AIPARAM_STRING: return m_Str ? *m_Str : CStr();
    // The trailing space belongs to the text of a range: bounds 1 and 2.5 give "1.000 2.500 ", and
    // operator== tells that apart from a string without the space.
    case AIPARAM_RANGE: return Fixed3(m_v, 2, " ");
    case AIPARAM_ID_LIST:
    {
        CStr text;
        if (m_NumList)
            for (size_t i = 0; i < m_NumList->size(); ++i)
                text += (i ? CStr(" ") : CStr()) + CStr((*m_NumList)[i]);
        return text;
    }
    // Names are joined with single spaces and GetStringList splits a string at spaces too, so a
    // name containing a space is read back as two.
    case AIPARAM_STRING_LIST:
    {
        CStr text;
        if (m_NameList)
            for (size_t i = 0; i < m_NameList->size(); ++i)
                text += (i ? CStr(" ") : CStr()) + (*m_NameList)[i];
        return text;
    }
    default: return CStr();
    }
}

// The number of tokens and their first characters pick the type: "5" becomes an id, "5.0" a float,
// "1 2" a range, "1 2 3" a vector and "a b" a string list. Four numbers become an id list; a
// quaternion is never guessed.
void AIParam::FromText(const CStr& text)
{
    std::vector<CStr> tokens = Tokens(text);
    bool allNumeric = true;
    for (const CStr& t : tokens)
        allNumeric = allNumeric && IsNumeric(t);
    if (tokens.empty())
        Clear();
    else if (tokens.size() == 1 && !IsNumeric(tokens[0]))
        SetString(tokens[0]);
    else if (tokens.size() == 1)
    {
        if (tokens[0].findChar('.') < 0)
            SetId(atoi(tokens[0].c_str()));
        else
            SetFloat(TextToFloat(tokens[0]));
    }
    else if (tokens.size() == 2 && allNumeric)
        SetRange(AIParamRange{TextToFloat(tokens[0]), TextToFloat(tokens[1])});
    else if (tokens.size() == 3 && allNumeric)
        SetVector(CVector(TextToFloat(tokens[0]), TextToFloat(tokens[1]),
                          TextToFloat(tokens[2])));
    else
    {
        // Stored as text first, because ConvertTo splits a string into the list's elements. The
        // first token picks the kind of list: "5 foo" becomes the ids 5 and 0, since atoi reads 0
        // from "foo".
        SetString(text);
        ConvertTo(IsNumeric(tokens[0]) ? AIPARAM_ID_LIST : AIPARAM_STRING_LIST);
    }
}

// The getter's result is complete before the setter clears the old value, so a param can be
// converted in place. An unknown type changes nothing.
void AIParam::ConvertTo(int type)
{
    switch (type)
    {
    case AIPARAM_UNDEFINE: Clear(); break;
    case AIPARAM_VECTOR: SetVector(GetVector()); break;
    case AIPARAM_QUATERNION: SetQuaternion(GetQuaternion()); break;
    case AIPARAM_ID: SetId(AsInt()); break;
    // This settles a range to a single random value, as AsFloat draws from it.
    case AIPARAM_FLOAT: SetFloat(AsFloat()); break;
    case AIPARAM_STRING: SetString(ToString()); break;
    case AIPARAM_ID_LIST: SetIdList(GetIdList()); break;
    case AIPARAM_STRING_LIST: SetStringList(GetStringList()); break;
    case AIPARAM_RANGE:
    {
        // A range's own text holds its two bounds; reading it through
        // GetVector would take the second bound from a third token that is
        // not there.
        if (m_type == AIPARAM_STRING)
        {
            AIParam out;
            ParseStringAs(AIPARAM_RANGE, out);
            SetRange(out.GetRange());
            break;
        }
        // GetVector puts the bounds of a range in x and z, so a range comes through unchanged; the
        // vector (1, 2, 3) gives the range 1 to 3.
        CVector v = GetVector();
        SetRange(AIParamRange{v.x, v.z});
        break;
    }
    default: break;
    }
}

// Undefined gives -1, while a string list or an empty id list gives 0. Fractions are cut towards
// zero: 3.9 gives 3 and -3.9 gives -3.
int AIParam::AsInt() const
{
    switch (m_type)
    {
    case AIPARAM_UNDEFINE: return -1;
    case AIPARAM_FLOAT: return static_cast<int>(m_v[0]);
    case AIPARAM_STRING: return m_Str ? atoi(m_Str->c_str()) : 0;
    case AIPARAM_ID: return m_id;
    case AIPARAM_VECTOR:
    case AIPARAM_QUATERNION:
    case AIPARAM_RANGE: return static_cast<int>(m_v[0]);
    case AIPARAM_ID_LIST: return m_NumList && !m_NumList->empty() ? (*m_NumList)[0] : 0;
    default: return 0;
    }
}

float AIParam::AsFloat() const
{
    switch (m_type)
    {
    case AIPARAM_ID: return float(m_id);
    case AIPARAM_STRING: return m_Str ? TextToFloat(*m_Str) : 0.0f;
    // Drawn anew on each call, so two reads of the same range can differ; AsInt returns the first
    // bound instead.
    case AIPARAM_RANGE: return GetRange().GetRandom();
    case AIPARAM_FLOAT:
    case AIPARAM_VECTOR:
    case AIPARAM_QUATERNION: return m_v[0];
    case AIPARAM_ID_LIST: return m_NumList && !m_NumList->empty() ? float((*m_NumList)[0]) : 0.0f;
    default: return 0.0f;
    }
}

CVector AIParam::GetVector() const
{
    switch (m_type)
    {
    case AIPARAM_VECTOR: return CVector(m_v[0], m_v[1], m_v[2]);
    case AIPARAM_ID: return CVector(float(m_id), 0, 0);
    case AIPARAM_FLOAT: return CVector(m_v[0], 0, 0);
    case AIPARAM_RANGE: return CVector(m_v[0], 0, m_v[1]);
    case AIPARAM_STRING:
    {
        // After the parse out is a vector, so the call below takes the first case and the
        // recursion ends there.
        AIParam out;
        ParseStringAs(AIPARAM_VECTOR, out);
        return out.GetVector();
    }
    default: return CVector(0, 0, 0);
    }
}

// Drops y: the vector (1, 2, 3) gives 1 and 3, and a range gives back its own bounds.
AIParamRange AIParam::GetVector2D() const
{
    CVector v = GetVector();
    return AIParamRange{v.x, v.z};
}

// Types other than quaternion and string give the identity rotation, w = 1.
Quaternion AIParam::GetQuaternion() const
{
    if (m_type == AIPARAM_QUATERNION)
        return Quaternion(m_v[0], m_v[1], m_v[2], m_v[3]);
    if (m_type == AIPARAM_STRING)
    {
        AIParam out;
        ParseStringAs(AIPARAM_QUATERNION, out);
        return out.GetQuaternion();
    }
    return Quaternion(0, 0, 0, 1);
}

// Only strings and id lists have elements here: a single id gives an empty list, not a list of
// one.
AIParam::IdList AIParam::GetIdList() const
{
    IdList ids;
    if (m_type == AIPARAM_STRING && m_Str)
        for (const CStr& t : Tokens(*m_Str))
            ids.push_back(atoi(t.c_str()));
    else if (m_type == AIPARAM_ID_LIST && m_NumList)
        ids = *m_NumList;
    return ids;
}

AIParam::NameList AIParam::GetStringList() const
{
    if (m_type == AIPARAM_STRING && m_Str)
    {
        std::vector<CStr> tokens = Tokens(*m_Str);
        return NameList(tokens.begin(), tokens.end());
    }
    if (m_type == AIPARAM_STRING_LIST && m_NameList)
        return *m_NameList;
    return NameList();
}

void AIParam::ParseStringAs(int type, AIParam& out) const
{
    CStr text = m_Str ? *m_Str : CStr();
    std::vector<CStr> t = Tokens(text);
    // Missing tokens take the fallback: "1 2" read as a vector gives (1, 2, 0), and "0 0 0" read
    // as a quaternion gets w = 1.
    auto num = [&t](size_t i, float fallback) { return i < t.size() ? TextToFloat(t[i]) : fallback; };
    switch (type)
    {
    case AIPARAM_VECTOR: out.SetVector(CVector(num(0, 0), num(1, 0), num(2, 0))); break;
    case AIPARAM_QUATERNION: out.SetQuaternion(Quaternion(num(0, 0), num(1, 0), num(2, 0), num(3, 1))); break;
    case AIPARAM_ID: out.SetId(atoi(text.c_str())); break;
    case AIPARAM_FLOAT: out.SetFloat(TextToFloat(text)); break;
    case AIPARAM_STRING: out.SetString(text); break;
    case AIPARAM_RANGE: out.SetRange(AIParamRange{num(0, 0), num(1, 0)}); break;
    case AIPARAM_ID_LIST:
    {
        // An out that already holds an id list is extended: 7 in out and the text "1 2" give 7, 1,
        // 2. Any other content is replaced. String lists below work alike.
        IdList ids = out.GetType() == AIPARAM_ID_LIST ? out.GetIdList() : IdList();
        for (const CStr& s : t)
            ids.push_back(atoi(s.c_str()));
        out.SetIdList(ids);
        break;
    }
    case AIPARAM_STRING_LIST:
    {
        NameList names = out.GetType() == AIPARAM_STRING_LIST ? out.GetStringList() : NameList();
        names.insert(names.end(), t.begin(), t.end());
        out.SetStringList(names);
        break;
    }
    default: break;
    }
}

bool AIParam::operator==(const AIParam& b) const
{
    if (m_type != b.m_type)
    {
        // Without this test undefined would equal an empty string, as both give an empty text.
        if (m_type == AIPARAM_UNDEFINE || b.m_type == AIPARAM_UNDEFINE)
            return false;
        // The float 1 equals the string "1.000" but not the id 1, whose text has no decimals.
        return ToString() == b.ToString();
    }
    switch (m_type)
    {
    case AIPARAM_UNDEFINE: return true;
    case AIPARAM_VECTOR: return Near(m_v[0], b.m_v[0]) && Near(m_v[1], b.m_v[1]) && Near(m_v[2], b.m_v[2]);
    case AIPARAM_QUATERNION:
        return Near(m_v[0], b.m_v[0]) && Near(m_v[1], b.m_v[1]) && Near(m_v[2], b.m_v[2]) && Near(m_v[3], b.m_v[3]);
    case AIPARAM_FLOAT: return Near(m_v[0], b.m_v[0]);
    case AIPARAM_RANGE: return Near(m_v[0], b.m_v[0]) && Near(m_v[1], b.m_v[1]);
    case AIPARAM_ID: return m_id == b.m_id;
    case AIPARAM_STRING: return ToString() == b.ToString();
    case AIPARAM_ID_LIST:
        return ListEqual(GetIdList(), b.GetIdList(), std::less<int>(), std::equal_to<int>());
    case AIPARAM_STRING_LIST:
        return ListEqual(GetStringList(), b.GetStringList(), TextLess,
                         [](const CStr& x, const CStr& y) { return x == y; });
    default: return false;
    }
}

// The type of the left side decides how b is read: id 3 against float 3.7 compares 3 with 3, as
// AsInt drops the fraction. Vectors compare by length. A range or quaternion on the left has no
// order, so < and > are both false.
bool AIParam::operator<(const AIParam& b) const
{
    switch (m_type)
    {
    case AIPARAM_UNDEFINE: return b.m_type != AIPARAM_UNDEFINE;
    case AIPARAM_VECTOR: return Length(GetVector()) < Length(b.GetVector());
    case AIPARAM_ID: return m_id < b.AsInt();
    case AIPARAM_FLOAT: return m_v[0] < b.AsFloat();
    case AIPARAM_STRING: return TextLess(ToString(), b.ToString());
    case AIPARAM_ID_LIST: return ListLess(GetIdList(), b.GetIdList(), std::less<int>());
    case AIPARAM_STRING_LIST: return ListLess(GetStringList(), b.GetStringList(), TextLess);
    default: return false;
    }
}

bool AIParam::operator>(const AIParam& b) const
{
    switch (m_type)
    {
    case AIPARAM_UNDEFINE: return false;
    case AIPARAM_VECTOR: return Length(GetVector()) > Length(b.GetVector());
    case AIPARAM_ID: return m_id > b.AsInt();
    case AIPARAM_FLOAT: return m_v[0] > b.AsFloat();
    // Swapping the operands of TextLess, and of ListLess below, keeps this operator on the same
    // order as operator<.
    case AIPARAM_STRING: return TextLess(b.ToString(), ToString());
    case AIPARAM_ID_LIST: return ListLess(b.GetIdList(), GetIdList(), std::less<int>());
    case AIPARAM_STRING_LIST: return ListLess(b.GetStringList(), GetStringList(), TextLess);
    default: return false;
    }
}
