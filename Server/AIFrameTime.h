#pragma once
// AIFrameTime: the frame time and update mode the server hands the AI each
// frame. The game objects count their time-outs down by it; the server
// writes it once per frame and the AI manager reads it.

struct AIFrameTime
{
    // Seconds of the current frame; 0 before the first frame.
    static float GetFrameTime() { return Slot().frameTime; }
    static int GetUpdateMode() { return Slot().updateMode; }
    static void Set(float frameTime, int updateMode)
    {
        Slot().frameTime = frameTime;
        Slot().updateMode = updateMode;
    }

private:
    struct Values
    {
        float frameTime = 0.0f;
        int updateMode = 0;
    };
    static Values& Slot()
    {
        static Values values;
        return values;
    }
};
