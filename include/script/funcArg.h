#pragma once
// FuncArg: one typed slot of a FuncStack.
//
// A slot holds an int, a float, a bool, an owned text (kernel memory), a
// vector, a quaternion or an object pointer (not owned, no reference taken).
// Getters accept the kinds listed beside them; a getter called on another
// kind is caller misuse: it asserts with its condition and answers a zero
// value of its type.

#include "core/CVector.h"
#include "core/Quaternion.h"

class Object;

enum FuncArgType
{
    ARGTYPE_NONE = 0,
    ARGTYPE_INT = 1,
    ARGTYPE_FLOAT = 2,
    ARGTYPE_BOOL = 3,
    ARGTYPE_STRING = 4,
    ARGTYPE_VECTOR = 5,
    ARGTYPE_OBJECT = 6,
    ARGTYPE_QUATERNION = 7,
};

class FuncArg
{
public:
    // An empty slot. Its value is never read while it is empty (the getters
    // check the kind), so only the kind is set: a FuncStack makes 33 slots
    // on every call.
    FuncArg() : m_type(ARGTYPE_NONE) { m_s = nullptr; }
    FuncArg(const FuncArg&) = delete;
    FuncArg& operator=(const FuncArg&) = delete;

    int GetType() const { return m_type; }

    // INT.
    int GetInt() const;
    // FLOAT, or INT converted.
    float GetFloat() const
    {
        if (m_type == ARGTYPE_FLOAT)
            return m_f;
        return GetFloatSlow();
    }
    // BOOL; FLOAT: |f| > 0.00001; INT: non-zero; OBJECT: non-null.
    bool GetBool() const;
    // STRING; may be null for a slot set from a null text.
    const char* GetString() const;
    CVector GetVector() const;
    Quaternion GetQuaternion() const;
    // OBJECT, or null for BOOL false (a script nil arrives as BOOL false).
    Object* GetObject() const;

    // Each setter first lets go of a text the slot holds.
    void SetInt(int value)
    {
        Clear();
        m_type = ARGTYPE_INT;
        m_i = value;
    }
    void SetFloat(float value)
    {
        Clear();
        m_type = ARGTYPE_FLOAT;
        m_f = value;
    }
    void SetBool(bool value)
    {
        Clear();
        m_type = ARGTYPE_BOOL;
        m_b = value;
    }
    // Stores a copy; a null text leaves a STRING slot without text.
    void SetString(const char* text);
    void SetVector(const CVector& v);
    void SetQuaternion(const Quaternion& q);
    void SetObject(Object* object);

    // Frees a STRING slot's text and clears the pointer; other kinds are
    // left alone.
    void ReleaseString()
    {
        if (m_type == ARGTYPE_STRING && m_s)
            FreeText();
    }
    // Empties the slot (kind 0), freeing a text.
    void Clear()
    {
        ReleaseString();
        Reset();
    }

private:
    float GetFloatSlow() const;
    void FreeText();

    // Kind 0, value zero; inline, since a FuncStack makes 33 slots a call.
    void Reset()
    {
        m_type = ARGTYPE_NONE;
        m_v[0] = m_v[1] = m_v[2] = m_v[3] = 0;
        m_s = nullptr;
    }

    int m_type;
    union
    {
        int m_i;
        float m_f;
        bool m_b;
        char* m_s;
        float m_v[4];  // vector (x, y, z) or quaternion (x, y, z, w)
        Object* m_o;
    };
};
