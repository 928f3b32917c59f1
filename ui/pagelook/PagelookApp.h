// The document viewer program: keldrin-pagelook TEMPPATH|NAME. Its window comes up at once and
// fills when the document is converted (on a thread, so the window stays alive). It tells whoever
// started it that the window is up by the line "shown" on standard output, and comes to the front
// when it reads the line "raise" on standard input; "quit" ends it as closing its window does, its
// private folder removed.
#pragma once

class QApplication;

namespace keldrin::ui::pagelook {

int RunPagelook(QApplication& app);

}  // namespace keldrin::ui::pagelook
