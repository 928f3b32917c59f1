// "Preview" of one found file: the checks, the copy to a private temporary file under "Loading...",
// then the window that fits it (rich text, a document, or the Text/Hex/Image window). The copy is
// removed when the window closes.
#pragma once

#include <QString>
#include <functional>

#include "engine/devices/StorageDevice.h"
#include "engine/model/FileNode.h"

class QDialog;
class QWidget;

namespace keldrin::ui {

// How the windows of a preview are run; tests replace it to look at a window instead of meeting a
// modal one. Starts as QDialog::exec.
std::function<void(QDialog& window)>& PreviewWindowRunner();
// How a Word or Excel copy is handed to the document viewer; false when the viewer could not be
// started (the plain window then shows the file). Starts as keldrin-pagelook beside the program.
std::function<bool(QWidget* parent, const QString& path, const QString& name)>& DocumentViewerRunner();

// What kind of window a copied file gets.
enum class PreviewKind { kRichText, kDocument, kPlain };
// note: set to a one-line remark for the plain window when a document is shown as plain content.
PreviewKind ChoosePreviewKind(const QString& path, const QString& name, QString* note);

// The rich-text window of the RTF file at path, through unrtf; false (nothing shown) when unrtf is
// not installed or cannot read it.
bool ShowRichTextFile(QWidget* parent, const QString& path, const QString& name);

// The whole preview of node; false when nothing was shown (refused, cancelled, failed copy).
bool PreviewFile(QWidget* parent, IStorageDevice* device, CFileNode* node);

}  // namespace keldrin::ui
