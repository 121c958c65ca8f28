#pragma once
// The engine's message-handler interface: whoever takes engine messages
// (the console, the key bindings, the application's focus handler) answers
// HandleMessage with nonzero when it consumed the message.

class AppMessage;

class AppMessageHandler
{
public:
    virtual ~AppMessageHandler() {}
    virtual int HandleMessage(const AppMessage& message) = 0;
};
