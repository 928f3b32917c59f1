// The English texts the controllers hand to the host; the host translates them.
#pragma once

// lupdate collects the texts marked QT_TRANSLATE_NOOP("Keldrin", ...), in the one context the host
// translates with (Tr). The controllers do not include Qt, so the mark is defined here the way Qt
// defines it, leaving the English text.
#ifndef QT_TRANSLATE_NOOP
#define QT_TRANSLATE_NOOP(scope, x) x
#endif

namespace keldrin::ui::msg {

inline constexpr const char* kSelectPartition =
    QT_TRANSLATE_NOOP("Keldrin", "Select a partition to recover please.");
inline constexpr const char* kNoFilesFound =
    QT_TRANSLATE_NOOP("Keldrin", "No files found, please go to Complete Recovery mode!");
inline constexpr const char* kCompleteRecoveryTip = QT_TRANSLATE_NOOP(
    "Keldrin", "If the files are not found or corrupted in this mode, please go to \"Complete Recovery\"!");
inline constexpr const char* kSelectScanSource =
    QT_TRANSLATE_NOOP("Keldrin", "Select a partition to recover, please.");
inline constexpr const char* kNoFilesFoundByScan = QT_TRANSLATE_NOOP("Keldrin", "No files found!");
inline constexpr const char* kReturnToDevices = QT_TRANSLATE_NOOP("Keldrin", "Return to devices list?");
inline constexpr const char* kSelectDisk = QT_TRANSLATE_NOOP("Keldrin", "Select a disk to recover please.");
inline constexpr const char* kNoFilesOnDevice =
    QT_TRANSLATE_NOOP("Keldrin", "Keldrin can not find any files on this device.");
inline constexpr const char* kFullScanTip =
    QT_TRANSLATE_NOOP("Keldrin", "If the files you need are not found, please select the \"Full scan\".");
inline constexpr const char* kSelectDevice =
    QT_TRANSLATE_NOOP("Keldrin", "Select a device to recover please.");
inline constexpr const char* kChoosePartition =
    QT_TRANSLATE_NOOP("Keldrin", "Please choose a partition to recover.");
inline constexpr const char* kNoMoreThanFour = QT_TRANSLATE_NOOP(
    "Keldrin", "Please select partitions, the number of partitions should be no more than 4 !");
inline constexpr const char* kStopSearching = QT_TRANSLATE_NOOP("Keldrin", "Do you want to stop searching?");
inline constexpr const char* kImageAlreadyOpen = QT_TRANSLATE_NOOP("Keldrin", "This image file is open!");
inline constexpr const char* kImageNotReadable =
    QT_TRANSLATE_NOOP("Keldrin", "The disk image cannot be read.");
inline constexpr const char* kNotADiskImage = QT_TRANSLATE_NOOP(
    "Keldrin", "This file is not a disk image: it is empty, or a document, picture, recording or archive.");
inline constexpr const char* kUnknownFileSystem = QT_TRANSLATE_NOOP(
    "Keldrin",
    "The file system of this volume is not recognised, so its deleted files cannot be listed. Search it "
    "with \"Complete Recovery\", which finds files without it.");
inline constexpr const char* kOpenWithItsSet = QT_TRANSLATE_NOOP(
    "Keldrin",
    "This image is one disk of a dynamic disk set, and its volumes need the other disks. Open all the "
    "disks of the set together with \"Open Disk Set...\".");
inline constexpr const char* kQuitSearching = QT_TRANSLATE_NOOP("Keldrin", "Are you sure to quit searching?");
inline constexpr const char* kSelectFilesToSave =
    QT_TRANSLATE_NOOP("Keldrin", "Select files to save, please.");
inline constexpr const char* kSameDrive = QT_TRANSLATE_NOOP(
    "Keldrin",
    "CAUTION! We do NOT recommend you to save the recovered files \nto the same drive because this can "
    "reduce the chance of \nsuccessful recovery.\n\nAre you sure to recover files to the same drive?");
inline constexpr const char* kFreeSpaceShort =
    QT_TRANSLATE_NOOP("Keldrin", "The free space is not enough, please select other drive.");
inline constexpr const char* kFreeSpaceShortOneFile =
    QT_TRANSLATE_NOOP("Keldrin", "The free space is not enough, please select another drive.");
inline constexpr const char* kSelectFileToRecover =
    QT_TRANSLATE_NOOP("Keldrin", "Please select a file to recover!");
inline constexpr const char* kRestoreFailed =
    QT_TRANSLATE_NOOP("Keldrin", "Failed to restore last search result.");
inline constexpr const char* kInvalidBundle =
    QT_TRANSLATE_NOOP("Keldrin", "CRC check failed,invalid rsf file!");
inline constexpr const char* kExported =
    QT_TRANSLATE_NOOP("Keldrin", "The search results (.rsf) was exported successfully.");
inline constexpr const char* kExportFailed =
    QT_TRANSLATE_NOOP("Keldrin", "Failed to export the search results (.rsf).");
inline constexpr const char* kPreviousRecovery = QT_TRANSLATE_NOOP("Keldrin", "Previous Recovery...");
inline constexpr const char* kTooManyFiles = QT_TRANSLATE_NOOP(
    "Keldrin", "Please wait a minute for there are too many files in the directory you selected.");

// The answers of the engine's searches (CFindFileByName::MessageFor, kNoFilesMatchMessage), shown
// translated by the find and search dialogs, and the engine's English-only phase texts, translated
// by the "Building directory" dialog. The engine does not include Qt, so they are marked here;
// a test keeps both spellings the same.
inline constexpr const char* kEngineTexts[] = {
    QT_TRANSLATE_NOOP("Keldrin", "No files found"),
    QT_TRANSLATE_NOOP("Keldrin", "No more files found."),
    QT_TRANSLATE_NOOP("Keldrin", "No files match specific criteria."),
    // The phase of a state save or restore (engine/state).
    QT_TRANSLATE_NOOP("Keldrin", "Saving recovery states..."),
};

}  // namespace keldrin::ui::msg
