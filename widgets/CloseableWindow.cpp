/*
 * Passes a close press to onClose; with none set, nothing happens.
 */
#include "widgets/CloseableWindow.h"

void CloseableWindow::closeButtonPressed()
{
    if (onClose)
        onClose();
}
