// The frame window: the whole start-up, the toolbar with its tip area, fitting the lookup
// window to the screen, and the helpers other windows use to place themselves.
#pragma once

#include <QMainWindow>
#include <QString>
#include <array>
#include <functional>

#include "lookup/LookupParent.h"

class QLabel;
class QMdiArea;
class QMdiSubWindow;
class QTimer;
class QToolButton;

namespace lw {

class frmPartsLookup;

class MDILookwise : public QMainWindow, public LookupParent {
    Q_OBJECT
public:
    MDILookwise();
    ~MDILookwise() override;

    // The start-up sequence. False when it ended the program (the caller then exits).
    bool Form_Load();

    // Fits the lookup window to the frame (rows that fit, row height, fonts, panes).
    void DoSizing();
    int SlctFontSize() const;

    // LookupParent
    void ShowTip(const QString& text) override;
    void FrameKeyHook(int KeyCode, int Shift, bool OwnCode) override;
    QWidget* FrameWindow() override { return this; }

    frmPartsLookup* PartsLookup();  // created (loaded) on first use
    frmPartsLookup* PartsLookupIfLoaded() const { return lookup_; }
    // Hosts form as a fixed-size child window of the frame (closing it discards it).
    QMdiSubWindow* AddChild(QWidget* form);
    // Command 1: the fault-code concordance, placed over the lookup window.
    void ShowFaultCodes();
    QMdiArea* MdiArea() const { return mdiArea_; }
    QMdiSubWindow* LookupSubWindow() const { return lookupSub_; }
    std::array<QToolButton*, 8> cmdBarBttn{};
    QWidget* pctTip = nullptr;
    QLabel* lblTip = nullptr;
    bool StartupDone = false;
    // A fitting is queued for a size or state change that has not been fitted yet.
    bool FittingPending() const { return resizePending_; }
    // The print-screen watcher: every 500 ms it looks for a screen image on the clipboard.
    QTimer* Timer1 = nullptr;
    void Timer1_Timer();
    QString FrameCaption() const { return frameCaption_; }

    // What ends the program; tests replace it to observe the end instead of exiting.
    static void SetProgramEnder(std::function<void(int)> ender);
    static void EndProgram(int code);

protected:
    void resizeEvent(QResizeEvent* e) override;
    void changeEvent(QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;

private:
    void BuildToolbar();
    void ToolbarClick(int index);
    void FrameResized();
    void MDIForm_Resize();
    void PlaceTipArea();
    void PlaceLookupWindow(double left, double top, double width, double height);
    void ScreenReminder();
    void UpdateTitle();
    void Terminate(const QString& message, int icon);
    bool CheckComponent(const QString& name, const QString& messageAfterPath);

    QMdiArea* mdiArea_ = nullptr;
    QWidget* toolbarArea_ = nullptr;
    frmPartsLookup* lookup_ = nullptr;
    QMdiSubWindow* lookupSub_ = nullptr;
    QString frameCaption_ = QStringLiteral("Lookwise");
    double sizingStep_ = 0;         // how far the running DoSizing has come, for its report
    bool resizePending_ = false;    // a fitting is queued for the frame's latest size or state
    bool reminderUnusable_ = false; // the reminder counter failed once: no more reminders
    bool wasNormal_ = false;        // the frame's state at the last fitting was restored
    void StartPrintScreenWatcher();
    bool printScreenAsking_ = false;  // one request per picture
    bool clipboardToLookAt_ = true;   // the clipboard changed since the watcher last looked
};

// Places form (its size in twips as it stands) by the centring rules: no parent, a frame
// parent, or any other parent; extraTop in twips.
void CenterForm(QWidget* form, QWidget* parent = nullptr, short extraTop = 0);

// The frame in force (null before start-up); other windows reach the tip area through it.
MDILookwise* Frame();

}  // namespace lw
