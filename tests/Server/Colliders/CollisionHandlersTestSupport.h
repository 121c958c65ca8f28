#pragma once
// The process's collision handler set as a fresh one (accept and ignore
// only) while it lives, so that a dynamic scene built meanwhile fills its
// pair table the same whatever earlier tests of the process bound (a
// server's start-up binds the game's handlers for good).
#include "Server/Colliders/CollisionHandlerSet.h"

namespace test {

class DefaultCollisionHandlers
{
public:
    DefaultCollisionHandlers() : m_saved(CollisionHandlerSet::Instance())
    {
        CollisionHandlerSet::Instance() = CollisionHandlerSet();
    }
    ~DefaultCollisionHandlers() { CollisionHandlerSet::Instance() = m_saved; }
    DefaultCollisionHandlers(const DefaultCollisionHandlers&) = delete;
    DefaultCollisionHandlers& operator=(const DefaultCollisionHandlers&) = delete;

private:
    CollisionHandlerSet m_saved;
};

}  // namespace test
