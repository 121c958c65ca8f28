#pragma once
// AIFrameTime: the frame time and update mode the server hands the AI each
// frame. The game objects count their time-outs down by it; the server
// writes it once per frame and the AI manager reads it.
//
// While an AI manager is the global one, the frame time is that manager's
// own m_frameTime (Bind): the server's write and the objects' reads meet
// there. Without one the value lives here.

struct AIFrameTime
{
    // Seconds of the current frame; 0 before the first frame.
    static float GetFrameTime() { return *Current(); }
    static int GetUpdateMode() { return Slot().updateMode; }
    static void Set(float frameTime, int updateMode)
    {
        *Current() = frameTime;
        Slot().updateMode = updateMode;
    }
    // The place the frame time is read from and written to; null returns
    // to the value kept here.
    static void Bind(float* frameTime) { Slot().bound = frameTime; }

private:
    struct Values
    {
        float frameTime = 0.0f;
        int updateMode = 0;
        float* bound = nullptr;
    };
    static Values& Slot()
    {
        static Values values;
        return values;
    }
    static float* Current() { return Slot().bound ? Slot().bound : &Slot().frameTime; }
};
