#pragma once
// SDL audio as the game's two outputs share it: the sound output device's card and the cabinet's
// wave sounds. Both play on one driver: SDL's dummy driver in a headless run, whatever
// SDL_AUDIODRIVER says; and once a card cannot be opened, the dummy driver for the rest of the
// run, said once on stderr with SDL's reason. The game then plays silent at its usual pace
// instead of asking the missing card again for every sound. The sound library's own error lines
// (ALSA's, written for every device it tries) are kept out of the log.
#include <SDL.h>

namespace platform {

// Counted: the first start brings SDL audio up, the last stop takes it down. False when no
// driver, not even the dummy, could start.
bool StartSdlAudio();
void StopSdlAudio();

// Opens the default device in `want` (SDL converts to what the card plays; `have` receives the
// format the callback sees). When the card refuses and no other device is open, audio moves to
// the dummy driver and opens there. 0 when nothing could be opened.
SDL_AudioDeviceID OpenSdlAudio(const SDL_AudioSpec& want, SDL_AudioSpec* have);
void CloseSdlAudio(SDL_AudioDeviceID device);

}  // namespace platform
