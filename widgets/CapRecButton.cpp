/*
 * Hands the base class a fixed layout, whose four-point outline widens leftwards from x 10 to 2,
 * and a text.
 */
#include "widgets/CapRecButton.h"

namespace MagnetLooper
{
namespace
{
const FilmCameraLayout facingLeft {
    21.0f, { { 13.0f, 9.0f }, { 27.0f, 9.0f } }, { 23.0f, 13.0f }, { 10.0f, 20.0f },
    { { 10.0f, 24.0f }, { 2.0f, 18.0f }, { 2.0f, 40.0f }, { 10.0f, 34.0f } }, { 21.0f, 24.0f },
};
} // namespace

CapRecButton::CapRecButton() : FilmCameraButton(facingLeft, "Playback") {}
} // namespace MagnetLooper
