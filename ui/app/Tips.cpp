#include "ui/app/Tips.h"

#include <QCryptographicHash>
#include <QSettings>
#include <cstring>

#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

QSettings Store() {
    return QSettings(QSettings::NativeFormat, QSettings::UserScope, "Ostrevan", "Keldrin");
}

}  // namespace

QString TipKey(const char* text) {
    if (!text) return {};
    // The two tips by name, so the file reads well; any other by a digest of its text.
    if (std::strcmp(text, msg::kCompleteRecoveryTip) == 0) return "Tips/CompleteRecoveryHidden";
    if (std::strcmp(text, msg::kFullScanTip) == 0) return "Tips/FullScanHidden";
    const QByteArray digest = QCryptographicHash::hash(QByteArray(text), QCryptographicHash::Sha1).toHex();
    return "Tips/" + QString::fromLatin1(digest.left(16)) + "Hidden";
}

bool TipHidden(const char* text) {
    const QString key = TipKey(text);
    return !key.isEmpty() && Store().value(key, false).toBool();
}

void HideTip(const char* text) {
    const QString key = TipKey(text);
    if (key.isEmpty()) return;
    QSettings settings = Store();  // written back when it goes
    settings.setValue(key, true);
}

void ForgetHiddenTips() {
    QSettings settings = Store();
    settings.remove("Tips");
}

}  // namespace keldrin::ui
