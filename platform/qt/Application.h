#pragma once

// The application object: initialisation (with the accessibility rules of Accessibility.h), the
// title, the message loop and the display of errors.
//
// No exception may pass through Qt code, so every event handler of ours runs inside a guard: an
// error that leaves the handler ends it there and is shown in a modal message box (its text as
// ErrorText.h makes it, as plain text, never as markup; the application title; the error icon; one
// OK button), and the program goes on. An error raised while a widget paints is
// shown once that paint has finished, so the box never opens inside a paint. notify() catches
// whatever still escapes, as the last line of defence.
//
// One command at a time: a command handler (Guard) that would start while another one, or a
// message box of ours, is still active is refused and does not run. Its event came through some
// event loop nested in the running command (a progress dialog's, a message box's), and running
// it there would change the state that command is working on. Paint handlers (GuardPaint) only
// read and draw, so they run at any time: a long command keeps its window painted.
//
// A modal dialog keeps the keyboard: when the window it blocks gets the keyboard (a click on it,
// which a Wayland compositor answers so), the dialog asks for the activation back, and until it
// has it, Return, Enter, Escape and Space reach the dialog's focus as if it had the keyboard.

#include <QApplication>
#include <QString>

#include <exception>
#include <functional>
#include <memory>
#include <vector>

class QMessageBox;

namespace quorlane {

class TApplication final : public QApplication {
    Q_OBJECT

public:
    // Receives the text of the message box; replaceable so that tests read it instead of a box.
    // An empty display is the message box itself.
    using TErrorDisplay = std::function<void(const QString& AText)>;

    TApplication(int& AArgc, char** AArgv);

    [[nodiscard]] QString Title() const { return FTitle; }
    void SetTitle(const QString& ATitle) { FTitle = ATitle; }

    // Runs the command handler AHandler unless a command or a message box is active; returns
    // whether it ran to its end. An error that left it has been shown by the time Guard returns,
    // and while its box is up the command still counts as active.
    template <typename THandler> bool Guard(THandler&& AHandler) noexcept
    {
        if (FCommandDepth > 0)
            return false;
        const TCommandScope Command(*this);
        return RunGuarded(std::forward<THandler>(AHandler));
    }

    // For a handler that only brings the window in line with the state of its control AControl (a
    // slider's read-out, a layer's visibility): runs it as Guard does, or, while a command or a
    // message box is active, once that is over. A control can change meanwhile (a screen reader
    // sets a slider without the blocked mouse), and the window must not stay out of line with it.
    // One run of AHandler is pending per control AControl at most: it reads the control's state
    // when it runs, so a slider moved a hundred times meanwhile is followed once.
    void GuardOrDefer(const QObject* AControl, std::function<void()> AHandler) noexcept;

    // Runs the paint handler AHandler, also during a command; returns whether it ran to its end.
    // What it raises is shown once the paint is over.
    template <typename THandler> bool GuardPaint(THandler&& AHandler) noexcept
    {
        const TPaintScope Painting(*this);
        return RunGuarded(std::forward<THandler>(AHandler));
    }

    void SetErrorDisplay(TErrorDisplay ADisplay) { FErrorDisplay = std::move(ADisplay); }

    // The display the program uses: a modal message box, with its own event loop.
    void ShowMessageBox(const QString& AText) const;

    // Asks AQuestion in a modal box of the same kind over AParent, with Yes and No (the default,
    // which Escape gives too); returns whether the answer was Yes. The question is shown as plain
    // text, as it is: a part that comes from the user goes through ShownText (ErrorText.h) first.
    [[nodiscard]] bool Ask(const QString& AQuestion, QWidget* AParent) const;

    // Runs the message loop until the last window closes.
    int Run() { return exec(); }

    bool notify(QObject* AReceiver, QEvent* AEvent) override;

private:
    // Shows the error (or queues it, while painting) through the error display.
    void HandleException(std::exception_ptr AError) noexcept;

    // The error box for ABoxText, as the error display shows it, over AParent.
    [[nodiscard]] std::unique_ptr<QMessageBox> MakeMessageBox(
        const QString& ABoxText, QWidget* AParent) const;
    // A box over AParent showing AText as plain text, of AIcon and with AButtons.
    [[nodiscard]] std::unique_ptr<QMessageBox> MakeBox(
        const QString& AText, QWidget* AParent, int AIcon, int AButtons) const;

    // Counts one level of a depth for as long as it lives.
    class TDepthScope {
    public:
        explicit TDepthScope(int& ADepth) noexcept
            : FDepth(ADepth)
        {
            ++FDepth;
        }
        ~TDepthScope() { --FDepth; }
        TDepthScope(const TDepthScope&) = delete;
        TDepthScope& operator=(const TDepthScope&) = delete;

    private:
        int& FDepth;
    };

    // While one of these lives, commands are refused; when the outermost one ends, the handlers
    // deferred meanwhile run.
    class TCommandScope {
    public:
        explicit TCommandScope(TApplication& AApplication) noexcept
            : FApplication(AApplication)
        {
            ++FApplication.FCommandDepth;
        }
        ~TCommandScope()
        {
            if (--FApplication.FCommandDepth == 0 && !FApplication.FDeferred.empty())
                FApplication.ScheduleDeferred();
        }
        TCommandScope(const TCommandScope&) = delete;
        TCommandScope& operator=(const TCommandScope&) = delete;

    private:
        TApplication& FApplication;
    };
    // While one of these lives, errors are held back until the paint is over.
    struct TPaintScope : TDepthScope {
        explicit TPaintScope(TApplication& AApplication) noexcept
            : TDepthScope(AApplication.FPaintDepth)
        { }
    };

    template <typename THandler> bool RunGuarded(THandler&& AHandler) noexcept
    {
        try {
            std::forward<THandler>(AHandler)();
            return true;
        } catch (...) {
            HandleException(std::current_exception());
            return false;
        }
    }

    void Display(const QString& AMessage) noexcept;
    void ScheduleDeferred() noexcept;
    void RunDeferred() noexcept;

    QString FTitle;
    TErrorDisplay FErrorDisplay;
    int FPaintDepth = 0;
    // Command handlers and message boxes active, each nested in the one before.
    int FCommandDepth = 0;
    struct TDeferred {
        const QObject* Control;
        std::function<void()> Handler;
    };
    std::vector<TDeferred> FDeferred;
    // A paint error waiting to be shown: the same failing paint repeats until the cause is gone,
    // and one box for it is enough.
    bool FPaintErrorPending = false;
};

// The one application object of the process.
[[nodiscard]] TApplication& Application() noexcept;

} // namespace quorlane
