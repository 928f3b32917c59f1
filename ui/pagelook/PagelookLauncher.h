// The wizard's side of the document viewer: starts keldrin-pagelook on a copied document and keeps
// the wizard inert under a small modal wait until the viewer closes; a click on the wizard brings
// the viewer to the front.
#pragma once

#include <QString>

class QWidget;

namespace keldrin::ui::pagelook {

// keldrin-pagelook beside the running program.
QString PagelookProgram();

struct ViewerLimits {
    int showMs = 10000;  // a viewer that shows no window by then is given up
    // After the wait ends, a viewer still running is asked to quit and killed when it has not by then
    // (a killed viewer leaves its converted copy behind).
    int graceMs = 3000;
};

// Runs program on path and name until it ends or the user closes the wait; false when the viewer
// could not be started or never showed its window (the caller then shows the file itself).
bool RunDocumentViewer(QWidget* parent, const QString& program, const QString& path, const QString& name,
                       const ViewerLimits& limits = {});

}  // namespace keldrin::ui::pagelook
