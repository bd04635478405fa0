#include "app/BackgroundWork.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QThreadPool>

#include "platform/Files.h"

namespace vx {

void RunInBackground(std::function<void()> work, std::function<void()> done) {
    QThreadPool::globalInstance()->start([work = std::move(work), done = std::move(done)] {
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
    QThreadPool::globalInstance()->waitForDone();
}

}  // namespace vx
