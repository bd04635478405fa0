#include "app/BackgroundWork.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>
#include <QThreadPool>

#include "platform/Files.h"

namespace vx {

namespace {

QThreadPool& WorkerPool() {
    // Not Qt's global pool: the raster painter and the image conversions split their work
    // over that one and wait for it on the GUI thread, so a long analysis there stalls every
    // paint (on one processor the global pool has a single thread). Made once and kept to
    // the end of the process, when its threads are idle.
    static QThreadPool* const pool = [] {
        auto* p = new QThreadPool;
        p->setMaxThreadCount(QThread::idealThreadCount());
        return p;
    }();
    return *pool;
}

}  // namespace

void RunInBackground(std::function<void()> work, std::function<void()> done) {
    WorkerPool().start([work = std::move(work), done = std::move(done)] {
        try {
            work();
        } catch (...) {
        }
        if (!done) return;
        if (QCoreApplication* app = QCoreApplication::instance())
            QMetaObject::invokeMethod(app, done, Qt::QueuedConnection);
    });
}

void WriteFileInBackground(std::string path, std::string bytes) {
    RunInBackground(
        [path = std::move(path), bytes = std::move(bytes)] { WriteFileAtomic(path, bytes); });
}

void WaitForBackgroundWork() {
    WorkerPool().waitForDone();
}

}  // namespace vx
