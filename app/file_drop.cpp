#include "app/file_drop.h"

#include <QDropEvent>
#include <QMimeData>
#include <QUrl>
#include <QWidget>

namespace kelvo {

namespace {

// Paths as the file system spells them; names from other places are no files.
// The bytes come from the URL's percent-encoded path: a name that is not valid
// UTF-8 (a Shift_JIS name from a Windows archive) keeps its escapes there, while
// decoding it into a string would replace those bytes.
std::vector<std::string> LocalPaths(const QMimeData* data) {
    std::vector<std::string> paths;
    if (!data || !data->hasUrls()) return paths;
    for (const QUrl& url : data->urls()) {
        if (!url.isLocalFile()) continue;
        QByteArray path = QByteArray::fromPercentEncoding(url.path(QUrl::FullyEncoded).toLatin1());
        // A file on another host, as QUrl::toLocalFile names it.
        const QString host = url.host();
        if (!host.isEmpty() && host != QStringLiteral("localhost"))
            path.prepend("//" + host.toUtf8());
        if (!path.isEmpty()) paths.push_back(path.toStdString());
    }
    return paths;
}

}  // namespace

TFileDrop::TFileDrop(QWidget* owner) : QObject(owner), owner_(owner) {
    owner_->installEventFilter(this);
}

TFileDrop::~TFileDrop() {
    owner_->removeEventFilter(this);
}

void TFileDrop::SetEnabled(bool value) {
    enabled_ = value;
    owner_->setAcceptDrops(value);
}

bool TFileDrop::eventFilter(QObject* watched, QEvent* event) {
    if (watched != owner_) return false;
    switch (event->type()) {
        case QEvent::DragEnter:
        case QEvent::DragMove: {
            auto* drag = static_cast<QDragMoveEvent*>(event);
            if (enabled_ && !LocalPaths(drag->mimeData()).empty()) {
                drag->setDropAction(Qt::CopyAction);
                drag->accept();
            } else {
                drag->ignore();
            }
            return true;
        }
        case QEvent::Drop: {
            auto* drop = static_cast<QDropEvent*>(event);
            std::vector<std::string> paths = LocalPaths(drop->mimeData());
            if (!enabled_ || paths.empty()) {
                drop->ignore();
                return true;
            }
            drop->setDropAction(Qt::CopyAction);
            drop->accept();
            const QPoint at = drop->position().toPoint();
            QMetaObject::invokeMethod(
                this,
                [this, at, paths = std::move(paths)] {
                    if (OnDropFiles) OnDropFiles(at.x(), at.y(), paths);
                },
                Qt::QueuedConnection);
            return true;
        }
        default:
            return false;
    }
}

}  // namespace kelvo
