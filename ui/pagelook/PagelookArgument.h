// The document viewer's one argument: the path of the copy to show and the file's own name, joined
// by "|". The copies are made in a folder of our own whose paths never hold "|", while a recovered
// name may: the argument is split at its first "|".
#pragma once

#include <QString>

namespace keldrin::ui::pagelook {

struct PagelookArgument {
    QString path;
    QString name;  // empty when the argument had no "|"
};

QString JoinArgument(const QString& path, const QString& name);
// An empty path when the argument gives none.
PagelookArgument SplitArgument(const QString& argument);
// "NAME - Pagelook", or "Pagelook" without a name.
QString WindowTitle(const QString& name);

}  // namespace keldrin::ui::pagelook
