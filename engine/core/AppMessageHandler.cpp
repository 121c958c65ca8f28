/*
 * Reports a handler's destruction to its watcher, if one is set.
 */
#include "core/AppMessageHandler.h"

AppMessageHandler::~AppMessageHandler()
{
    if (m_watcher)
        m_watcher->OnHandlerDestroyed(this);
}
