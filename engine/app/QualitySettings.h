#pragma once
// QualitySettings: the application's copy of three quality settings, the
// console variables dsShadows, lsViewDistanceDivider and NPatchLevel.
//
// Writes go through the variables' ordinary (unforced) setter, so a
// variable made read-only keeps its value. Nothing happens without a
// kernel client.
class QualitySettings
{
public:
    // Copies the three variables into the record.
    void Read();
    // Writes the record back: the shadows as "0" or "1", the two numbers as
    // "%.2f".
    void Write() const;
    // Writes the defaults "1", "1.00" and "0.00" (the record stays).
    static void Reset();

    bool shadows = true;
    float viewDistanceDivider = 1.0f;
    float nPatchLevel = 0.0f;
};
