// Crashes on command, with the crash handler installed as the programs install it:
// crash_child MODE LOGFILE, MODE one of segv bus ill fpe abort overflow throw oom-raw oom-noraw twice.
// The data folder is $KELDRIN_HOME and the marker folder $XDG_RUNTIME_DIR.
#include <sys/mman.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <stdexcept>
#include <string>

#include "platform/CrashHandler.h"
#include "shared/Log.h"

using namespace keldrin::platform;

namespace {

bool g_raw = false;
bool RawOn() {
    return g_raw;
}

}  // namespace

// Named, not anonymous: the backtrace shows only functions the dynamic symbol table holds.
namespace crash_child {

__attribute__((noinline)) void CrashBySegv() {
    volatile int* nowhere = nullptr;
    *nowhere = 1;
}

__attribute__((noinline)) void CrashByBus() {
    // A file mapping past the file's end: reading it is SIGBUS, as for an image cut short under a scan.
    FILE* file = std::tmpfile();
    if (!file) return;
    void* map = mmap(nullptr, 4096, PROT_READ, MAP_SHARED, fileno(file), 0);
    if (map == MAP_FAILED) return;
    std::printf("%d\n", *static_cast<volatile char*>(map));
}

__attribute__((noinline)) void CrashByIll() {
    __builtin_trap();
}

__attribute__((noinline)) int CrashByFpe(int zero) {
#if defined(__x86_64__) || defined(__i386__)
    // Both volatile: "1 / x" and constants are folded into compares without a division.
    volatile int dividend = 7, divisor = zero;
    return dividend / divisor;
#else
    (void)zero;
    return raise(SIGFPE);  // other processors do not trap on integer division
#endif
}

volatile int g_depthLimit = 1 << 30;  // far past any stack

__attribute__((noinline)) int Recurse(int depth) {
    volatile char frame[4096];
    frame[0] = static_cast<char>(depth);
    if (depth >= g_depthLimit) return frame[0];
    return Recurse(depth + 1) + frame[0];
}

}  // namespace crash_child

int main(int argc, char** argv) {
    using namespace crash_child;
    if (argc != 3) return 2;
    const std::string mode = argv[1];
    rlimit noCore{0, 0};
    setrlimit(RLIMIT_CORE, &noCore);  // the tests want the status, not a core file

    InitLog(argv[2], LOGLEVEL_RELEASE, LOGTYPE_NORMAL);
    LogInfo("crash_child about to %s", mode.c_str());
    CrashHandlerSetup setup;
    setup.program = "crash_child";
    setup.logPath = argv[2];
    setup.rawRecoveryOn = RawOn;
    setup.showMessage = PrintCrashMessage;
    if (!InstallCrashHandler(setup)) return 3;

    if (mode == "segv") CrashBySegv();
    if (mode == "bus") CrashByBus();
    if (mode == "ill") CrashByIll();
    if (mode == "fpe") return CrashByFpe(0);
    if (mode == "abort") std::abort();
    if (mode == "overflow") return Recurse(0);
    if (mode == "throw") throw std::runtime_error("the volume went away");
    if (mode == "oom-raw" || mode == "oom-noraw") {
        g_raw = mode == "oom-raw";
        void* memory = AllocateOrRaise(SIZE_MAX / 4);
        std::free(memory);
    }
    if (mode == "twice") {
        if (WriteCrashReport(0, nullptr, nullptr, "first report") != 0) return 4;
        CrashBySegv();
    }
    return 5;  // not crashed
}
