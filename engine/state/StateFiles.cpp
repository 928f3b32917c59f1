/*
 * Keeps the two state files of each recovery mode in the data folder and moves a flow's page chain
 * in and out of them. A save walks back from the current page to the first page of the flow and
 * writes the step, the list of page kinds and each page's own sections into the temporary file. A
 * load reads the last file, looks up a page for each saved kind, relinks the pages behind the
 * device page and restores them in the same order. The step written on save caps how far a load
 * goes, through StepOfKind and HighestKindOfStep.
 */
#include "engine/state/StateFiles.h"

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <vector>

#include "engine/state/ScanStateFile.h"
#include "engine/state/StateSections.h"
#include "platform/DataFolder.h"
#include "shared/Log.h"

namespace keldrin {
namespace {

constexpr const char* kSavingText = "Saving recovery states...";

// These wrappers let every phase report progress, with a null callback meaning no reporting.
void Begin(IDIRBuildCallback* callback) {
    if (callback) callback->BeginPhase(kSavingText, 100);
}
void Step(IDIRBuildCallback* callback, int64_t count) {
    if (callback) callback->Step(count);
}
void Finish(IDIRBuildCallback* callback) {
    if (callback) callback->Finish();
}

// Copies to the temporary path first and hands it to ReplaceStateFile, removing it on any failure.
bool CopyStateFile(const std::string& from, const std::string& to) {
    const std::string part = TemporaryStatePath(to);
    std::error_code error;
    std::filesystem::copy_file(from, part, std::filesystem::copy_options::overwrite_existing, error);
    if (error || !ReplaceStateFile(part, to)) {
        RemoveStateFile(part);
        return false;
    }
    return true;
}

}  // namespace

// Steps do not follow kind order: file selection is step 2 though its kind is the highest, and
// device pages give 0.
uint32_t StepOfKind(int kind) {
    switch (kind) {
        case kStateCompleteScan:
            return 1;
        case kStatePartitions:
            return 3;
        case kStatePartitionScan:
            return 4;
        case kStateFileSelect:
            return 2;
        default:
            return 0;
    }
}

// Used as a cap on kinds while loading: step 4 allows kinds up to kStatePartitionScan, so a saved
// kStateFileSelect page is skipped, while step 2 allows every kind up to kStateFileSelect. Any
// other step gives kStateNone, which fails the load.
int HighestKindOfStep(int step) {
    switch (step) {
        case 1:
            return kStateCompleteScan;
        case 2:
            return kStateFileSelect;
        case 3:
            return kStatePartitions;
        case 4:
            return kStatePartitionScan;
        default:
            return kStateNone;
    }
}

std::string TemporaryStateFile(int mode) {
    if (mode == kModeComplete) return platform::DataFile("cmptmp.rdf");
    if (mode == kModePartition) return platform::DataFile("losttmp.rdf");
    return {};
}

std::string LastStateFile(int mode) {
    if (mode == kModeComplete) return platform::DataFile("cmplast.rdf");
    if (mode == kModePartition) return platform::DataFile("lostlast.rdf");
    return {};
}

bool PromoteTemporaryState(const IStatePage& page) {
    const std::string temporary = TemporaryStateFile(page.GetRecoveryMode());
    const std::string last = LastStateFile(page.GetRecoveryMode());
    if (temporary.empty() || last.empty()) return false;
    // The temporary file is only opened to check it and is closed again before the rename.
    CRSDataEx in(IRSData::kReader);
    const bool valid = in.Open(temporary, false) && in.IsValid();
    in.Close();
    // An unreadable or invalid temporary file counts as nothing to promote, so the last file is
    // kept.
    if (!valid) return true;
    if (!ReplaceStateFile(temporary, last)) {
        ReleaseTrace("Failed to replace file, Error code:%d", errno);
        return false;
    }
    return true;
}

bool WriteStepMarker(const IStatePage& page) {
    const std::string temporary = TemporaryStateFile(page.GetRecoveryMode());
    if (temporary.empty()) return false;
    CRSDataEx out(IRSData::kWriter);
    bool ok = out.Open(temporary, false) && out.SetLastStep(StepOfKind(page.GetStateKind()));
    // Close is called first so it runs even after a failed open or step write, and its own failure
    // also fails the result.
    ok = out.Close() && ok;
    if (!ok) ReleaseTrace("Failed to set current controller status! Error code:%d.", out.GetErrorCode());
    return ok;
}

bool ReadLastDescription(const IStatePage& page, std::string& description) {
    const std::string last = LastStateFile(page.GetRecoveryMode());
    if (last.empty()) return false;
    CRSDataEx in(IRSData::kReader);
    if (!in.Open(last, false) || !in.IsValid()) return false;
    if (!in.GetDescription(description)) {
        ReleaseTrace("Failed to get result info, Error code:%d", in.GetErrorCode());
        return false;
    }
    return true;
}

bool DeleteLastStateFile(const IStatePage& page) {
    const std::string last = LastStateFile(page.GetRecoveryMode());
    return !last.empty() && RemoveStateFile(last);
}

bool SaveStateChain(IStatePage& page, IDIRBuildCallback* callback) {
    const std::string temporary = TemporaryStateFile(page.GetRecoveryMode());
    if (temporary.empty()) return false;
    Begin(callback);
    std::vector<IStatePage*> chain;
    // Inserting at the front while walking back makes chain run from the first page of the flow to
    // page; pages of kind kStateNone are left out.
    for (IStatePage* p = &page; p; p = p->GetPrevious())
        if (p->GetStateKind() != kStateNone) chain.insert(chain.begin(), p);
    std::vector<int> kinds;
    for (const IStatePage* p : chain) kinds.push_back(p->GetStateKind());
    // The stream's error code is copied out inside the callback, while the stream still exists,
    // for the log below.
    int code = 0;
    const bool ok = WriteStateFileAtomically(temporary, [&](IRSData& out) {
        bool good = out.SetLastStep(StepOfKind(page.GetStateKind()));
        // Progress is 5 for the step, 5 for the chain section and 10 for each page.
        Step(callback, 5);
        good = good && WriteChainSection(out, kinds);
        Step(callback, 5);
        for (IStatePage* p : chain) {
            good = good && p->SaveState(out, callback);
            Step(callback, 10);
        }
        code = out.GetErrorCode();
        return good;
    });
    if (!ok) ReleaseTrace("RS Exception:%d", code);
    Finish(callback);
    return ok;
}

IStatePage* LoadStateChain(IStatePage& page, const StatePageLookup& lookup, IDIRBuildCallback* callback) {
    const std::string last = LastStateFile(page.GetRecoveryMode());
    if (last.empty()) return nullptr;
    CRSDataEx in(IRSData::kReader);
    if (!in.Open(last, false)) return nullptr;
    Begin(callback);
    const int highest = HighestKindOfStep(in.GetLastStep());
    Step(callback, 5);
    std::vector<int> kinds;
    std::vector<IStatePage*> chain;
    // A step outside 1 to 4 fails the load before the chain section is read.
    bool ok = highest != kStateNone && ReadChainSection(in, kinds);
    for (const int kind : kinds) {
        if (kind > highest) continue;
        // A kind without a page, or no lookup at all, fails the whole load.
        IStatePage* p = lookup ? lookup(kind) : nullptr;
        if (!p) {
            ok = false;
            break;
        }
        chain.push_back(p);
    }
    Step(callback, 5);
    // Linking starts at the device page; when the chain holds that same page, it is restored but
    // not linked to itself.
    IStatePage* previous = &page;
    for (size_t i = 0; ok && i < chain.size(); ++i) {
        IStatePage* p = chain[i];
        if (p != previous) {
            p->SetPrevious(previous);
            previous = p;
        }
        ok = p->RestoreState(in, callback);
        Step(callback, 10);
    }
    // An empty chain counts as failure, which keeps chain.back() below valid.
    ok = ok && !chain.empty();
    if (!ok) {
        ReleaseTrace("Failed to restore last recovery states. Error code:%d.", in.GetErrorCode());
        for (IStatePage* p : chain) {
            const int kind = p->GetStateKind();
            // Only pages of these four kinds are released; device pages are left as they are.
            if (kind == kStateCompleteScan || kind == kStatePartitions || kind == kStatePartitionScan ||
                kind == kStateFileSelect)
                p->Release();
        }
    }
    in.Close();
    // The file is closed before it is copied, and a failed copy does not change the answer.
    if (ok) CopyStateFile(last, TemporaryStateFile(page.GetRecoveryMode()));
    Finish(callback);
    return ok ? chain.back() : nullptr;
}

}  // namespace keldrin
