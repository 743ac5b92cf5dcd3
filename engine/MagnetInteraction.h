#pragma once

// The processor's state of the magnet interaction step: magnets attract,
// repel and collide while "actionEnabled" is on.
class MagnetInteraction
{
public:
    MagnetInteraction() = default;

    double sampleRate = 44100.0;
    const bool* autoDamp = nullptr;
};
