/*
 * Holds script call arguments as tagged values and hands out their slots. The getters here assert
 * the tag and fall back to a neutral value when it does not fit, while the setters clear the slot
 * before giving it a new tag and value. A string is held as a kernel-heap copy, so the stack has
 * to release the slots it handed out. Requests that cannot be served get one shared spare slot
 * instead.
 */
#include "script/funcStack.h"

#include "core/Assert.h"
#include "core/KernelAlloc.h"

#include <cmath>
#include <cstring>

int FuncArg::GetInt() const
{
    QEL_ASSERT(m_type == ARGTYPE_INT);
    return m_type == ARGTYPE_INT ? m_i : 0;
}

float FuncArg::GetFloatSlow() const
{
    QEL_ASSERT(m_type == ARGTYPE_FLOAT || m_type == ARGTYPE_INT);
    return m_type == ARGTYPE_INT ? float(m_i) : 0.0f;
}

bool FuncArg::GetBool() const
{
    QEL_ASSERT(m_type == ARGTYPE_BOOL || m_type == ARGTYPE_OBJECT || m_type == ARGTYPE_FLOAT || m_type == ARGTYPE_INT);
    // A float counts as true only beyond 0.00001 either side of zero: -0.5 is true, 0.000005 is
    // false.
    switch (m_type)
    {
    case ARGTYPE_BOOL: return m_b;
    case ARGTYPE_FLOAT: return std::fabs(m_f) > 0.00001f;
    case ARGTYPE_INT: return m_i != 0;
    case ARGTYPE_OBJECT: return m_o != nullptr;
    default: return false;
    }
}

const char* FuncArg::GetString() const
{
    QEL_ASSERT(m_type == ARGTYPE_STRING);
    return m_type == ARGTYPE_STRING ? m_s : nullptr;
}

CVector FuncArg::GetVector() const
{
    QEL_ASSERT(m_type == ARGTYPE_VECTOR);
    return m_type == ARGTYPE_VECTOR ? CVector(m_v[0], m_v[1], m_v[2]) : CVector(0, 0, 0);
}

Quaternion FuncArg::GetQuaternion() const
{
    QEL_ASSERT(m_type == ARGTYPE_QUATERNION);
    return m_type == ARGTYPE_QUATERNION ? Quaternion(m_v[0], m_v[1], m_v[2], m_v[3]) : Quaternion();
}

Object* FuncArg::GetObject() const
{
    // A false bool passes as a null object, a true one does not.
    QEL_ASSERT(m_type == ARGTYPE_OBJECT || (m_type == ARGTYPE_BOOL && !m_b));
    return m_type == ARGTYPE_OBJECT ? m_o : nullptr;
}

void FuncArg::SetString(const char* text)
{
    Clear();
    m_type = ARGTYPE_STRING;
    if (!text)
        return;
    size_t n = strlen(text);
    // One byte more for the terminator: "abc" takes 4.
    m_s = static_cast<char*>(KAlloc(n + 1));
    if (m_s)
        memcpy(m_s, text, n + 1);
}

void FuncArg::SetVector(const CVector& v)
{
    Clear();
    m_type = ARGTYPE_VECTOR;
    m_v[0] = v.x;
    m_v[1] = v.y;
    m_v[2] = v.z;
}

void FuncArg::SetQuaternion(const Quaternion& q)
{
    Clear();
    m_type = ARGTYPE_QUATERNION;
    m_v[0] = q.x;
    m_v[1] = q.y;
    m_v[2] = q.z;
    m_v[3] = q.w;
}

void FuncArg::SetObject(Object* object)
{
    Clear();
    m_type = ARGTYPE_OBJECT;
    // Only the pointer is stored; no reference is taken here.
    m_o = object;
}

void FuncArg::FreeText()
{
    KFree(m_s);
    m_s = nullptr;
}

FuncStack::~FuncStack()
{
    ReleaseStrings();
    // ReleaseStrings covers just the two argument arrays.
    m_spare.Clear();
}

void FuncStack::ReleaseStrings()
{
    // Slots past the counts were never handed out.
    for (int i = 0; i < m_numOutArgs; ++i)
        m_out[i].ReleaseString();
    for (int i = 0; i < m_numInArgs; ++i)
        m_in[i].ReleaseString();
}

FuncArg& FuncStack::Spare()
{
    // Unlike the two Past functions, this records the overflow.
    m_overflow = true;
    m_spare.Clear();
    return m_spare;
}

FuncArg& FuncStack::PastInArgs()
{
    QEL_ASSERT(m_curInArg < m_numInArgs);
    m_spare.Clear();
    return m_spare;
}

FuncArg& FuncStack::PastOutArgs()
{
    QEL_ASSERT(m_curOutArg < m_numOutArgs);
    m_spare.Clear();
    return m_spare;
}
