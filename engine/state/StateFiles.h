// The state files of the Complete and Partition Recovery flows in the data folder: the temporary
// file each save rewrites, the "last" file "Previous Recovery..." restores, and the page chain
// saved into them. The pages are behind IStatePage, so the engine names no window class.
#pragma once

#include <functional>
#include <string>

#include "engine/model/ProgressCallbacks.h"
#include "engine/state/RSData.h"

namespace keldrin {

inline constexpr int kModeComplete = 1;
inline constexpr int kModePartition = 2;

// State kinds of the pages, in the order of the flows.
enum StateKind : int {
    kStateCompleteDevice = 0,
    kStateCompleteScan = 1,
    kStatePartitionDisk = 2,
    kStatePartitions = 3,
    kStatePartitionScan = 4,
    kStateFileSelect = 5,
    kStateNone = 6,  // never part of a saved chain
};

// One page of a flow as the state files see it.
class IStatePage {
  public:
    virtual ~IStatePage() = default;
    virtual int GetStateKind() const = 0;
    virtual int GetRecoveryMode() const = 0;
    virtual IStatePage* GetPrevious() const = 0;
    virtual void SetPrevious(IStatePage* page) = 0;
    // Writes the page's sections; false on failure (the stream's code tells more).
    virtual bool SaveState(IRSData& out, IDIRBuildCallback* callback) = 0;
    // Reads them back; false when they are missing, damaged or do not match the machine.
    virtual bool RestoreState(IRSData& in, IDIRBuildCallback* callback) = 0;
    // Drops what a restore left (the scan pages, the partition and file-selection pages).
    virtual void Release() = 0;
};

// The process-wide page of a kind; null when there is none.
using StatePageLookup = std::function<IStatePage*(int kind)>;

// The header step a page of this kind writes (0 for the device pages and others), and the
// highest kind a file of this step restores.
uint32_t StepOfKind(int kind);
int HighestKindOfStep(int step);

// "cmptmp.rdf" / "losttmp.rdf" and "cmplast.rdf" / "lostlast.rdf" in the data folder; empty for
// another mode or without a data folder (every operation below then answers false).
std::string TemporaryStateFile(int mode);
std::string LastStateFile(int mode);

// When the temporary file is valid, renames it over the last file. True also with nothing to
// promote; false when the rename fails.
bool PromoteTemporaryState(const IStatePage& page);
// Rewrites the temporary file's step with the page's; a missing file gets a header alone.
bool WriteStepMarker(const IStatePage& page);
// The last file's description when the file is valid (UTF-8); false otherwise.
bool ReadLastDescription(const IStatePage& page, std::string& description);
bool DeleteLastStateFile(const IStatePage& page);

// Saves the chain that ends at page into the temporary file (through a temporary name): the step,
// the chain section, then each page's sections from the first page of the flow. callback (may be
// null) sees "Saving recovery states..." from 0 to 100.
bool SaveStateChain(IStatePage& page, IDIRBuildCallback* callback);

// Rebuilds the chain from the last file for the device page page: every page of the saved chain
// up to the file's step, linked and restored in order. The answer is the last page restored (the
// one to show), null on failure, after which each partly restored page is released. On success
// the last file is copied over the temporary file, so the run goes on from it.
IStatePage* LoadStateChain(IStatePage& page, const StatePageLookup& lookup, IDIRBuildCallback* callback);

}  // namespace keldrin
