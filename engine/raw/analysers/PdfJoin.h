// A PDF found in two pieces: its cross-reference table names where every object begins, so the gap
// between the pieces is where the table stands after its stated place, and the cut lies between the
// last object found at its place and the first found shifted by the gap. The object holding the
// cut is decoded across it (deflate streams) or measured by its stated length to choose the sector.
#pragma once

#include <cstdint>

#include "engine/devices/StorageDevice.h"
#include "engine/raw/RawByteReader.h"
#include "engine/raw/RawFileInfo.h"

namespace keldrin::rawwalk {

// The offset the "startxref" just before the "%%EOF" at eof names; false when there is none.
bool StartXrefBefore(CRawByteReader& reader, int64_t eof, int64_t& offset);

// True when the "startxref" before eof names a cross-reference table at its place and every
// object it and the earlier tables list stands where they say. classic tells whether a table
// stands there at all (false for cross-reference streams, which are not checked here).
bool TablesHold(CRawByteReader& reader, int64_t eof, bool& classic);

// For a file whose "%%EOF" stands at eof (the file ending at end with its line break) but whose
// table is not where "startxref" says: true with the candidate decided whole in two pieces when
// exactly one cut and gap make every object of the table stand where it says and the object over
// the cut decodes across it. reader reads the source from the file's start.
bool JoinPdf(CRawByteReader& reader, IStorageDevice* device, CRawFileInfo& candidate, int64_t eof,
             int64_t end);

}  // namespace keldrin::rawwalk
