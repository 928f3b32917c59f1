// Drives the feedback dialog as a user would, with a stand-in mail program that records what it was given.
#include <QCheckBox>
#include <QComboBox>
#include <QDesktopServices>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QTranslator>
#include <QUrlQuery>
#include <QtTest>

#include "feedback/CPartnoteDlg.h"
#include "feedback/FeedbackText.h"

using partnote::CMailSender;
using partnote::CPartnoteDlg;

namespace {

// Writes each argument NUL-terminated to $STUB_OUT, then sleeps $STUB_SLEEP seconds and exits $STUB_STATUS.
constexpr char kStubMailer[] =
    "#!/bin/sh\n"
    "for a in \"$@\"; do printf '%s\\0' \"$a\"; done > \"$STUB_OUT\"\n"
    "[ -n \"$STUB_SLEEP\" ] && /bin/sleep \"$STUB_SLEEP\"\n"
    "exit \"${STUB_STATUS:-0}\"\n";

}  // namespace

// Collects the mailto: links the dialog hands the desktop when there is no xdg-email.
class MailtoCatcher : public QObject {
    Q_OBJECT
  public:
    QList<QUrl> urls;
  public slots:
    void open(const QUrl& url) { urls.append(url); }
};

class CPartnoteDlgTest : public QObject {
    Q_OBJECT

  private slots:
    void init();
    void cleanup();
    void reasonShowsItsQuestion_data();
    void reasonShowsItsQuestion();
    void sendsTheComposedMail_data();
    void sendsTheComposedMail();
    void failingMailerSaysNotSent();
    void withoutXdgEmailFallsBackToMailtoLink();
    void withoutAnyMailerSaysNotSent();
    void mailerThatStaysCountsAsSent();
    void skipSendsNothing();
    void germanDialogSendsEnglishMail();

  private:
    // Clicks "Send Feedback" and returns the text of every message box it raised (each is closed).
    QStringList Send(CPartnoteDlg& dialog);
    QStringList RecordedArgs() const;
    void UseStubMailer(bool present);

    std::unique_ptr<QTemporaryDir> dir_;
    QByteArray savedPath_;
};

void CPartnoteDlgTest::init() {
    dir_ = std::make_unique<QTemporaryDir>();
    QVERIFY(dir_->isValid());
    savedPath_ = qgetenv("PATH");
    qputenv("STUB_OUT", QFile::encodeName(dir_->filePath(QStringLiteral("args"))));
    qunsetenv("STUB_STATUS");
    qunsetenv("STUB_SLEEP");
    UseStubMailer(true);
}

void CPartnoteDlgTest::cleanup() {
    qputenv("PATH", savedPath_);
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

void CPartnoteDlgTest::UseStubMailer(bool present) {
    // The PATH holds only our folder, so a real xdg-email or xdg-open on the machine is never reached.
    const QString bin = dir_->filePath(present ? QStringLiteral("bin") : QStringLiteral("empty"));
    QVERIFY(QDir().mkpath(bin));
    if (present) {
        QFile stub(bin + QStringLiteral("/xdg-email"));
        QVERIFY(stub.open(QIODevice::WriteOnly));
        stub.write(kStubMailer);
        stub.close();
        QVERIFY(stub.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    }
    qputenv("PATH", QFile::encodeName(bin));
}

QStringList CPartnoteDlgTest::Send(CPartnoteDlg& dialog) {
    QStringList boxes;
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&boxes] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            boxes.append(box->windowTitle() + QStringLiteral("|") + box->text());
            box->accept();
        }
    });
    closer.start(10);
    QTest::mouseClick(dialog.SendButton(), Qt::LeftButton);
    return boxes;
}

QStringList CPartnoteDlgTest::RecordedArgs() const {
    QFile file(dir_->filePath(QStringLiteral("args")));
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList args = QString::fromUtf8(file.readAll()).split(QChar(0));
    args.removeLast();  // after the last terminator
    return args;
}

