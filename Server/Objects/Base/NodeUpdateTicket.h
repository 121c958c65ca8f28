#pragma once
// What a body keeps of the node update it queued last: the container, the
// container's queue round and the id. While all three still hold, the entry
// waits in that queue and a further move of the body adds none; the queue
// then holds each body once between flushes, however often it moves, and
// stays bounded where nothing flushes it.
#include <cstdint>

class ObjContainer;

struct NodeUpdateTicket
{
    const ObjContainer* container = nullptr;  // none: nothing queued yet
    uint64_t round = 0;                       // the containers' queue round when queued
    int id = -1;                              // the id queued
};
