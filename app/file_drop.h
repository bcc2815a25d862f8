// TFileDrop: makes its owner window accept files dropped on it while Enabled,
// and reports each drop once through OnDropFiles with the drop point in the
// owner's coordinates and the local paths in drop order. The handler runs from
// a queued call after the drop has been accepted, so a long handler never holds
// the program the files were dragged from.
#pragma once

#include <QObject>
#include <functional>
#include <string>
#include <vector>

class QWidget;

namespace kelvo {

// The list belongs to the drop target; a handler copies what it keeps.
using TDropFilesEvent = std::function<void(int X, int Y, const std::vector<std::string>& fnames)>;

class TFileDrop : public QObject {
    Q_OBJECT

public:
    explicit TFileDrop(QWidget* owner);
    ~TFileDrop() override;

    bool Enabled() const { return enabled_; }
    void SetEnabled(bool value);

    TDropFilesEvent OnDropFiles;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* owner_;
    bool enabled_ = false;
};

}  // namespace kelvo
