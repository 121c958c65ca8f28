/*
 * Pins down both base classes of Obj, engine object and quest object, and the initial flags'
 * value, 17.
 */
#include "Server/Objects/Base/Obj.h"
#include "Server/Objects/Base/ObjContainer.h"

#include <gtest/gtest.h>

#include <type_traits>

TEST(ObjHeaderTest, AGameObjectIsAnEngineObjectAndAQuestObject)
{
    EXPECT_TRUE((std::is_base_of<Object, Obj>::value));
    EXPECT_TRUE((std::is_base_of<DynamicQuestGameObject, Obj>::value));
    EXPECT_EQ(17, OBJ_FLAGS_INITIAL);
}
