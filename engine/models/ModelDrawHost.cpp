/*
 * Keeps one process-wide host pointer, null until set; setting returns the previous host, which
 * isn't deleted.
 */
#include "models/ModelDrawHost.h"

namespace {

ModelDrawHost* g_modelDrawHost = nullptr;

}  // namespace

ModelDrawHost* SetModelDrawHost(ModelDrawHost* host)
{
    ModelDrawHost* previous = g_modelDrawHost;
    g_modelDrawHost = host;
    return previous;
}

ModelDrawHost* GetModelDrawHost()
{
    return g_modelDrawHost;
}
