#pragma once
// A shell-with-object collision handler bound while the scope lives: a
// frame long enough for the pair table to hand contacts on, and a dynamic
// scene whose pair table is built from the handler; the previous handler
// and frame time come back at the end.
#include "Server/AIFrameTime.h"
#include "Server/Colliders/CollisionHandlerSet.h"
#include "Server/DynamicScene.h"

#include <memory>

namespace test {

class BoundShellHandler
{
public:
    explicit BoundShellHandler(CollisionHandler handler)
        : m_saved(CollisionHandlerSet::Instance().Get(COLLIDE_SHELL_WITH_OBJECT))
    {
        AIFrameTime::Set(0.02f, 0);
        CollisionHandlerSet::Instance().Bind(COLLIDE_SHELL_WITH_OBJECT, handler);
        m_scene.reset(new DynamicScene);
    }
    ~BoundShellHandler()
    {
        m_scene.reset();
        AIFrameTime::Set(0, 0);
        CollisionHandlerSet::Instance().Bind(COLLIDE_SHELL_WITH_OBJECT, m_saved);
    }
    BoundShellHandler(const BoundShellHandler&) = delete;
    BoundShellHandler& operator=(const BoundShellHandler&) = delete;

private:
    CollisionHandler m_saved;
    std::unique_ptr<DynamicScene> m_scene;
};

}  // namespace test
