// Hands a message to the user's mail program: xdg-email first, a mailto: link through the desktop second.
#pragma once

#include <QString>

class QWidget;

namespace partnote {

class CMailSender {
  public:
    // How long the mail program may run before its compose window is taken as open: xdg-email returns at
    // once for most programs but stays for the life of some (a mail program it had to start itself).
    explicit CMailSender(int composeWaitMs = 15000) : composeWaitMs_(composeWaitMs) {}

    // True when the mail program took the message. The owner window is disabled meanwhile, so the
    // user cannot send twice; events still run so it repaints.
    bool Send(QWidget* owner, const QString& address, const QString& subject, const QString& body) const;

  private:
    enum class Outcome { Sent, Failed, NoMailer };
    Outcome RunXdgEmail(const QString& address, const QString& subject, const QString& body) const;
    static bool OpenMailtoLink(const QString& address, const QString& subject, const QString& body);

    int composeWaitMs_;
};

}  // namespace partnote
