#pragma once
// GameInputHandler: the game's input consumer. The window station offers it
// every key and mouse message after the window tree, with the window that
// received it (null when none). The application owns it; the frame has none.

class AppMessage;
class Wnd;

class GameInputHandler
{
public:
    virtual ~GameInputHandler() {}
    virtual int OnInput(const AppMessage& message, Wnd* window) = 0;
    // The input focus left the game: forget held keys and buttons.
    virtual void DropInputState() {}
};
