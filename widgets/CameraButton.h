#pragma once

#include "widgets/FilmCameraButton.h"

namespace MagnetLooper
{
// The recorder's "go back to recording" button: a camera facing right.
class CameraButton : public FilmCameraButton
{
public:
    CameraButton();
};
} // namespace MagnetLooper
