#pragma once
// The engine's message-handler interface: whoever takes engine messages
// (the console, the key bindings, the application's focus handler) answers
// HandleMessage with nonzero when it consumed the message.
//
// A table that keeps handlers by pointer (the application's handle table)
// watches each: a handler tells its watcher when it is destroyed, so no
// handle resolves to a handler that is gone. A copy starts unwatched.

class AppMessage;
class AppMessageHandler;

class AppMessageHandlerWatcher
{
public:
    // Called from the handler's destructor: only the address is still good.
    virtual void OnHandlerDestroyed(AppMessageHandler* handler) = 0;

protected:
    ~AppMessageHandlerWatcher() {}
};

class AppMessageHandler
{
public:
    AppMessageHandler() {}
    AppMessageHandler(const AppMessageHandler&) {}
    AppMessageHandler& operator=(const AppMessageHandler&) { return *this; }
    virtual ~AppMessageHandler();
    virtual int HandleMessage(const AppMessage& message) = 0;

    void SetWatcher(AppMessageHandlerWatcher* watcher) { m_watcher = watcher; }
    AppMessageHandlerWatcher* GetWatcher() const { return m_watcher; }

private:
    AppMessageHandlerWatcher* m_watcher = nullptr;
};
