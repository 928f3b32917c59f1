/*
 * Lists the machine's volumes whose file system is recognised, plus the disk images and disk sets
 * opened on this page, and on Next builds the chosen volume's file tree for the file-selection
 * page. RefreshDevices fills disks_ and volumes_, and RebuildRows turns them and imageSets_ into
 * rows_. rowEntries_ holds each row's entry at the same index, so SelectEntry,
 * FirstRowOfLastOpened and DeleteImage all work through row indexes or entry addresses. selected_
 * points into volumes_ or an image set and is cleared on every rebuild. GoNext keeps only deleted,
 * lost and cross-linked files in the view it hands on.
 */
#include "ui/controller/CDeleteRecoveryPartitionDeviceSelectController.h"

#include <algorithm>
#include <filesystem>

#include "engine/devices/CollectAllBasicPartitionandDynamicVolume.h"
#include "engine/devices/CollectDiskDevice.h"
#include "engine/devices/FileSystemTypeName.h"
#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/SameSource.h"
#include "engine/filters/FileFilter.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/model/FileProperties.h"
#include "ui/controller/DeviceRows.h"
#include "ui/controller/EntryTreeBuilder.h"
#include "ui/controller/Format.h"
#include "ui/controller/ImageDevice.h"
#include "ui/controller/Messages.h"
#include "ui/controller/PageIndex.h"

