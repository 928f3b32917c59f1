// How the NTFS reader reports an on-disk structure it rejects: checks give their verdict as a
// value, and the reader leaves one trace line per rejected structure, never more.
#pragma once

#include <cstddef>
#include <cstdint>

namespace keldrin::ntfs {

// What a check found. Callers that try a place where another structure may lie (a volume of
// another file system, an empty slot of $MFT) tell the first two apart: only damage is worth a
// line in the log.
enum class Verdict : uint8_t {
    kValid,
    kNotThisFormat,  // the structure's signature is not there
    kDamaged,        // the signature is there and a rule fails
};

// Why a check failed and where: the byte offset, from the start of the structure, of the field
// or part that broke the rule.
struct Rejection {
    size_t offset = 0;
    const char* reason = "";
};

// One trace-level line: "NTFS: <what> <number> rejected at byte <offset> of it: <reason>". number
// says which structure (its record number, or the sector it was read from); a negative one is left
// out.
void TraceRejected(const char* what, int64_t number, const Rejection& rejection);

}  // namespace keldrin::ntfs
