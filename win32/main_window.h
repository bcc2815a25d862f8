// TForm1: the main window. Its log shows what batches do; a drop of files on
// it (or files chosen from its menu, or named on the command line) runs a
// batch; it remembers its placement and opens the options dialog. It is the
// batch's host.
#pragma once

#include <windows.h>

#include <deque>
#include <memory>
#include <string>
#include <vector>

#include "core/batch_host.h"
#include "core/form_placement_values.h"
#include "win32/batch_status_area.h"
#include "win32/win32_handles.h"

namespace kelvo {

class TForm2;

// The main window's class, by which programs started later find it.
inline constexpr const wchar_t* kMainWindowClass = L"KelvoMain";

class TForm1 : public IBatchHost {
public:
    explicit TForm1(TForm2& form2);
    ~TForm1() override;
    TForm1(const TForm1&) = delete;
    TForm1& operator=(const TForm1&) = delete;

    HWND Handle() const { return window_.get(); }
    std::string IniFileName;

    // The settings file (beside the executable, or the user's own for an
    // installed copy): the placement, fitted onto the screen, then the options.
    void InitializeFromSettings(const std::string& executablePath);
    // Shows the window where the settings put it.
    void Show();
    // Files named on the command line: one batch with them, as if dropped, from
    // the message loop, joined with what programs started at the same moment
    // hand over.
    void DropFilesWhenShown(std::vector<std::string> fnames);
    // Runs the message loop until the program ends; the exit code.
    int RunMessageLoop();

    void FileDrop1DropFiles(int X, int Y, const std::vector<std::string>& fnames);
    // Saves the placement; false (the window stays) when that fails for the
    // first time, which it reports; true after that, the report not repeated.
    bool FormCloseQuery();
    // Ends the program without the close query, so the placement is not saved.
    // During a batch the window stays, finishing, and the program ends with it.
    void Exit1Click();
    void Open1Click();
    void O1Click();
    void LoadOptions();
    void SaveOptions();

    // IBatchHost
    void AppendLog(const std::string& line) override;
    bool Ask(const std::string& question) override;
    void Warn(const std::string& warning) override;
    void BeginBusyCursor() override;
    void EndBusyCursor() override;
    void ProcessPendingEvents() override;
    std::string DecimalSeparator() const override;
    void BeginBatchStatus() override;
    void ShowBatchProgress(const TBatchProgress& progress) override;
    void EndBatchStatus() override;
    bool StopRequested() const override;

private:
    static LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    LRESULT HandleMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
    void Command(int id);
    void Dispatch(MSG& message);
    void Layout();
    void ApplyDpi(UINT dpi);
    void QueueDrop(std::vector<std::string> fnames);
    bool TakeHandedOverFiles(const COPYDATASTRUCT& message);
    void JoinDrop(const std::vector<std::string>& fnames);
    void RunQueuedDrop();
    void EndWhenIdle();

    TForm2& form2_;
    TWindowHandle window_;
    HWND memo1_ = nullptr;
    TFontHandle font_;
    TIconHandle smallIcon_;
    TAcceleratorHandle accelerators_;
    std::unique_ptr<TBatchStatusArea> status_;
    TFormPlacement placement_;
    std::deque<std::vector<std::string>> queuedDrops_;
    std::vector<std::string> joiningDrop_;
    int busyDepth_ = 0;
    bool finishing_ = false;
    bool unsavedPlacementReported_ = false;
};

}  // namespace kelvo
