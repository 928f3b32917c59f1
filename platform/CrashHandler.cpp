#include "platform/CrashHandler.h"

#include <cxxabi.h>
#include <execinfo.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <ucontext.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <exception>
#include <memory>
#include <new>
#include <typeinfo>

#include "platform/DataFolder.h"

#ifndef KELDRIN_VERSION
#define KELDRIN_VERSION "unknown"
#endif

namespace keldrin::platform {

namespace {

constexpr int kFatalSignals[] = {SIGSEGV, SIGBUS, SIGILL, SIGFPE, SIGABRT};
constexpr size_t kPathSize = 4096;
constexpr int kMaxFrames = 64;
constexpr int kLogLines = 20;
constexpr size_t kLogTailBytes = 8192;
// How long a second crashing thread waits for the first one's report before the process ends.
constexpr int kWaitForReportMs = 10000;

// Copied at install: inside a signal handler neither std::string nor the heap may be touched.
struct Setup {
    char program[128] = "keldrin";
    char dumpFolder[kPathSize] = "";
    char markerFolder[kPathSize] = "";
    char logPath[kPathSize] = "";
    long utcOffset = 0;  // seconds east of UTC, for the local time of the log line
    bool (*rawRecoveryOn)() = nullptr;
    void (*showMessage)(CrashMessage) = nullptr;
};
Setup g_setup;
std::atomic<int> g_dumpCounter{0};
std::atomic<long> g_crashingThread{0};  // the thread writing the crash's report, 0 while none
std::atomic<bool> g_reportDone{false};
alignas(16) char g_alternateStack[128 * 1024];

long ThreadId() {
    return static_cast<long>(syscall(SYS_gettid));
}

void CopyText(char* to, size_t size, const std::string& from) {
    if (from.size() >= size) {
        to[0] = '\0';  // a path we cannot hold whole is no path
        return;
    }
    std::memcpy(to, from.c_str(), from.size() + 1);
}

// folder + "/" + name into out; false when it does not fit or there is no folder.
bool JoinPath(char* out, size_t size, const char* folder, const char* name) {
    const size_t f = std::strlen(folder), n = std::strlen(name);
    if (f == 0 || f + 1 + n + 1 > size) return false;
    std::memcpy(out, folder, f);
    out[f] = '/';
    std::memcpy(out + f + 1, name, n + 1);
    return true;
}

// Text gathered in a fixed buffer and written with write(2): no heap, no locks.
class SafeText {
  public:
    explicit SafeText(int fd) : fd_(fd) {}
    ~SafeText() { Flush(); }
    SafeText(const SafeText&) = delete;
    SafeText& operator=(const SafeText&) = delete;

    SafeText& operator<<(const char* s) {
        for (s = s ? s : "(null)"; *s; ++s) Put(*s);
        return *this;
    }
    SafeText& Dec(long long v) {
        char digits[24];
        int n = 0;
        unsigned long long u =
            v < 0 ? 0ULL - static_cast<unsigned long long>(v) : static_cast<unsigned long long>(v);
        do digits[n++] = static_cast<char>('0' + u % 10);
        while ((u /= 10) != 0);
        if (v < 0) Put('-');
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    SafeText& Padded(long long v, int width) {
        for (long long limit = 10; width > 1; --width, limit *= 10)
            if (v < limit) Put('0');
        return Dec(v);
    }
    SafeText& Hex(unsigned long long v) {
        char digits[16];
        int n = 0;
        do digits[n++] = "0123456789abcdef"[v & 0xF];
        while ((v >>= 4) != 0);
        *this << "0x";
        while (n > 0) Put(digits[--n]);
        return *this;
    }
    SafeText& Raw(const char* data, size_t size) {
        for (size_t i = 0; i < size; ++i) Put(data[i]);
        return *this;
    }
    void Flush() {
        size_t done = 0;
        while (done < used_) {
            const ssize_t n = write(fd_, buf_ + done, used_ - done);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            done += static_cast<size_t>(n);
        }
        used_ = 0;
    }

  private:
    void Put(char c) {
        if (used_ == sizeof buf_) Flush();
        buf_[used_++] = c;
    }
    int fd_;
    char buf_[1024];
    size_t used_ = 0;
};

// Owns a descriptor opened inside the handler.
class SafeFd {
  public:
    explicit SafeFd(int fd) : fd_(fd) {}
    ~SafeFd() {
        if (fd_ >= 0) close(fd_);
    }
    SafeFd(const SafeFd&) = delete;
    SafeFd& operator=(const SafeFd&) = delete;
    int get() const { return fd_; }

