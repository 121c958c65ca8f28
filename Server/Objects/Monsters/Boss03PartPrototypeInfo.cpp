/*
 * Makes Boss03Part objects, each handed this prototype as its description.
 */
#include "Server/Objects/Monsters/Boss03PartPrototypeInfo.h"

#include "Server/Objects/Monsters/Boss03Part.h"

Boss03PartPrototypeInfo::~Boss03PartPrototypeInfo() {}

Obj* Boss03PartPrototypeInfo::CreateObject()
{
    return new Boss03Part(this);
}
