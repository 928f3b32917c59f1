// The crash handler: a fatal signal, an exception nothing caught, or the program's own buffers
// running out of memory leave a text report (QZdump<N>.dmp in the data folder), a marker file in the
// runtime folder for a watching loader, and a log line, then end the process with the signal's usual
// status so shells and core dumps still see a crash. No Qt here; the window adds its message box
// through the hook.
#pragma once

#include <signal.h>

#include <cstddef>
#include <string>

namespace keldrin::platform {

// The marker files, named after the events a watching loader waits on.
inline constexpr char kCrashMarker[] = "KPX_Crash_{FC1A0E29-3523-4152-B110-3340363E5DB7}";
inline constexpr char kMemoryCrashMarker[] = "KPX_Memory_Crash_{c3d61a40-a3e6-402b-b373-fd90d30893c8}";

// The two out-of-memory messages; the front end words and shows them.
enum class CrashMessage {
    RawOutOfMemory,  // RAW recovery was on: untick it and try again
    OutOfMemory,     // anything else: enlarge the virtual memory and try again
};

// The English texts of the two messages (the command line prints them, the window translates them).
const char* CrashMessageText(CrashMessage message);
// Prints the message on standard error: the command line's hook.
void PrintCrashMessage(CrashMessage message);

struct CrashHandlerSetup {
    std::string program = "keldrin";  // named in the report with the version
    std::string dumpFolder;           // where QZdump<N>.dmp goes; empty: the data folder
    std::string markerFolder;         // where the marker files go; empty: RuntimeFolder()
    std::string logPath;              // whose last lines go in the report; may be empty
    // Asked when memory runs out: true when "Recover RAW files" is on. May be null (taken as off).
    bool (*rawRecoveryOn)() = nullptr;
    // Shows an out-of-memory message; called on the failing thread, outside any signal handler.
    // May be null (no message).
    void (*showMessage)(CrashMessage) = nullptr;
};

// $XDG_RUNTIME_DIR, else $TMPDIR, else /tmp.
std::string RuntimeFolder();

// Installs the signal handlers (SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT, on an alternate stack of
// the calling thread), the terminate handler, and the out-of-memory reaction of AllocateOrRaise.
// Call once, early in main, before other threads start. False when a handler could not be set.
bool InstallCrashHandler(const CrashHandlerSetup& setup);

// Writes the next QZdump<N>.dmp for the given signal (0 when there is none) without ending the
// process, and returns N, or -1 when the file could not be written. Async-signal-safe; the handlers
// use it, and so may a watchdog that wants a report of a process it then lets go on.
int WriteCrashReport(int signal, const siginfo_t* info, const void* context, const char* reason);

// The allocation function of the program's own large buffers: the memory (free it with std::free),
// or, when the system has none, the out-of-memory crash. Other allocations keep throwing
// std::bad_alloc, which the engine turns into a clear failure where it can.
void* AllocateOrRaise(std::size_t bytes);

// The out-of-memory crash: message, marker, report, then the end of the process (SIGABRT).
[[noreturn]] void RaiseOutOfMemory();

}  // namespace keldrin::platform