  private:
    int fd_;
};

// Calendar date of a count of seconds since 1970 (UTC), by the days-from-civil inverse.
void WriteDateTime(SafeText& out, long long seconds, char dateTimeSeparator) {
    long long days = seconds / 86400, rest = seconds % 86400;
    if (rest < 0) rest += 86400, --days;
    days += 719468;
    const long long era = (days >= 0 ? days : days - 146096) / 146097;
    const long long doe = days - era * 146097;
    const long long yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
    const long long doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
    const long long mp = (5 * doy + 2) / 153;
    const long long day = doy - (153 * mp + 2) / 5 + 1;
    const long long month = mp < 10 ? mp + 3 : mp - 9;
    const long long year = yoe + era * 400 + (month <= 2 ? 1 : 0);
    out.Padded(year, 4) << "-";
    out.Padded(month, 2) << "-";
    out.Padded(day, 2);
    const char sep[2] = {dateTimeSeparator, '\0'};
    out << sep;
    out.Padded(rest / 3600, 2) << ":";
    out.Padded(rest / 60 % 60, 2) << ":";
    out.Padded(rest % 60, 2);
}

const char* SignalName(int signal) {
    switch (signal) {
        case SIGSEGV:
            return "SIGSEGV (invalid memory access)";
        case SIGBUS:
            return "SIGBUS (bus error: a mapped file cut short or a bad address)";
        case SIGILL:
            return "SIGILL (illegal instruction)";
        case SIGFPE:
            return "SIGFPE (arithmetic error)";
        case SIGABRT:
            return "SIGABRT (aborted)";
        default:
            return "another signal";
    }
}

const char* SignalCause(int signal, int code) {
    if (code == SI_USER) return "sent by a process";
    if (code == SI_TKILL) return "sent by the process itself";
    switch (signal) {
        case SIGSEGV:
            return code == SEGV_MAPERR ? "address not mapped" : code == SEGV_ACCERR ? "no access" : "";
        case SIGBUS:
            return code == BUS_ADRALN   ? "misaligned address"
                   : code == BUS_ADRERR ? "no such physical address"
                   : code == BUS_OBJERR ? "object error"
                                        : "";
        case SIGILL:
            return code == ILL_ILLOPC ? "illegal opcode" : code == ILL_ILLOPN ? "illegal operand" : "";
        case SIGFPE:
            return code == FPE_INTDIV   ? "integer divide by zero"
                   : code == FPE_INTOVF ? "integer overflow"
                   : code == FPE_FLTDIV ? "floating-point divide by zero"
                                        : "";
        default:
            return "";
    }
}

// The instruction that faulted, or 0.
unsigned long long FaultPc(const void* context) {
    if (!context) return 0;
    const auto* uc = static_cast<const ucontext_t*>(context);
#if defined(__x86_64__)
    return static_cast<unsigned long long>(uc->uc_mcontext.gregs[REG_RIP]);
#elif defined(__aarch64__)
    return uc->uc_mcontext.pc;
#else
    (void)uc;
    return 0;
#endif
}

void WriteRegisters(SafeText& out, const void* context) {
    if (!context) {
        out << "Registers: none (no signal)\n";
        return;
    }
    const auto* uc = static_cast<const ucontext_t*>(context);
    out << "Registers:\n";
#if defined(__x86_64__)
    static constexpr struct {
        const char* name;
        int index;
    } kRegisters[] = {{"rip", REG_RIP}, {"rsp", REG_RSP},    {"rbp", REG_RBP}, {"rax", REG_RAX},
                      {"rbx", REG_RBX}, {"rcx", REG_RCX},    {"rdx", REG_RDX}, {"rsi", REG_RSI},
                      {"rdi", REG_RDI}, {"r8", REG_R8},      {"r9", REG_R9},   {"r10", REG_R10},
                      {"r11", REG_R11}, {"r12", REG_R12},    {"r13", REG_R13}, {"r14", REG_R14},
                      {"r15", REG_R15}, {"eflags", REG_EFL}, {"err", REG_ERR}, {"trapno", REG_TRAPNO}};
    int column = 0;
    for (const auto& r : kRegisters) {
        out << "  " << r.name << " ";
        out.Hex(static_cast<unsigned long long>(uc->uc_mcontext.gregs[r.index]));
        if (++column % 4 == 0) out << "\n";
    }
    if (column % 4 != 0) out << "\n";
#elif defined(__aarch64__)
    for (int i = 0; i < 31; ++i) {
        out << "  x";
        out.Dec(i) << " ";
        out.Hex(uc->uc_mcontext.regs[i]);
        if (i % 4 == 3) out << "\n";
    }
    out << "  sp ";
    out.Hex(uc->uc_mcontext.sp) << "  pc ";
    out.Hex(uc->uc_mcontext.pc) << "  pstate ";
    out.Hex(uc->uc_mcontext.pstate) << "\n";
#else
    (void)uc;
    out << "  not known for this processor\n";
#endif
}

void WriteBacktrace(SafeText& out, int fd, const void* context) {
    void* frames[kMaxFrames];
    const int count = backtrace(frames, kMaxFrames);
    // Start at the faulting instruction, leaving out the handler's own frames.
    int first = 0;
    if (const unsigned long long pc = FaultPc(context); pc != 0) {
        for (int i = 0; i < count; ++i) {
            if (reinterpret_cast<unsigned long long>(frames[i]) == pc) {
                first = i;
                break;
            }
        }
    }
    out << "Backtrace of the crashing thread, innermost first (module(symbol+offset) [address]; "
           "c++filt reads the names, addr2line -e MODULE the offsets):\n";
    out.Flush();
    if (count > first) backtrace_symbols_fd(frames + first, count - first, fd);
}

void WriteLogTail(SafeText& out) {
    if (g_setup.logPath[0] == '\0') return;
    out << "\nLast lines of the log " << g_setup.logPath << ":\n";
    SafeFd log(open(g_setup.logPath, O_RDONLY | O_CLOEXEC));
    struct stat st {};
    if (log.get() < 0 || fstat(log.get(), &st) != 0) {
        out << "  (not readable)\n";
        return;
    }
    char tail[kLogTailBytes];
    const off_t start =
        st.st_size > static_cast<off_t>(sizeof tail) ? st.st_size - static_cast<off_t>(sizeof tail) : 0;
    const ssize_t got = pread(log.get(), tail, sizeof tail, start);
    if (got <= 0) return;
    size_t begin = 0, end = static_cast<size_t>(got);
    if (start > 0) {  // the first line was cut
        while (begin < end && tail[begin] != '\n') ++begin;
        if (begin < end) ++begin;
    }
    int lines = 0;
    size_t from = end;
    while (from > begin) {
        if (tail[from - 1] == '\n' && from != end && ++lines == kLogLines) break;
        --from;
    }
    out.Raw(tail + from, end - from);
    if (end > from && tail[end - 1] != '\n') out << "\n";
}

// The marker file for the watching loader, and the event's log line written straight to the log
// file in its own layout (the log library takes locks, which a signal handler must not).
void SignalEvent(const char* event) {
    char path[kPathSize];
    if (JoinPath(path, sizeof path, g_setup.markerFolder, event)) {
        SafeFd marker(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
        if (marker.get() >= 0) {
            SafeText text(marker.get());
            text << "pid ";
            text.Dec(getpid()) << "\n";
        }
    }
    if (g_setup.logPath[0] == '\0') return;
    SafeFd log(open(g_setup.logPath, O_WRONLY | O_APPEND | O_CLOEXEC));
    if (log.get() < 0) return;
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    SafeText line(log.get());
    WriteDateTime(line, static_cast<long long>(now.tv_sec) + g_setup.utcOffset, ' ');
    line << ".";
    line.Padded(now.tv_nsec / 1000000, 3) << " [";
    line.Dec(ThreadId()) << "] T ____---heventName" << event << "\n";
}

// Claims the report for this thread. False when another crash is being reported: by this thread (a
// fault inside the report) the process ends at once, by another thread it waits for that report first.
bool ClaimReport() {
    long none = 0;
    const long self = ThreadId();
    if (g_crashingThread.compare_exchange_strong(none, self)) return true;
    if (none != self) {
        for (int waited = 0; waited < kWaitForReportMs && !g_reportDone.load(); waited += 10) {
            const timespec tick{0, 10 * 1000 * 1000};
            nanosleep(&tick, nullptr);
        }
    }
    return false;
}

void ReportCrash(int signal, const siginfo_t* info, const void* context, const char* reason,
                 bool memoryMarker) {
    SignalEvent(memoryMarker ? kMemoryCrashMarker : kCrashMarker);
    WriteCrashReport(signal, info, context, reason);
    g_reportDone.store(true);
}

// Ends the process as the signal's default action does (status, core dump).
[[noreturn]] void EndWith(int signal) {
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    sigset_t only;
    sigemptyset(&only);
    sigaddset(&only, signal);
    pthread_sigmask(SIG_UNBLOCK, &only, nullptr);
    raise(signal);
    _exit(128 + signal);
}

void OnFatalSignal(int signal, siginfo_t* info, void* context) {
    const int savedErrno = errno;
    if (ClaimReport()) ReportCrash(signal, info, context, "fatal signal", false);
    // Back to the default action: the signal, still blocked here, is raised again and ends the
    // process when the handler returns (a fault would also simply repeat).
    struct sigaction dfl {};
    dfl.sa_handler = SIG_DFL;
    sigemptyset(&dfl.sa_mask);
    sigaction(signal, &dfl, nullptr);
    raise(signal);
    errno = savedErrno;
}

std::string Demangled(const char* name) {
    int status = 0;
    std::unique_ptr<char, decltype(&std::free)> plain(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                      &std::free);
    return status == 0 && plain ? std::string(plain.get()) : std::string(name);
}

void OnTerminate() {
    char reason[512] = "std::terminate without an exception";
    if (const std::exception_ptr current = std::current_exception()) {
        try {
            std::rethrow_exception(current);
        } catch (const std::bad_alloc&) {
            RaiseOutOfMemory();  // memory ran out and nothing could go on without it
        } catch (const std::exception& e) {
            std::snprintf(reason, sizeof reason, "uncaught exception %s: %s",
                          Demangled(typeid(e).name()).c_str(), e.what());
        } catch (...) {
            const std::type_info* type = abi::__cxa_current_exception_type();
            std::snprintf(reason, sizeof reason, "uncaught exception of type %s",
                          type ? Demangled(type->name()).c_str() : "unknown");
        }
    }
    if (ClaimReport()) ReportCrash(0, nullptr, nullptr, reason, false);
    EndWith(SIGABRT);
}

}  // namespace

const char* CrashMessageText(CrashMessage message) {
    switch (message) {
        case CrashMessage::RawOutOfMemory:
            return "Failed to allocate the memory. Please untick \"Recover RAW file\" in RAW of \"Option\" "
                   "and try "
                   "again. ";
        case CrashMessage::OutOfMemory:
            return "Keldrin has encountered a memory problem and needs to close.\nWe are sorry for the "
                   "inconvenience.\nYou can enlarge your virtual memory and try again.";
    }
    return "";
}

void PrintCrashMessage(CrashMessage message) {
    std::fprintf(stderr, "keldrin-cli: %s\n", CrashMessageText(message));
}

std::string RuntimeFolder() {
    for (const char* name : {"XDG_RUNTIME_DIR", "TMPDIR"}) {
        if (const char* v = std::getenv(name); v && *v) return v;
    }
    return "/tmp";
}

bool InstallCrashHandler(const CrashHandlerSetup& setup) {
    CopyText(g_setup.program, sizeof g_setup.program, setup.program);
    CopyText(g_setup.dumpFolder, sizeof g_setup.dumpFolder,
             setup.dumpFolder.empty() ? DataFolder() : setup.dumpFolder);
    CopyText(g_setup.markerFolder, sizeof g_setup.markerFolder,
             setup.markerFolder.empty() ? RuntimeFolder() : setup.markerFolder);
    CopyText(g_setup.logPath, sizeof g_setup.logPath, setup.logPath);
    g_setup.rawRecoveryOn = setup.rawRecoveryOn;
    g_setup.showMessage = setup.showMessage;
    const time_t now = time(nullptr);
    tm local{};
    if (localtime_r(&now, &local)) g_setup.utcOffset = local.tm_gmtoff;

    // The first backtrace loads the unwinder (dlopen, malloc): done now, never in a handler.
    void* warm[2];
    backtrace(warm, 2);

    stack_t stack{};
    stack.ss_sp = g_alternateStack;
    stack.ss_size = sizeof g_alternateStack;
    bool ok = sigaltstack(&stack, nullptr) == 0;

    struct sigaction action {};
    action.sa_sigaction = OnFatalSignal;
    action.sa_flags = SA_SIGINFO | SA_ONSTACK;
    // While one is handled the others are held: a fault inside the report ends the process at once.
    sigemptyset(&action.sa_mask);
    for (int signal : kFatalSignals) sigaddset(&action.sa_mask, signal);
    for (int signal : kFatalSignals) ok = sigaction(signal, &action, nullptr) == 0 && ok;
    std::set_terminate(OnTerminate);
    return ok;
}

int WriteCrashReport(int signal, const siginfo_t* info, const void* context, const char* reason) {
    const int number = g_dumpCounter.fetch_add(1);
    char name[32];
    {
        // "QZdump<N>.dmp" without snprintf.
        char digits[12];
        int n = 0;
        unsigned u = static_cast<unsigned>(number);
        do digits[n++] = static_cast<char>('0' + u % 10);
        while ((u /= 10) != 0);
        size_t at = 0;
        for (const char* p = "QZdump"; *p; ++p) name[at++] = *p;
        while (n > 0) name[at++] = digits[--n];
        for (const char* p = ".dmp"; *p; ++p) name[at++] = *p;
        name[at] = '\0';
    }
    char path[kPathSize];
    if (!JoinPath(path, sizeof path, g_setup.dumpFolder, name)) return -1;
    SafeFd file(open(path, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600));
    if (file.get() < 0) return -1;

    SafeText out(file.get());
    out << "Keldrin crash report\n";
    out << "Program: " << g_setup.program << " " << KELDRIN_VERSION << "\n";
    timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    out << "Time: ";
    WriteDateTime(out, now.tv_sec, ' ');
    out << " UTC\nProcess: ";
    out.Dec(getpid()) << ", thread ";
    out.Dec(ThreadId()) << "\nReason: " << (reason ? reason : "unknown") << "\n";
    if (signal != 0) {
        out << "Signal: ";
        out.Dec(signal) << " " << SignalName(signal);
        if (info) {
            const char* cause = SignalCause(signal, info->si_code);
            out << ", code ";
            out.Dec(info->si_code);
            if (*cause) out << " (" << cause << ")";
        }
        out << "\n";
        if (info && (info->si_code == SI_USER || info->si_code == SI_TKILL)) {
            out << "Sender: pid ";
            out.Dec(info->si_pid) << "\n";
        } else if (info) {
            out << "Address: ";
            out.Hex(reinterpret_cast<unsigned long long>(info->si_addr)) << "\n";
        }
    } else {
        out << "Signal: none\n";
    }
    WriteRegisters(out, context);
    WriteBacktrace(out, file.get(), context);
    WriteLogTail(out);
    out << "\nEnd of report\n";
    out.Flush();
    return number;
}

void* AllocateOrRaise(std::size_t bytes) {
    void* memory = std::malloc(bytes != 0 ? bytes : 1);
    if (!memory) RaiseOutOfMemory();
    return memory;
}

void RaiseOutOfMemory() {
    const bool raw = g_setup.rawRecoveryOn && g_setup.rawRecoveryOn();
    if (ClaimReport()) {
        // Unlike a fault, this runs on an ordinary stack outside any handler, so the message may be shown.
        ReportCrash(0, nullptr, nullptr, raw ? "out of memory while RAW recovery was on" : "out of memory",
                    raw);
        if (g_setup.showMessage)
            g_setup.showMessage(raw ? CrashMessage::RawOutOfMemory : CrashMessage::OutOfMemory);
    }
    EndWith(SIGABRT);
}

}  // namespace keldrin::platform
