// Texts kept in constants reach the German window: each is marked for lupdate in the one context and
// the compiled German translation holds it. (The lupdate run over the sources is the ctest
// translations_kept_by_lupdate.)
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QKeySequence>
#include <QTranslator>
#include <algorithm>
#include <iterator>
#include <string_view>
#include <vector>

#include "engine/filters/CollectMatchingFiles.h"
#include "engine/filters/FindByName.h"
#include "ui/app/Prompts.h"
#include "ui/controller/DestinationCheck.h"
#include "ui/controller/FileCells.h"
#include "ui/controller/Messages.h"

namespace keldrin::ui {
namespace {

// The engine's answers are marked in the window's code under the same English spelling.
TEST(TranslationTest, EngineSearchAnswersAreMarked) {
    std::vector<const char*> answers{kNoFilesMatchMessage};
    for (FindResult result : {kFindNotHere, kFindWrapped, kFindFound})
        if (const char* message = CFindFileByName::MessageFor(result)) answers.push_back(message);
    for (const char* answer : answers) {
        EXPECT_TRUE(std::any_of(std::begin(msg::kEngineTexts), std::end(msg::kEngineTexts),
                                [answer](const char* marked) { return std::string_view(marked) == answer; }))
            << answer;
    }
}

TEST(TranslationTest, GermanShowsTheTextsOfConstants) {
    QTranslator german;
    ASSERT_TRUE(german.load(":/i18n/keldrin_de.qm"));
    ASSERT_TRUE(QCoreApplication::installTranslator(&german));
    std::vector<const char*> texts{
        msg::kSelectPartition,     msg::kNoFilesFound,   msg::kCompleteRecoveryTip,
        msg::kImageNotReadable,    msg::kQuitSearching,  msg::kSelectFilesToSave,
        msg::kSameDrive,           msg::kFreeSpaceShort, msg::kFreeSpaceShortOneFile,
        msg::kSelectFileToRecover, msg::kTooManyFiles,   msg::kRestoreFailed,
        msg::kInvalidBundle,       msg::kExported,       msg::kExportFailed,
        msg::kPreviousRecovery};
    texts.insert(texts.end(), std::begin(msg::kEngineTexts), std::end(msg::kEngineTexts));
    for (int column = 0; column < kFileListColumnCount; ++column)
        texts.push_back(FileListColumnTitle(column));
    for (int code = kDestinationNoDisk; code <= kDestinationEmpty; ++code)
        texts.push_back(MessageForDestination(code).text);
    for (const char* text : texts) EXPECT_NE(Tr(text), QString::fromUtf8(text)) << text;
    // The strip keeps a mnemonic in German, with letters of the German words, none twice.
    const QKeySequence keys[] = {QKeySequence::mnemonic(Tr("&Menu")), QKeySequence::mnemonic(Tr("&Home")),
                                 QKeySequence::mnemonic(Tr("< &Back")),
                                 QKeySequence::mnemonic(Tr("&Next >"))};
    EXPECT_EQ(keys[3], QKeySequence(Qt::ALT | Qt::Key_W));
    EXPECT_EQ(keys[2], QKeySequence(Qt::ALT | Qt::Key_Z));
    for (size_t i = 0; i < std::size(keys); ++i) {
        EXPECT_FALSE(keys[i].isEmpty()) << i;
        for (size_t j = i + 1; j < std::size(keys); ++j) EXPECT_NE(keys[i], keys[j]) << i << " " << j;
    }
    QCoreApplication::removeTranslator(&german);
}

}  // namespace
}  // namespace keldrin::ui
