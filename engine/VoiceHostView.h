#pragma once

#include <cstdint>

class SynthVoice;

// What a voice reads of the instrument around it: the shared list of
// sounding voices (newest last), which the display voice walks for the
// envelopes it lends the router, and the octave-mode switch. The owner fills
// it when it binds the voice; an unbound voice keeps no list.
struct VoiceHostView
{
    SynthVoice** activeVoices = nullptr;
    int32_t* activeVoiceCount = nullptr;
    int32_t maxActiveVoices = 0;
    const bool* octaveMode12 = nullptr;
};
