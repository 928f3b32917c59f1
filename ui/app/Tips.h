// Which tips the user asked never to see again ("Do not show this again"): kept in the settings
// file of organisation "Ostrevan", application "Keldrin", so the choice lasts across runs.
#pragma once

#include <QString>

namespace keldrin::ui {

// The settings key of a tip, from its English text.
QString TipKey(const char* text);
bool TipHidden(const char* text);
void HideTip(const char* text);
// Every tip is shown again.
void ForgetHiddenTips();

}  // namespace keldrin::ui
