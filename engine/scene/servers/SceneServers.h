#pragma once
// SceneServers: the application's ten resource servers, one per kind, and
// their life from start-up to shut-down.
//
// The application creates the servers once at start-up, each through its
// kind's factory and in the fixed order of the fields below; when the
// console variable "hasServers" is on it then calls Init on each in the
// same order; at shut-down it deletes them in the order they were made.
// A kind the application is built without has no factory and its slot
// stays null, as does the slot of a factory that ran out of memory; every
// user of the servers skips a null slot.

class ResourceServer;

// Allocates and constructs one kind's server through the kernel; null when
// the allocation fails.
typedef ResourceServer* (*ServerFactory)();

// The factories the application is built with, by kind; null for a kind
// that is not there.
struct ServerFactories
{
    ServerFactory staticModels = nullptr;
    ServerFactory animatedModels = nullptr;
    ServerFactory lights = nullptr;
    ServerFactory sprites = nullptr;
    ServerFactory lsiMarkers = nullptr;
    ServerFactory particles = nullptr;
    ServerFactory sounds = nullptr;
    ServerFactory music = nullptr;
    ServerFactory projectors = nullptr;
    ServerFactory decals = nullptr;
};

// The application's server of each kind, in the order it creates them.
struct SceneServers
{
    static const int kCount = 10;

    ResourceServer* staticModels = nullptr;
    ResourceServer* animatedModels = nullptr;
    ResourceServer* lights = nullptr;
    ResourceServer* sprites = nullptr;
    ResourceServer* lsiMarkers = nullptr;
    ResourceServer* particles = nullptr;
    ResourceServer* sounds = nullptr;
    ResourceServer* music = nullptr;
    ResourceServer* projectors = nullptr;
    ResourceServer* decals = nullptr;

    // The slot of position 0..kCount-1 in creation order; null outside.
    ResourceServer** Slot(int position);

    // Calls each kind's factory in order and stores its answer. Meant for
    // empty slots: a slot that already holds a server keeps it (and its
    // factory is not called), so nothing is lost.
    void Create(const ServerFactories& factories);
    // Init of every server in order, only when "hasServers" is on.
    void Init();
    // Deletes every server in creation order and clears its slot.
    void Delete();
};
