/*
 * Creates objects through a class record's creation function and answers ancestry questions by
 * walking the GetBase chain, comparing either record addresses or names.
 */
#include "core/rtClass.h"

#include "core/Kernel.h"

#include <cstring>

Object* rtClass::CreateObject() const
{
    if (!m_fnCreateObject)
    {
        g_Kernel->OnAssert(StrFormat("%s:%d", __FILE__, __LINE__), CStr("m_fnCreateObject"));
        return nullptr;
    }
    return m_fnCreateObject();
}

bool rtClass::IsDerivedFrom(const rtClass* other) const
{
    // The walk starts at this, so a class counts as derived from itself.
    for (const rtClass* c = this; c; c = c->GetBase())
        if (c == other)
            return true;
    return false;
}

bool rtClass::IsDerivedFromName(const char* name) const
{
    if (!name)
        return false;
    for (const rtClass* c = this; c; c = c->GetBase())
        if (strcmp(c->m_name, name) == 0)
            return true;
    return false;
}
