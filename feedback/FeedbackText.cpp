/*
 * Holds one table of reason and question pairs, marked for translation but stored in English. The
 * dialog's getters translate on each call, while MailBody reads the same table untranslated. An
 * index picked in any language therefore names the same English reason in the mail. At clamps
 * every index, so no caller reads outside the table.
 */
#include "feedback/FeedbackText.h"

#include <QCoreApplication>
#include <array>

namespace partnote {

namespace {

struct Reason {
    const char* text;
    const char* question;
};

// Marked here, translated at the point of use, so a language chosen after start still applies.
constexpr std::array<Reason, 10> kReasons{{
    {QT_TRANSLATE_NOOP("Partnote", "Please choose a reason:"), QT_TRANSLATE_NOOP("Partnote", "Comments:")},
    {QT_TRANSLATE_NOOP("Partnote", "The product has too many features, I just need a simple tool."),
     QT_TRANSLATE_NOOP("Partnote", "What features do you need?")},
    {QT_TRANSLATE_NOOP("Partnote", "The product is too complicated, I don't know how to use it."),
     QT_TRANSLATE_NOOP("Partnote", "Which part do you think is complicated?")},
    {QT_TRANSLATE_NOOP("Partnote", "The price is too high."),
     QT_TRANSLATE_NOOP("Partnote", "What price do you think is reasonable?")},
    {QT_TRANSLATE_NOOP("Partnote", "The Demo has too many limitations."),
     QT_TRANSLATE_NOOP("Partnote", "What features do you want to evaluate in the Demo?")},
    {QT_TRANSLATE_NOOP("Partnote", "I don't like this product."),
     QT_TRANSLATE_NOOP("Partnote", "What is the worst thing about our product?")},
    {QT_TRANSLATE_NOOP("Partnote", "I found a better product."),
     QT_TRANSLATE_NOOP("Partnote", "What is it?")},
    {QT_TRANSLATE_NOOP("Partnote", "This product is not what I need."),
     QT_TRANSLATE_NOOP("Partnote", "What kind of product do you need?")},
    {QT_TRANSLATE_NOOP("Partnote", "I have ordered the full version."),
     QT_TRANSLATE_NOOP("Partnote", "Comments:")},
    {QT_TRANSLATE_NOOP("Partnote", "Other(Please fill in additional comments)"),
     QT_TRANSLATE_NOOP("Partnote", "Comments:")},
}};

// Out-of-range indices, for example -1 or 10, give item 0, the prompt, rather than reading past
// the array.
const Reason& At(int index) {
    if (index < 0 || index >= static_cast<int>(kReasons.size())) return kReasons[0];
    return kReasons[static_cast<size_t>(index)];
}

QString Tr(const char* text) {
    return QCoreApplication::translate("Partnote", text);
}

}  // namespace

// Returns 10, the prompt included, which leaves 9 real reasons.
int ReasonCount() {
    return static_cast<int>(kReasons.size());
}
QString ReasonText(int index) {
    return Tr(At(index).text);
}
QString ReasonQuestion(int index) {
    return Tr(At(index).question);
}

// Shared by the checkbox, which translates it, and the mail, which uses it as written.
const char* const kContactMe = QT_TRANSLATE_NOOP("Partnote", "Please contact me regarding this feedback.");

QString ContactMeText() {
    return Tr(kContactMe);
}

// The mail is read by the support desk, which sorts it by reason: its texts stay in English whatever the
// dialog shows; only the user's answer is theirs.
QString MailSubject() {
    return QStringLiteral("Uninstall Feedback");
}

QString MailBody(int reason, const QString& answer, bool contactMe) {
    // Reason 3 with the answer "49" gives "Uninstall Reason: The price is too high.\n\nWhat price
    // do you think is reasonable?\n49".
    QString body = QStringLiteral("Uninstall Reason: ") + QString::fromUtf8(At(reason).text) +
                   QStringLiteral("\n\n") + QString::fromUtf8(At(reason).question) + QStringLiteral("\n") +
                   answer;
    if (contactMe) body += QStringLiteral("\n\n") + QString::fromUtf8(kContactMe);
    return body;
}

}  // namespace partnote
