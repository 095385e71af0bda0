#pragma once
// What the two ranking scenes share: the ranking package file, the overlay's closing when the
// ranking sequence ends towards the news or the maker logo, the music and page jingle at a
// page's start, and the voices stopped when the sequence ends.
#include <cstdint>

constexpr char kRankingPackagePath[] = "Game\\Ranking\\CMN\\ranking.emz";
constexpr char kRankingPackageName[] = "ranking";
constexpr uint32_t kRankingSceneGroupMask = 4096;
constexpr int32_t kRankingMusicVoice = 3;
constexpr int32_t kRankingCallVoice = 9;
constexpr int32_t kRankingJingleVoice = 10;
constexpr int32_t kRankingMusicCue = 0;
constexpr int32_t kRankingJingleCue = 11;
constexpr float kRankingFadeSpeed = 0.05f;

// True once the ranking package or the ranking cue sheet cannot be had (the scene is then
// stopped on the error screen, reported once through the watch).
class FileRef;
class SceneFailureWatch;
bool RankingPackageFailed(SceneFailureWatch& watch, const char* scene, const FileRef& package);

// The news ticker frames out and the coin status plate counts 20 frames down, then hides.
void CloseRankingOverlay();
// The overlay's news ticker starts again (nothing while it shows).
void RestartRankingTicker();
// Music unless a ranking voice still plays it from the previous page (setGains: the local scene
// first sets rows 3, 9 and 10 to full gain), then the page jingle.
void StartRankingSound(bool setGains);
// Voices 3, 9 and 10 stopped and the ranking cue sheet given up.
void EndRankingSound();
// Renders at most `units` UTF-16 units of a text field of `capacity` units at a text size into
// *out (null on failure); an empty text gives the fallback (null fallback: nothing is made).
// The font library's answer: 0 made, 1 the texture failed (worth another try), others final.
class TextTexture;
int32_t RenderRankingText(const char16_t* text, int32_t capacity, int32_t units, int32_t size,
                          const char16_t* fallback, TextTexture** out);
void ReleaseRankingText(TextTexture** text);
