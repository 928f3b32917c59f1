// Thumbnails of a folder of pictures in the file list's thumbnail view, read from a volume image:
// the time until every item of the first screen has its picture, the time until all items have
// theirs (the view moved one screen down each time a screen is complete, as a user paging through
// would), and the longest pause of the event loop meanwhile (a 5 ms timer keeps the largest gap
// between its ticks). A small Qt program rather than a Google Benchmark: the figures are one run of
// an event loop, not a repeated call. Usage: ThumbnailBench IMAGE [FOLDER] (FOLDER: "jpegs").
#include <QApplication>
#include <QElapsedTimer>
#include <QScrollBar>
#include <QTimer>
#include <cstdio>
#include <string>
#include <vector>

#include "engine/devices/ImageFileDevice.h"
#include "engine/devices/Volume.h"
#include "engine/identify/IdentifyVolume.h"
#include "engine/identify/ReaderRegistry.h"
#include "engine/model/FileProperties.h"
#include "engine/model/ProgressCallbacks.h"
#include "ui/pages/CFileListModel.h"
#include "ui/pages/CThumbnailLoader.h"
#include "ui/pages/CThumbnailView.h"

using namespace keldrin;
using namespace keldrin::ui;

namespace {

// Rows first..last of the view's current screen.
std::pair<int, int> Screen(CThumbnailView& view, int rows) {
    int first = -1;
    int last = -1;
    const QRect shown = view.viewport()->rect();
    for (int row = 0; row < rows; ++row) {
        if (!view.visualRect(view.model()->index(row, view.modelColumn())).intersects(shown)) continue;
        if (first < 0) first = row;
        last = row;
    }
    return {std::max(first, 0), std::max(last, 0)};
}

bool Done(CThumbnailLoader& loader, int first, int last) {
    for (int row = first; row <= last; ++row)
        if (!loader.Picture(row)) return false;
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) {
        std::fputs("usage: ThumbnailBench IMAGE [FOLDER]\n", stderr);
        return 2;
    }
    const std::string folderName = argc > 2 ? argv[2] : "jpegs";
    CImageFileDevice device(argv[1]);
    if (!device.Open()) {
        std::fprintf(stderr, "cannot open %s\n", argv[1]);
        return 1;
    }
    const std::unique_ptr<IVolume> volume = IdentifyVolume(&device, 0);
    const FileSystemReader* reader = FindReader(volume->GetFileSystemType());
    CNullDIRBuildCallback quiet;
    TreeOwner<CFileSystemNode> root = reader ? reader->buildQuickTree(&device, 0, true, &quiet) : nullptr;
    if (!root) {
        std::fputs("no tree\n", stderr);
        return 1;
    }
    CFileNode* folder = nullptr;
    for (CFileNode* c = root->GetFirstChild(); c && !folder; c = c->GetNextSibling())
        if (folderName == c->GetProperties()->GetName()) folder = c;
    if (!folder) {
        std::fprintf(stderr, "no folder %s\n", folderName.c_str());
        return 1;
    }
    std::vector<CFileNode*> files;
    for (CFileNode* c = folder->GetFirstChild(); c; c = c->GetNextSibling())
        if (!IsFolder(c->GetProperties())) files.push_back(c);
    const int rows = static_cast<int>(files.size());

    CFileListModel model(nullptr);
    model.SetRows(folder, files);
    CThumbnailView view(&model, nullptr);
    view.resize(760, 496);
    view.show();
    // The first layout of the items, before anything is asked.
    QElapsedTimer settle;
    settle.start();
    while (settle.elapsed() < 300) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);

    QElapsedTimer clock;
    qint64 lastTick = 0;
    qint64 longestPause = 0;
    QTimer probe;
    probe.setInterval(5);
    QObject::connect(&probe, &QTimer::timeout, [&] {
        const qint64 now = clock.elapsed();
        longestPause = std::max(longestPause, now - lastTick);
        lastTick = now;
    });
    clock.start();
    probe.start();
    view.Restart(&device);
    const auto [first, last] = Screen(view, rows);
    const qint64 kGiveUp = qEnvironmentVariableIntValue("BENCH_GIVE_UP_MS") > 0
                               ? qEnvironmentVariableIntValue("BENCH_GIVE_UP_MS")
                               : 600000;
    while (!Done(*view.Loader(), first, last) && clock.elapsed() < kGiveUp)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const qint64 firstScreen = clock.elapsed();
    int screens = 1;
    while (clock.elapsed() < kGiveUp) {
        const auto [from, to] = Screen(view, rows);
        if (!Done(*view.Loader(), from, to)) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
            continue;
        }
        if (to >= rows - 1) break;
        QScrollBar* bar = view.verticalScrollBar();
        bar->setValue(bar->value() + bar->pageStep());
        ++screens;
    }
    const qint64 all = clock.elapsed();
    probe.stop();
    int pictures = 0;
    for (int row = 0; row < rows; ++row)
        pictures += view.Loader()->Picture(row) && !view.Loader()->Picture(row)->isNull();
    std::printf("files %d, pictures %d, screens %d\n", rows, pictures, screens);
    std::printf("first screen (%d items) %lld ms\n", last - first + 1, static_cast<long long>(firstScreen));
    std::printf("all %lld ms (%.1f ms a file)\n", static_cast<long long>(all),
                double(all) / std::max(rows, 1));
    std::printf("longest event-loop pause %lld ms\n", static_cast<long long>(longestPause));
    return 0;
}
