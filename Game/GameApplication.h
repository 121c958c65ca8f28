#pragma once
// GameApplication: the smallest game over the application frame. It starts
// the whole engine on one level: at init it registers the class records
// that level and weather files create by name, sets its world host, makes
// the one game client (and through it the world). Once init is done (the
// start-up script has run) it loads the level named by its options, first
// the world's part and then the game server's, and plays the start-up
// videos the console names; while one plays the world waits. Every
// frame it updates the cinematic and the camera shake, then after the
// timer's step the world (and through it the game server), hands the
// shaken camera to the device and draws the world. At shut-down it saves
// the whole game when told to, unloads the level and deletes the client.
// Told to load a saved game, the level starts from it instead of the
// level's own scene.
//
// Its options (GameOptions) are fixed at construction. With a frame limit
// the quit path runs once that many frames have been updated; with a fixed
// step the game moves the kernel's clock by that step before each update.
#include "Game/GameOptions.h"
#include "Game/GameWorldHost.h"
#include "app/Application.h"

#include "core/stringqel.h"

#include <deque>
#include <functional>
#include <memory>

class FixedStepClock;
class GameKeyBindings;

class GameApplication : public Application
{
public:
    // clock: the fixed-step clock the game moves every frame, or null.
    GameApplication(const char* logFileName, const GameOptions& options, FixedStepClock* clock);
    ~GameApplication() override;

    bool OnInit() override;
    // Loads the level of the options once init (and with it the start-up
    // script) is done, then starts the start-up videos. False when the
    // level cannot load; what it left is released.
    bool StartLevel();
    void OnShutdown() override;
    void Update() override;
    void PrepareFrame() override;
    void RenderScene(bool deviceReset) override;
    bool InitImpulses() override;
    int OnUserMessage(const AppMessage& message) override;

    GameWorldHost& GetGameWorldHost() { return m_worldHost; }
    GameKeyBindings* GetKeyBindings() const { return m_keys; }
    const GameOptions& GetOptions() const { return m_options; }
    // Frames updated since init; frames that a video fills are not counted.
    int GetFrameCount() const { return m_frames; }
    // Called at the start of every frame: the display shows a cleared
    // window, since the device draws nothing of its own.
    void SetFramePresenter(std::function<void()> present) { m_presentFrame = std::move(present); }
    // The view and projection of a camera record as the device takes them:
    // the record's rotation and position, its vertical field of view and
    // the aspect of its two angles.
    static CMatrix ViewOfCamera(const CameraProperties& camera);
    static CMatrix ProjectionOfCamera(const CameraProperties& camera);

    // The whole game into file (GameApplication_save.cpp): the scene in
    // run-time mode, the quest states, the game time, the camera and the
    // cinematic, the weather and the clock. False when it could not be
    // written whole; the file then keeps what it held.
    bool SaveGame(const char* file);

private:
    // The world's part of the level whose description is levelFile, then
    // the game server's (its relationships and prototypes kept when told).
    bool LoadLevel(const CStr& levelFile, bool keepManagers);
    // The game server's part of the level from a saved game, then the rest
    // of what the game saved. False (logged) when the file holds no saved
    // game; the server has loaded nothing then.
    bool LoadSavedGame(const char* file);
    // ---- the passage to another map (GameApplication_passage.cpp)
    // Notes that the passage's travellers were collected (66549).
    void OnMapPassageDone(const AppMessage& message);
    // The frame after: the old level goes, the target map's level loads and
    // its scene takes the travellers over.
    void FinishMapPassage();
    // The game server's level, the world's and the game client.
    void ReleaseLevel();
    void ReleaseKeyBindings();
    // ---- what the run tells (GameApplication_report.cpp)
    // After the frame's world update: the live objects to the log every
    // hundred frames, and to standard output on "-report".
    void ReportFrame();
    // One line a class: its objects' updates and the frames they fell in.
    void LogClassUpdates();
    // "video00" to "video03", in order, while "autoPlayVideo" is on.
    void QueueStartupVideos();
    // Starts the next queued video when none plays; true while one plays.
    bool PlayStartupVideos();

    GameOptions m_options;
    FixedStepClock* m_clock;
    GameWorldHost m_worldHost;
    WorldHost* m_previousWorldHost = nullptr;
    bool m_worldHostSet = false;
    GameKeyBindings* m_keys = nullptr;
    int m_frames = 0;
    bool m_quitPosted = false;
    bool m_levelStarted = false;
    std::deque<CStr> m_videos;  // start-up videos still to play
    CStr m_playingVideo;        // the one started last, "" when none
    std::function<void()> m_presentFrame;
    // Update counted a frame whose world update PrepareFrame runs.
    bool m_worldUpdatePending = false;
    // The travellers of a passage wait for the level change.
    bool m_mapPassagePending = false;
};
