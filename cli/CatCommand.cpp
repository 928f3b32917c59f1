// cat: one found file's bytes on standard output, copied out the way the preview copies it (to a
// private temporary file first), so that any tool can look at it before everything is recovered.
#include <fcntl.h>
#include <unistd.h>

#include <CLI/CLI.hpp>
#include <cerrno>
#include <csignal>
#include <cstring>
#include <iostream>
#include <memory>

#include "cli/Commands.h"
#include "cli/FoundPath.h"
#include "cli/RecoverProgress.h"
#include "cli/VolumeSelection.h"
#include "engine/model/FileProperties.h"
#include "engine/output/RecoverJobs.h"
#include "engine/preview/PreviewTempFolder.h"

namespace keldrin::cli {
namespace {

struct CatOptions {
    VolumeArguments volume;
    std::string path;
    bool all = false;
};

// Removes the copy however the command ends.
struct TempCopy {
    std::string path = preview::PreviewTempFolder::Shared().MakePath();
    ~TempCopy() { preview::RemoveTempFile(path); }
};

// Writes the file at path to standard output; false (with errno) when a read or a write failed.
bool SendToOutput(const std::string& path) {
    const int in = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (in < 0) return false;
    char buffer[1 << 16];
    bool ok = true;
    for (;;) {
        const ssize_t got = read(in, buffer, sizeof(buffer));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            ok = got == 0;
            break;
        }
        for (ssize_t done = 0; ok && done < got;) {
            const ssize_t put = write(STDOUT_FILENO, buffer + done, static_cast<size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0)
                ok = false;
            else
                done += put;
        }
        if (!ok) break;
    }
    const int error = errno;
    close(in);
    errno = error;
    return ok;
}

int RunCat(const CatOptions& options) {
    SelectedView selected;
    const int status = BuildSelectedView(options.volume, options.all, FilterOptions{}, selected);
    if (status != kExitOk) return status;
    CFileNode* node = FindPath(selected.Root(), options.path);
    const IFileProperties* properties = node ? node->GetProperties() : nullptr;
    if (!properties || node == selected.Root()) {
        std::cerr << "keldrin-cli: " << options.path << " is not in the "
                  << (options.all ? "listing" : "deleted-files view (add --all for live files)") << "\n";
        return kExitUsage;
    }
    if (IsFolder(properties)) {
        std::cerr << "keldrin-cli: " << options.path << " is a folder\n";
        return kExitUsage;
    }
    TempCopy copy;
    if (copy.path.empty()) {
        std::cerr << "keldrin-cli: cannot make a temporary file: " << std::strerror(errno) << "\n";
        return kExitUnreadable;
    }
    bool unreadable = false;
    {
        RecoverProgress progress;
        if (!output::RecoverSingleFile(&progress, selected.volume.source.device.get(), node, copy.path, false,
                                       &unreadable)) {
            std::cerr << "keldrin-cli: " << options.path
                      << (progress.WasCancelled() ? ": cancelled\n" : ": the file could not be copied out\n");
            return kExitUnreadable;
        }
    }
    // A reader that stops early (head) is no failure of ours, and the copy must still go.
    std::signal(SIGPIPE, SIG_IGN);
    if (!SendToOutput(copy.path)) {
        if (errno == EPIPE) return kExitOk;
        std::cerr << "keldrin-cli: writing " << options.path << ": " << std::strerror(errno) << "\n";
        return kExitUnreadable;
    }
    if (unreadable) {
        std::cerr << "keldrin-cli: " << options.path
                  << ": parts of the source could not be read and were written as zeros\n";
        return kExitPartly;
    }
    return kExitOk;
}

}  // namespace

Command AddCatCommand(CLI::App& app) {
    auto options = std::make_shared<CatOptions>();
    CLI::App* sub = app.add_subcommand("cat", "Write one found file's bytes to standard output");
    AddVolumeArguments(sub, options->volume);
    sub->add_option("path", options->path, "The file's path as ls prints it")->required();
    sub->add_flag("--all", options->all, "Look among every file, not only deleted and lost ones");
    return {sub, [options] { return RunCat(*options); }};
}

}  // namespace keldrin::cli
