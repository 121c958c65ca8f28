/*
 * Swaps one global host pointer; lookups turn null into a static default.
 */
#include "particles/ParticleHost.h"

namespace {
ParticleHost s_defaultHost;
ParticleHost* s_host = nullptr;
}  // namespace

ParticleHost* SetParticleHost(ParticleHost* host)
{
    // Null while the default was in use.
    ParticleHost* previous = s_host;
    s_host = host;
    return previous;
}

ParticleHost* GetParticleHost()
{
    return s_host ? s_host : &s_defaultHost;
}
