// The window's part of the crash handler: its out-of-memory message box.
#pragma once

#include <QString>

#include "platform/CrashHandler.h"

namespace keldrin::ui {

// Installs the crash handler for the window program: reports in the data folder, markers beside the
// running-copy lock, the message as a warning box titled "Keldrin". Called first in main.
void InstallCrashHook();

// The message's text in the chosen language.
QString TranslatedCrashMessage(platform::CrashMessage message);

// Shows the message through the prompts on the interface thread; from a worker it waits while the
// box is up, but gives up after a few seconds when the interface thread does not take it.
void ShowCrashMessage(platform::CrashMessage message);

}  // namespace keldrin::ui