namespace keldrin::ui {

CDeleteRecoveryPartitionDeviceSelectController::CDeleteRecoveryPartitionDeviceSelectController(
    IWizardHost& host, CFileSelectController& fileSelect)
    : CWizardPageControllerBase(host, kPageDeleteDevice),
      fileSelect_(fileSelect),
      builder_(BuildEntryTree),
      diskSource_(CollectSystemDisks) {}

void CDeleteRecoveryPartitionDeviceSelectController::Enter() {
    RefreshDevices();
    host_.ShowPage(kPageDeleteDevice);
}

void CDeleteRecoveryPartitionDeviceSelectController::Release() {
    selected_ = nullptr;
    rows_.clear();
    rowEntries_.clear();
    volumes_.clear();
    disks_.clear();
}

void CDeleteRecoveryPartitionDeviceSelectController::RefreshDevices() {
    host_.BeginWaiting();
    // Release drops the old lists, and selected_ which points into them, before the new collection
    // fills them; the rows are rebuilt only after the waiting notice ends.
    Release();
    // The count returned is the number of disks that could not be opened, later reported by
    // UnreadableDisks.
    unreadableDisks_ = CollectDevices(diskSource_, disks_, volumes_);
    host_.EndWaiting();
    RebuildRows();
}

void CDeleteRecoveryPartitionDeviceSelectController::RebuildRows() {
    // Rows shift and entries may have been freed whenever volumes_ or imageSets_ change, so any
    // selection is dropped and must be made again by row.
    selected_ = nullptr;
    rows_.clear();
    rowEntries_.clear();
    // Every volume whose file system is recognised, mounted or not: reading needs no mount here.
    for (VolumeEntry& entry : volumes_) {
        if (!IsListed(entry)) continue;
        rows_.push_back(VolumeRow(entry));
        rowEntries_.push_back(&entry);
    }
    for (const std::unique_ptr<ImageSet>& set : imageSets_)
        for (VolumeEntry& entry : set->volumes) {
            if (!IsListedFromImage(entry)) continue;
            if (entry.kind == kVolumeKindDynamic) {
                rows_.push_back(DiskSetRow(entry));
            } else {
                // A basic partition shows its number only when its image lists more than one entry
                // and the number is not negative; an image listing a single volume gets a plain
                // row.
                const bool numbered = ListedOnSameImage(*set, entry) > 1 && entry.partitionNumber >= 0;
                rows_.push_back(ImageRow(entry, ImageNameOf(*set, entry), numbered));
            }
            rowEntries_.push_back(&entry);
        }
}

bool CDeleteRecoveryPartitionDeviceSelectController::OpenImage(const std::string& path) {
    // A single image is handled as a set of one, so it gets the same duplicate and emptiness
    // checks.
    return OpenDiskSet({path});
}

bool CDeleteRecoveryPartitionDeviceSelectController::OpenDiskSet(const std::vector<std::string>& paths) {
    // Cleared first so that after a successful open Refusal() is null.
    refusal_ = nullptr;
    OpenedImageSet opened = OpenImageSet(paths);
    if (!opened.set) {
        // The generic unreadable message is used when OpenImageSet gives no reason of its own.
        refusal_ = opened.refusal ? opened.refusal : msg::kImageNotReadable;
        return false;
    }
    // An image listed already would be listed twice, its volumes read through two devices.
    std::error_code error;
    for (const std::string& path : paths) {
        // Paths are compared in weakly_canonical form, so a relative and an absolute spelling of
        // one file match. On refusal the freshly opened set in opened is freed on return and never
        // listed.
        const std::filesystem::path wanted = std::filesystem::weakly_canonical(path, error);
        for (const std::unique_ptr<ImageSet>& set : imageSets_)
            for (const StorageDisk& disk : set->disks)
                if (!disk.devicePath.empty() &&
                    std::filesystem::weakly_canonical(disk.devicePath, error) == wanted) {
                    refusal_ = msg::kImageAlreadyOpen;
                    return false;
                }
    }
    // A set is kept only if at least one of its entries passes IsListedFromImage.
    if (std::none_of(opened.set->volumes.begin(), opened.set->volumes.end(), IsListedFromImage)) {
        // A disk of a RAID-5 or striped set alone gives nothing readable: the user is told to open
        // it with the others rather than that it cannot be read.
        const bool member = std::any_of(opened.set->disks.begin(), opened.set->disks.end(), IsDynamicMember);
        refusal_ = member ? msg::kOpenWithItsSet : msg::kImageNotReadable;
        return false;
    }
    // Each set lives on the heap behind its unique_ptr, so entry addresses held in rowEntries_
    // stay valid as imageSets_ grows.
    imageSets_.push_back(std::move(opened.set));
    RebuildRows();
    return true;
}

int CDeleteRecoveryPartitionDeviceSelectController::FirstRowOfLastOpened() const {
    // Sets are listed in imageSets_ order, so the last set's rows come last; the first row whose
    // entry address belongs to that set is returned.
    if (imageSets_.empty()) return -1;
    const ImageSet& last = *imageSets_.back();
    for (size_t row = 0; row < rowEntries_.size(); ++row)
        for (const VolumeEntry& entry : last.volumes)
            if (rowEntries_[row] == &entry) return static_cast<int>(row);
    return -1;
}

bool CDeleteRecoveryPartitionDeviceSelectController::DeleteImage() {
    if (!IsImageEntry()) return false;
    // The whole image or set goes: every volume listed from it, then its disks.
    const ImageSet* set = SetOf(imageSets_, selected_);
    std::erase_if(imageSets_, [set](const std::unique_ptr<ImageSet>& s) { return s.get() == set; });
    RebuildRows();
    return true;
}

bool CDeleteRecoveryPartitionDeviceSelectController::SelectEntry(int row) {
    // Any index outside the rows, including -1, clears the selection.
    selected_ = row >= 0 && static_cast<size_t>(row) < rowEntries_.size() ? rowEntries_[row] : nullptr;
    return selected_ != nullptr;
}

std::vector<std::string> CDeleteRecoveryPartitionDeviceSelectController::SourceFiles() const {
    std::vector<std::string> files;
    // Only the disks of the set holding the selection are returned; a machine volume yields an
    // empty list.
    for (const std::unique_ptr<ImageSet>& set : imageSets_)
        if (std::any_of(set->volumes.begin(), set->volumes.end(),
                        [this](const VolumeEntry& e) { return &e == selected_; }))
            for (const StorageDisk& disk : set->disks) files.push_back(disk.devicePath);
    return files;
}

bool CDeleteRecoveryPartitionDeviceSelectController::IsSameDrive(const std::string& destinationFolder) const {
    // With nothing selected no destination can clash.
    return selected_ && IsSameSource(*selected_, destinationFolder);
}

bool CDeleteRecoveryPartitionDeviceSelectController::GoNext() {
    if (!selected_) {
        host_.ShowMessage(msg::kSelectPartition);
        return false;
    }
    VolumeEntry& entry = *selected_;
    // The tree builder is never run on a volume whose file system is unknown.
    if (entry.fileSystemType == kFsUnknown) {
        host_.ShowMessage(msg::kUnknownFileSystem);
        return false;
    }
    TreeOwner<CFileSystemNode> built;
    // built is filled by reference inside the callback; RunBuild returns false when the user
    // aborts.
    const bool finished =
        host_.RunBuild([&](IDIRBuildCallback& callback) { built = builder_(entry, callback); });
    // A confirmed abort drops whatever the builder returned; the page stays, silently.
    if (!finished) return false;

    // The view of this mode: what was deleted, lost or cross-linked.
    CFileStateFilter filter(kStateDeleted | kStateLost | kStateCrossLink);
    FilteredCopyOwner copy;
    // With no tree built the filtered copy stays empty, and Make decides whether anything can be
    // shown.
    if (built) {
        CFilteredTreeBuilder filtered(&filter);
        copy.reset(filtered.Build(built.get()));
    }
    std::unique_ptr<RecoveredTree> tree = RecoveredTree::Make(std::move(built), std::move(copy));
    // When nothing is found the message appears and GoNext still returns true, though the page
    // does not advance.
    if (!tree) {
        host_.ShowMessage(msg::kNoFilesFound);
        return true;
    }
    // The tip is offered again on every Next until ShowTip returns true once.
    if (showTip_ && host_.ShowTip(msg::kCompleteRecoveryTip)) showTip_ = false;
    fileSelect_.SetTree(std::move(tree));
    EnterNext(fileSelect_);
    return true;
}

}  // namespace keldrin::ui
