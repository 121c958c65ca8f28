/*
 * Turns a shell's contact with water into at most one splash effect. The gun prototype gives the
 * explosion type, the scene gives the effect name for it, and the first contact gives the place.
 * Every path answers 0, so no contact joint is made.
 */
#include "Server/Colliders/BulletColliders.h"

#include "Server/Colliders/CollisionCallbacks.h"
#include "Server/DynamicScene.h"
#include "Server/Objects/Base/Shell.h"
#include "Server/Objects/Guns/GunPrototypeInfo.h"
#include "core/Assert.h"

int CollideShellWithWater(Object* first, Object*, dContact* contacts, int& count, bool)
{
    if (!first)
    {
        AssertFailed("shell", __FILE__, __LINE__);
        return 0;
    }
    Shell* shell = dynamic_cast<Shell*>(first);
    if (!shell)
    {
        AssertFailed("IS_KIND_OF( obj1, Shell )", __FILE__, __LINE__);
        return 0;
    }
    // The game read on through the missing prototype after its assertion;
    // a splash of no kind is no splash.
    const GunPrototypeInfo* gun = dynamic_cast<const GunPrototypeInfo*>(shell->GetGunPrototypeInfo());
    if (!gun)
    {
        AssertFailed("shell->GetGunPrototypeInfo()", __FILE__, __LINE__);
        return 0;
    }
    DynamicScene* scene = DynamicScene::GetInstance();
    // The count test also guards contacts[0], which may only be read when there is a contact.
    if (scene && count > 0)
        SpawnEffect(scene->GetWaterSplashEffectName(gun->m_explosionTypeIndex), ContactPosition(contacts[0]),
                    Quaternion());
    return 0;
}
