// TWindowFrame: the normal (not maximized) frame of a top-level window, window
// manager's decorations included. On X11 the decorations are known only once
// the window manager has mapped the window, and those of the normal state only
// once it is not maximized; until then the intended frame is kept and the
// window placed so that its frame starts where intended, and as the decorations
// become known the window is sized so that the frame has the intended size.
// Without decorations (no window manager, the offscreen platform) the frame is
// the window itself.
#pragma once

#include <QMargins>
#include <QObject>
#include <QRect>
#include <optional>

class QWidget;

namespace kelvo {

class TWindowFrame : public QObject {
    Q_OBJECT

public:
    // The form's own, made on first use.
    static TWindowFrame& Of(QWidget& form);

    QRect NormalFrame();
    void SetNormalFrame(const QRect& frame);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    explicit TWindowFrame(QWidget& form);
    bool Maximized() const;
    // Takes the decorations as the window system reports them, when it can.
    void TakeMargins();
    // Moves the window to the intended frame with the decorations known now,
    // and again whenever they change, until the user moves it.
    void Settle();

    QWidget& form_;
    bool framed_ = false;
    QMargins margins_;
    std::optional<QRect> pending_;
    std::optional<QMargins> appliedWith_;
};

}  // namespace kelvo
