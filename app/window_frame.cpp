#include "app/window_frame.h"

#include <QEvent>
#include <QWidget>
#include <QWindow>
#include <utility>

namespace kelvo {

TWindowFrame& TWindowFrame::Of(QWidget& form) {
    if (auto* frame = form.findChild<TWindowFrame*>(QString(), Qt::FindDirectChildrenOnly))
        return *frame;
    return *new TWindowFrame(form);
}

TWindowFrame::TWindowFrame(QWidget& form) : QObject(&form), form_(form) {
    form_.installEventFilter(this);
}

bool TWindowFrame::Maximized() const {
    return form_.windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen);
}

void TWindowFrame::TakeMargins() {
    const QWindow* window = form_.windowHandle();
    if (!window || !window->isExposed() || Maximized()) return;
    margins_ = window->frameMargins();
    framed_ = true;
}

QRect TWindowFrame::NormalFrame() {
    if (pending_) return *pending_;
    TakeMargins();
    const bool useNormal = Maximized() && form_.isVisible() && form_.normalGeometry().isValid();
    return (useNormal ? form_.normalGeometry() : form_.geometry()).marginsAdded(margins_);
}

void TWindowFrame::SetNormalFrame(const QRect& frame) {
    pending_ = frame;
    appliedWith_.reset();
    TakeMargins();
    if (framed_ && !Maximized()) return Settle();
    if (Maximized()) {
        // The geometry of a maximized window not yet shown is its normal one.
        form_.setGeometry(frame.marginsRemoved(margins_));
        return;
    }
    // Placed by its frame's corner (the window manager adds the decorations
    // below and to the right of it); the size follows once they are known.
    form_.move(frame.topLeft());
    form_.resize(frame.size().shrunkBy(margins_));
}

void TWindowFrame::Settle() {
    if (!pending_) return;
    TakeMargins();
    if (!framed_ || Maximized()) return;
    const QRect client = pending_->marginsRemoved(margins_);
    if (appliedWith_ == margins_) {
        // Decorations unchanged and the window elsewhere: the user has moved it
        // since, which ends the settling.
        if (form_.geometry() != client) pending_.reset();
        return;
    }
    // The decorations are new (the window system may report those of the
    // maximized state for a moment after a restore): place the window again.
    appliedWith_ = margins_;
    form_.setGeometry(client);
}

bool TWindowFrame::eventFilter(QObject* watched, QEvent* event) {
    if (watched == &form_ && event->type() == QEvent::Show) {
        if (QWindow* window = form_.windowHandle()) window->installEventFilter(this);
    } else if (watched == form_.windowHandle() && event->type() == QEvent::Expose) {
        Settle();
    } else if (watched == &form_ &&
               (event->type() == QEvent::WindowStateChange || event->type() == QEvent::Move ||
                event->type() == QEvent::Resize)) {
        Settle();
    }
    return false;
}

}  // namespace kelvo
