// The video player's part of the frame: whether a video plays, its frame in
// place of the game's, and the skip. Until the application owns a player
// no video ever plays, so the frame is always the game's.
#include "app/Application.h"

bool Application::PollVideo() { return false; }

void Application::DrawVideoFrame() {}

void Application::SkipVideo() {}
