#pragma once

// The pure waveform functions shared by the engine and the editor's pictures.
// Both keep no state and are safe on any thread.

// One sample of an LFO shape (0 Sine, 1 Triangle, 2 Saw, 3 Square, 4 six-step
// S&H; any other shape 0) at phase x, of which only the fractional part
// counts. For every shape but Square a non-zero exponent bends the phase
// within each half-cycle (positive: fast out of the start, slow into the end);
// for Square it sets the pulse width instead. Non-finite phases give 0.
float lfoShape(float x, int shape, float exponent);

// One sample of an oscillator waveform id (1 Sine, 2 Triangle, 3 Saw,
// 4 Square, 5 Pulse, 6 the fixed six-step pattern; 0, 7, 8 and any other id
// give 0) at cycle position x in [0, 1).
float oscillatorWaveform(float x, int shape);