void CPartnoteDlgTest::reasonShowsItsQuestion_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QString>("question");
    QTest::addColumn<bool>("enabled");
    const auto row = [](int index, const char* reason, const char* question) {
        QTest::newRow(reason) << index << QString::fromUtf8(reason) << QString::fromUtf8(question)
                              << (index != 0);
    };
    row(0, "Please choose a reason:", "Comments:");
    row(1, "The product has too many features, I just need a simple tool.", "What features do you need?");
    row(2, "The product is too complicated, I don't know how to use it.",
        "Which part do you think is complicated?");
    row(3, "The price is too high.", "What price do you think is reasonable?");
    row(4, "The Demo has too many limitations.", "What features do you want to evaluate in the Demo?");
    row(5, "I don't like this product.", "What is the worst thing about our product?");
    row(6, "I found a better product.", "What is it?");
    row(7, "This product is not what I need.", "What kind of product do you need?");
    row(8, "I have ordered the full version.", "Comments:");
    row(9, "Other(Please fill in additional comments)", "Comments:");
}

void CPartnoteDlgTest::reasonShowsItsQuestion() {
    QFETCH(int, index);
    QFETCH(QString, reason);
    QFETCH(QString, question);
    QFETCH(bool, enabled);
    CPartnoteDlg dialog;
    dialog.show();
    QCOMPARE(dialog.Reasons()->count(), 10);
    QCOMPARE(dialog.Reasons()->currentIndex(), 0);
    // Go there from another item, so coming back to 0 is checked as well as starting on it.
    dialog.Reasons()->setCurrentIndex(index == 5 ? 2 : 5);
    dialog.Reasons()->setCurrentIndex(index);
    QCOMPARE(dialog.Reasons()->currentText(), reason);
    QCOMPARE(dialog.Question()->text(), question);
    QCOMPARE(dialog.Answer()->isEnabled(), enabled);
    QCOMPARE(dialog.SendButton()->isEnabled(), enabled);
    QVERIFY(dialog.SkipButton()->isEnabled());
}

void CPartnoteDlgTest::sendsTheComposedMail_data() {
    QTest::addColumn<int>("index");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<bool>("contact");
    QTest::addColumn<QString>("body");
    QTest::newRow("price, no contact") << 3 << QStringLiteral("49 euros") << false
                                       << QStringLiteral(
                                              "Uninstall Reason: The price is too high.\n\nWhat price do you "
                                              "think is reasonable?\n49 euros");
    QTest::newRow("other, contact me")
        << 9 << QStringLiteral("a & b = c?\nsecond line") << true
        << QStringLiteral(
               "Uninstall Reason: Other(Please fill in additional comments)\n\nComments:\n"
               "a & b = c?\nsecond line\n\nPlease contact me regarding this feedback.");
    // Only the subject, name and address were ever cut; an answer goes whole.
    const QString longAnswer = QString(600, QChar(u'ü'));
    QTest::newRow("600-character answer")
        << 6 << longAnswer << false
        << QStringLiteral("Uninstall Reason: I found a better product.\n\nWhat is it?\n") + longAnswer;
}

void CPartnoteDlgTest::sendsTheComposedMail() {
    QFETCH(int, index);
    QFETCH(QString, answer);
    QFETCH(bool, contact);
    QFETCH(QString, body);
    CPartnoteDlg dialog;
    dialog.show();
    dialog.Reasons()->setCurrentIndex(index);
    dialog.Answer()->setPlainText(answer);
    dialog.ContactMe()->setChecked(contact);
    QCOMPARE(Send(dialog), QStringList());
    const QStringList expected{QStringLiteral("--subject"), QStringLiteral("Uninstall Feedback"),
                               QStringLiteral("--body"), body,
                               QString::fromLatin1(partnote::kSupportAddress)};
    QCOMPARE(RecordedArgs(), expected);
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
    QVERIFY(!dialog.isVisible());
    QVERIFY(dialog.isEnabled());
}

void CPartnoteDlgTest::failingMailerSaysNotSent() {
    qputenv("STUB_STATUS", "4");
    CPartnoteDlg dialog;
    dialog.show();
    dialog.Reasons()->setCurrentIndex(5);
    QCOMPARE(Send(dialog), QStringList{QStringLiteral("Uninstall Feedback|The feedback was not sent.")});
    QVERIFY(!RecordedArgs().isEmpty());
    QVERIFY(!dialog.isVisible());
}

