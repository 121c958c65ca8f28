/*
 * Applies a modifier to a copy of the float, so a veto by the guard leaves the value untouched.
 */
#include "Server/components/NotifiedValue.h"

#include "Server/Modifier.h"

template <>
void NotifiedValue<float>::ApplyModifier(const Modifier* modifier, float reference)
{
    float candidate = value;
    modifier->ApplyToFloat(candidate, reference);
    if (ModifyGuard(modifier, &candidate))
        return;
    Store(candidate);
}
