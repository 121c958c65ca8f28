#pragma once
// Writes small video files for the tests and the benchmark with FFmpeg's
// own encoder: FFV1 (lossless) frames in Matroska, frame f carrying the
// synthetic source's pattern (SyntheticPixel), so every decoded pixel can be
// checked exactly.

#include <string>

namespace test {

// Empty on success, else what failed.
std::string WriteTestClip(const std::string& path, int width, int height, int frames, int framesPerSecond);
// A RIFF wave file of silence: audio, no video.
void WriteSilentWave(const std::string& path);
// Bytes no demuxer takes for a file of its kind.
void WriteJunk(const std::string& path);

}  // namespace test
