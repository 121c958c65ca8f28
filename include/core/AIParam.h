#pragma once
// AIParam: the engine's tagged value.
//
// One of a vector, a quaternion, an integer id, a float, a text, a list of
// ids, a list of texts or a numeric range, with text and XML forms, typed
// getters that convert, and comparisons. Texts and lists live in kernel
// memory and are owned by the value; copies are deep.
//
// A shared value type (beside CStr): the header names nothing of the engine,
// so the platform's message record can hold one. The engine defines the
// operations (engine/core/AIParam.cpp): the value's own allocations and its
// lists go through the kernel's callbacks (KernelAllocator, whose definition
// is the engine's core/KernelAlloc.h; code that builds or reads a list
// includes that header).

#include "core/CVector.h"
#include "core/Quaternion.h"
#include "core/stringqel.h"

#include <cstddef>
#include <vector>

class XmlNode;
template <class T>
struct KernelAllocator;

enum AIParamType
{
    AIPARAM_UNDEFINE = 0,
    AIPARAM_VECTOR = 1,
    AIPARAM_QUATERNION = 2,
    AIPARAM_ID = 3,
    AIPARAM_FLOAT = 4,
    AIPARAM_STRING = 5,
    AIPARAM_ID_LIST = 6,
    AIPARAM_STRING_LIST = 7,
    AIPARAM_RANGE = 8,
};

struct AIParamRange
{
    float first;
    float second;

    // Uniform between the bounds, both included.
    float GetRandom() const;
};

class AIParam
{
public:
    // Through the kernel's callbacks, as KERNEL_ALLOCATED classes do.
    static void* operator new(size_t size) noexcept;
    static void* operator new[](size_t size) noexcept;
    static void* operator new(size_t, void* where) noexcept { return where; }
    static void operator delete(void* p) noexcept;
    static void operator delete[](void* p) noexcept;
    static void operator delete(void*, void*) noexcept {}

    typedef std::vector<int, KernelAllocator<int>> IdList;
    typedef std::vector<CStr, KernelAllocator<CStr>> NameList;

    AIParam();
    AIParam(const AIParam& other);
    explicit AIParam(const IdList& ids);
    ~AIParam();
    AIParam& operator=(const AIParam& other);

    void Clear();
    // Deep copy into a cleared value.
    void Copy(const AIParam& other);

    void SetId(int id);
    void SetFloat(float f);
    void SetVector(const CVector& v);
    void SetQuaternion(const Quaternion& q);
    void SetRange(const AIParamRange& r);
    void SetString(const CStr& s);
    void SetIdList(const IdList& ids);
    void SetStringList(const NameList& names);

    AIParamType GetType() const { return m_type; }

    CStr ToString() const;
    void GetString(CStr& out) const { out = ToString(); }
    // Sets value and type from a text: numbers become ids, floats, ranges or
    // vectors by their count; other texts strings or lists.
    void FromText(const CStr& text);
    void ConvertTo(int type);

    int AsInt() const;
    float AsFloat() const;
    CVector GetVector() const;
    AIParamRange GetVector2D() const;
    Quaternion GetQuaternion() const;
    IdList GetIdList() const;
    NameList GetStringList() const;
    // Reads the text of a STRING value as the given type; lists append to out.
    void ParseStringAs(int type, AIParam& out) const;

    // The raw members of the value (meaningful for their own type only).
    int GetId() const { return m_id; }
    float GetFloat() const { return m_v[0]; }
    AIParamRange GetRange() const { return AIParamRange{m_v[0], m_v[1]}; }
    const CStr* GetStr() const { return m_Str; }
    const IdList* GetNumList() const { return m_NumList; }
    const NameList* GetNameList() const { return m_NameList; }

    bool operator==(const AIParam& b) const;
    bool operator<(const AIParam& b) const;
    bool operator>(const AIParam& b) const;

    // "GAIParam_Type" and "GAIParam_Value" on the given element.
    bool SaveToXml(XmlNode* node) const;
    bool LoadFromXml(XmlNode* node);

    static const char* TypeName(int type);

private:
    AIParamType m_type = AIPARAM_UNDEFINE;
    union
    {
        float m_v[4];
        int m_id;
    };
    CStr* m_Str = nullptr;
    IdList* m_NumList = nullptr;
    NameList* m_NameList = nullptr;
};

// The delimiters that split AIParam texts into tokens.
extern const char* const AIPARAM_DELIMITERS;
