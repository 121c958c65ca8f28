#include "Server/Objects/Monsters/MonsterClass.h"

#include "core/Assert.h"

namespace monsters {

Object* RefuseDirectCreation()
{
    QEL_ASSERT(!"Object cannot be created directly");
    return nullptr;
}

Object* RefuseClone()
{
    QEL_ASSERT(!"Object cannot be cloned");
    return nullptr;
}

}  // namespace monsters
