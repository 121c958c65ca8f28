/*
 * Holds the one source pointer and asks it afresh on each call, so the mode is never cached here.
 */
#include "Server/RuntimeMode.h"

namespace {
ObjectsRuntimeModeSource g_runtimeModeSource = nullptr;
}

int GetObjectsRuntimeMode()
{
    return g_runtimeModeSource ? g_runtimeModeSource() : 0;
}

ObjectsRuntimeModeSource SetObjectsRuntimeModeSource(ObjectsRuntimeModeSource source)
{
    ObjectsRuntimeModeSource previous = g_runtimeModeSource;
    g_runtimeModeSource = source;
    return previous;
}
