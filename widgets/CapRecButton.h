#pragma once

#include "widgets/FilmCameraButton.h"

namespace MagnetLooper
{
// The recorder's capture / commit button: a camera facing left.
class CapRecButton : public FilmCameraButton
{
public:
    CapRecButton();
};
} // namespace MagnetLooper