void CPartnoteDlgTest::withoutXdgEmailFallsBackToMailtoLink() {
    UseStubMailer(false);
    MailtoCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("mailto"), &catcher, "open");
    CPartnoteDlg dialog;
    dialog.show();
    dialog.Reasons()->setCurrentIndex(3);
    dialog.Answer()->setPlainText(QStringLiteral("10 & 20 + tax"));
    QCOMPARE(Send(dialog), QStringList());
    QCOMPARE(catcher.urls.size(), 1);
    const QUrl& url = catcher.urls.front();
    QCOMPARE(url.scheme(), QStringLiteral("mailto"));
    QCOMPARE(url.path(), QString::fromLatin1(partnote::kSupportAddress));
    const QUrlQuery query(url);
    QCOMPARE(query.queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
             QStringLiteral("Uninstall Feedback"));
    QCOMPARE(query.queryItemValue(QStringLiteral("body"), QUrl::FullyDecoded),
             partnote::MailBody(3, QStringLiteral("10 & 20 + tax"), false));
    QVERIFY(!url.toEncoded().contains('+'));  // a "+" would reach the mail program as itself, not a space
    QDesktopServices::unsetUrlHandler(QStringLiteral("mailto"));
}

void CPartnoteDlgTest::withoutAnyMailerSaysNotSent() {
    UseStubMailer(false);
    CPartnoteDlg dialog;
    dialog.show();
    dialog.Reasons()->setCurrentIndex(1);
    QCOMPARE(Send(dialog), QStringList{QStringLiteral("Uninstall Feedback|The feedback was not sent.")});
}

void CPartnoteDlgTest::mailerThatStaysCountsAsSent() {
    // A mail program started by xdg-email itself keeps it running; its compose window is up by then.
    // It would end in failure, but only after the wait: what counts is that it was still running.
    qputenv("STUB_SLEEP", "3");
    qputenv("STUB_STATUS", "4");
    CPartnoteDlg dialog(CMailSender(300));
    dialog.show();
    dialog.Reasons()->setCurrentIndex(7);
    QCOMPARE(Send(dialog), QStringList());
    QCOMPARE(RecordedArgs().value(1), QStringLiteral("Uninstall Feedback"));
    QCOMPARE(dialog.result(), int(QDialog::Accepted));
}

void CPartnoteDlgTest::skipSendsNothing() {
    CPartnoteDlg dialog;
    dialog.show();
    dialog.Reasons()->setCurrentIndex(2);
    dialog.Answer()->setPlainText(QStringLiteral("never mind"));
    QTest::mouseClick(dialog.SkipButton(), Qt::LeftButton);
    QCOMPARE(dialog.result(), int(QDialog::Rejected));
    QVERIFY(RecordedArgs().isEmpty());
}

void CPartnoteDlgTest::germanDialogSendsEnglishMail() {
    QTranslator german;
    QVERIFY(german.load(QStringLiteral(":/i18n/partnote_de.qm")));
    QApplication::installTranslator(&german);
    {
        CPartnoteDlg dialog;
        dialog.show();
        QCOMPARE(dialog.windowTitle(), QStringLiteral("Feedback zur Deinstallation"));
        QCOMPARE(dialog.SendButton()->text(), QStringLiteral("Feedback senden"));
        dialog.Reasons()->setCurrentIndex(3);
        QCOMPARE(dialog.Reasons()->currentText(), QStringLiteral("Der Preis ist zu hoch."));
        QCOMPARE(dialog.Question()->text(), QStringLiteral("Welchen Preis halten Sie für angemessen?"));
        dialog.ContactMe()->setChecked(true);
        QCOMPARE(dialog.ContactMe()->text(),
                 QStringLiteral("Bitte kontaktieren Sie mich zu diesem Feedback."));
        qputenv("STUB_STATUS", "1");
        QCOMPARE(
            Send(dialog),
            QStringList{QStringLiteral("Feedback zur Deinstallation|Das Feedback wurde nicht gesendet.")});
        // The support desk reads the reasons in English.
        QCOMPARE(RecordedArgs().value(3), partnote::MailBody(3, QString(), true));
        QVERIFY(
            RecordedArgs().value(3).startsWith(QStringLiteral("Uninstall Reason: The price is too high.")));
    }
    QApplication::removeTranslator(&german);
}

QTEST_MAIN(CPartnoteDlgTest)
#include "CPartnoteDlgTest.moc"
