/*
 * The text is one static literal, so the returned pointer stays valid throughout.
 */
#include "core/BuildText.h"

const char* GetBuildText()
{
    static const char kText[] = "Karvost - release candidate version release build v0.9 (" __DATE__ " " __TIME__ ")";
    return kText;
}
