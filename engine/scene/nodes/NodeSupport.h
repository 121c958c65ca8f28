#pragma once
// What the node kinds and the scene graph's passes read of the application
// frame and the kernel: the servers, devices, timer and console switches.
// Every answer is safe without a host, a kernel timer or a client (null, 0
// or the default).
#include "core/Client.h"
#include "core/Kernel.h"
#include "core/Timer.h"
#include "scene/SgNode.h"
#include "scene/servers/ResourceServer.h"
#include "scene/servers/ServerHost.h"

#include <cstring>

namespace nodes {

inline SceneServers* Servers()
{
    ServerHost* host = GetServerHost();
    return host ? &host->GetServers() : nullptr;
}

template <class Member>
inline ResourceServer* ServerOf(Member member)
{
    SceneServers* servers = Servers();
    return servers ? servers->*member : nullptr;
}

inline RenderDevice* Device()
{
    return ServerRenderDevice();
}

inline SoundDevice* Sound()
{
    return ServerSoundDevice();
}

inline Timer* GetTimer()
{
    return g_Kernel ? g_Kernel->GetTimer() : nullptr;
}

inline int32_t FrameNumber()
{
    Timer* timer = GetTimer();
    return timer ? static_cast<int32_t>(timer->m_frameCount) : 0;
}

inline uint32_t SceneTime()
{
    Timer* timer = GetTimer();
    return timer ? timer->m_frameTime : 0;
}

inline Client* GetClient()
{
    return g_Kernel ? g_Kernel->GetClient() : nullptr;
}

// A switch the node code reads; `fallback` when there is no client.
inline bool SwitchOn(ConsoleVar Client::*var, bool fallback)
{
    Client* client = GetClient();
    return client ? (client->*var).GetBool() : fallback;
}

template <class T>
inline T Read(const void* value)
{
    T out;
    memcpy(&out, value, sizeof out);
    return out;
}

template <class T>
inline void Write(void* out, const T& value)
{
    memcpy(out, &value, sizeof value);
}

}  // namespace nodes

namespace nodes {

// A kind's words addressed as one id range: id - first indexes words.
// Values are copied as the 32 bits they are (a float stays a float).
inline bool SetRangeWord(void* words, int count, int first, int id, const void* value)
{
    if (!value || id < first || id >= first + count)
        return false;
    memcpy(static_cast<char*>(words) + 4 * (id - first), value, 4);
    return true;
}

inline bool GetRangeWord(const void* words, int count, int first, int id, void* value)
{
    if (!value || id < first || id >= first + count)
        return false;
    memcpy(value, static_cast<const char*>(words) + 4 * (id - first), 4);
    return true;
}

inline void SetItemId(int32_t& itemId, const void* value)
{
    itemId = Read<int32_t>(value);
}

}  // namespace nodes

namespace nodes {

// The registration of the kinds that tell their server of their life.
inline void RegisterWithServer(SgNode* node)
{
    node->m_registrations |= SGNODE_REGISTERED_SERVER;
    if (ResourceServer* server = node->GetServer())
        server->OnNodeAdded(node);
}

inline void UnregisterFromServer(SgNode* node)
{
    if (node->m_registrations & SGNODE_REGISTERED_SERVER)
        if (ResourceServer* server = node->GetServer())
            server->OnNodeRemoved(node);
    node->m_registrations &= ~uint32_t(SGNODE_REGISTERED_SERVER);
}

inline void SetBox(SgNode* node, float lo, float hi)
{
    node->m_box = NodeBox{{lo, lo, lo, hi, hi, hi}};
}

}  // namespace nodes
