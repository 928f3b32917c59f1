/*
 * Joins a document copy's path and its shown name into the viewer's single argument, splits that
 * argument back at the first bar, and builds the viewer's window title.
 */
#include "ui/pagelook/PagelookArgument.h"

namespace keldrin::ui::pagelook {

QString JoinArgument(const QString& path, const QString& name) {
    return path + '|' + name;
}

PagelookArgument SplitArgument(const QString& argument) {
    const qsizetype bar = argument.indexOf('|');
    if (bar < 0) return {argument, {}};
    return {argument.left(bar), argument.mid(bar + 1)};
}

QString WindowTitle(const QString& name) {
    return name.isEmpty() ? QStringLiteral("Pagelook") : QStringLiteral("%1 - Pagelook").arg(name);
}

}  // namespace keldrin::ui::pagelook
