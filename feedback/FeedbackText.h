// The reasons the dialog offers, the question that goes with each, and the mail it sends.
#pragma once

#include <QString>

namespace partnote {

// Where the feedback goes. A mailto: address carries no display name, so the name is only shown.
inline constexpr char kSupportAddress[] = "feedback@keldrin.example";
inline constexpr char kSupportName[] = "Keldrin Support";

// Item 0 is the "choose a reason" prompt, not a reason.
int ReasonCount();
QString ReasonText(int index);
QString ReasonQuestion(int index);

QString MailSubject();
QString ContactMeText();
// "Uninstall Reason: <reason>\n\n<question>\n<answer>", then "\n\n<contact text>" when asked to be contacted;
// in English whatever language the dialog shows.
QString MailBody(int reason, const QString& answer, bool contactMe);

}  // namespace partnote
