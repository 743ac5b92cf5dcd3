/*
 * Hands the base class a fixed layout, whose four-point outline widens rightwards from x 38 to 46,
 * and a text.
 */
#include "widgets/CameraButton.h"

namespace MagnetLooper
{
namespace
{
const FilmCameraLayout facingRight {
    27.0f, { { 25.0f, 9.0f }, { 11.0f, 9.0f } }, { 21.0f, 13.0f }, { 8.0f, 20.0f },
    { { 38.0f, 24.0f }, { 46.0f, 18.0f }, { 46.0f, 40.0f }, { 38.0f, 34.0f } }, { 19.0f, 24.0f },
};
} // namespace

CameraButton::CameraButton() : FilmCameraButton(facingRight, "Resume Recording") {}
} // namespace MagnetLooper
