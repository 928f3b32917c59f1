// Shared pieces of the wizard tests: a host that records what the controllers ask for, answers to
// the message boxes, disk images built from the sample volume, and small trees.
#pragma once

#include <QString>
#include <QStringList>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "engine/model/FileSystemNode.h"
#include "engine/model/FileTree.h"
#include "tests/support/TestFiles.h"
#include "ui/app/Prompts.h"
#include "ui/controller/IWizardHost.h"
#include "ui/controller/ScanResults.h"

namespace keldrin::ui::testing {

// Counts what the writer reports.
struct CountingRecoverCallback final : IFileRecoverCallback {
    int Begin(uint32_t, uint64_t) override { return 1; }
    int AddFiles(uint32_t count) override {
        files += count;
        return 1;
    }
    int AddBytes(uint64_t count) override {
        bytes += count;
        if (cancelAtBytes > 0 && bytes >= cancelAtBytes) cancelled = true;
        return cancelled ? kCancelled : 1;
    }
    int SubtractBytes(uint32_t count) override {
        bytes -= count;
        return 1;
    }
    int SetCurrentFile(const char*) override { return 1; }
    int IsCancelled() override { return 0; }
    uint32_t files = 0;
    uint64_t bytes = 0;
    uint64_t cancelAtBytes = 0;  // the user cancels once this many bytes are copied; 0 never
    bool cancelled = false;
};

class RecordingHost final : public IWizardHost {
  public:
    void ShowPage(int index) override { pages.push_back(index); }
    void ShowMessage(const char* text) override { messages.push_back(text); }
    void ShowWarning(const char* text) override { warnings.push_back(text); }
    bool Ask(const char* text) override {
        questions.push_back(text);
        return answer;
    }
    // Copies at once, on this thread, with the engine's writer.
    RecoveryRun RunRecovery(CFileSystemNode* root, IStorageDevice* device,
                            const std::string& destination) override;
    void BeginWaiting() override { ++waiting; }
    void EndWaiting() override { --waiting; }
    bool RunBuild(const std::function<void(IDIRBuildCallback&)>& work) override;
    // Runs the scan at once, on this thread; stops it when the scan has asked scanCancelAfter times.
    bool RunScan(const std::function<void(IIntelligentSearchCallback&)>& work) override;
    // Runs the search at once, on this thread; stops it once it has found a partition when
    // searchStopAtFirstFind is set.
    bool RunPartitionSearch(const std::function<void(IPartitionSearchCallback&)>& work) override;
    // Both at once, on this thread, counted.
    void RunStateSave(const std::function<void(IDIRBuildCallback&)>& work) override;
    void RunStateRestore(const std::function<void(IDIRBuildCallback&)>& work) override;
    bool ShowTip(const char* text) override {
        tips.push_back(text);
        return tickTip;
    }
    int Current() const { return pages.empty() ? -1 : pages.back(); }

    std::vector<int> pages;
    std::vector<std::string> messages;
    std::vector<std::string> tips;
    std::vector<std::string> warnings;
    std::vector<std::string> questions;
    bool answer = true;
    CountingRecoverCallback recoverCallback;
    int waiting = 0;
    int builds = 0;
    int scans = 0;
    int scanCancelAfter = -1;         // never
    std::function<void()> afterScan;  // called when a scan's work has returned
    int scanQuestions = 0;            // the scan's cancel queries of the last run
    int scanBlocks = 0;               // the blocks the last scan reported done
    int searches = 0;
    int stateSaves = 0;
    int stateRestores = 0;
    bool searchStopAtFirstFind = false;
    std::vector<FoundPartition> searchFound;  // what the last search reported as it went
    bool tickTip = true;
};

// Replaces the message boxes for the life of the object; restores them afterwards.
class ScriptedPrompts {
  public:
    ScriptedPrompts();
    ~ScriptedPrompts();
    std::function<bool(const QString&)> onAsk = [](const QString&) { return true; };
    // Whether "Do not show this again" is ticked on a tip.
    std::function<bool(const QString&)> onTip = [](const QString&) { return true; };
    QStringList asked;
    QStringList informed;
    QStringList warned;
    // What the one-file save dialog answers; empty cancels.
    QString savePath;

  private:
    Prompts saved_;
};

// The sample NTFS volume, unpacked into dir; fails the test when it cannot be.
std::filesystem::path SampleVolume(const std::filesystem::path& dir);
// A disk image with an MBR and two primary NTFS partitions, each a copy of the sample volume.
std::filesystem::path TwoPartitionDisk(const std::filesystem::path& dir);

// A volume tree whose files are all live: nothing for the deleted-files view.
TreeOwner<CFileSystemNode> LiveOnlyTree();

// A scan's results made up here: one FAT32 candidate per rank, 1000 sectors each, one after the
// other, every one selected by the scan. Its analyser builds each candidate a tree of one file
// named "file<start sector>" and notes the start sectors it built, in order, in built.
std::unique_ptr<ScanResults> MadeUpScan(const std::vector<double>& ranks, std::vector<int64_t>* built);

// Every name in the tree below root, folders and files.
std::vector<std::string> NamesBelow(const CFileNode* root);

}  // namespace keldrin::ui::testing
