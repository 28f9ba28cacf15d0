#include "platform/qt/Application.h"

#include "platform/qt/Accessibility.h"
#include "platform/qt/ErrorText.h"

#include <QKeyEvent>
#include <QMessageBox>
#include <QPointer>
#include <QProxyStyle>
#include <QShortcut>
#include <QWindow>

#include <array>
#include <vector>

namespace quorlane {

namespace {

// Hints show after the pointer has rested 500 ms on a control.
class THintStyle final : public QProxyStyle {
public:
    using QProxyStyle::QProxyStyle;

    int styleHint(StyleHint AHint, const QStyleOption* AOption, const QWidget* AWidget,
        QStyleHintReturn* AReturn) const override
    {
        if (AHint == SH_ToolTip_WakeUpDelay)
            return 500;
        return QProxyStyle::styleHint(AHint, AOption, AWidget, AReturn);
    }
};

// A window that takes the keyboard while a modal dialog blocks it gets no keys: Qt drops them. On
// X11 Qt hands such a focus to the dialog itself; on Wayland the compositor gives the keyboard to
// whatever window was clicked, the blocked main window too, and the dialog would answer no key
// until it is clicked. So the dialog asks for the activation back, as Qt does on X11, and since a
// compositor may refuse that (sway only marks the dialog urgent), the keys a dialog is answered
// with reach it meanwhile: an application-wide shortcut is still matched while a blocked window
// has the keyboard, and hands its key to the dialog's focus as the dialog would have had it.
class TModalKeys final : public QObject {
public:
    explicit TModalKeys(QApplication& AApplication)
        : QObject(&AApplication)
    {
        connect(&AApplication, &QGuiApplication::focusWindowChanged, this,
            &TModalKeys::FocusWindowChanged);
    }

private:
    static constexpr std::array<Qt::Key, 4> CRelayedKeys { Qt::Key_Return, Qt::Key_Enter,
        Qt::Key_Escape, Qt::Key_Space };

    void FocusWindowChanged(QWindow* AWindow) noexcept
    {
        try {
            Follow(AWindow);
        } catch (...) {
            // Without room for the shortcuts the dialog waits for a click, as it did before.
        }
    }

    void Follow(QWindow* AWindow)
    {
        QWidget* Dialog = QApplication::activeModalWidget();
        QWindow* DialogWindow = Dialog ? Dialog->windowHandle() : nullptr;
        const bool Blocked = AWindow && DialogWindow && IsBlockedBy(*AWindow, *DialogWindow);
        if (Dialog != FDialog) {
            SetRelaying(false);
            FRelays.clear();
            FDialog = Dialog;
        }
        if (Blocked) {
            DialogWindow->requestActivate();
            if (FRelays.empty())
                MakeRelays();
        }
        SetRelaying(Blocked);
    }

    static bool IsBlockedBy(const QWindow& AWindow, const QWindow& ADialog)
    {
        if (&AWindow == &ADialog || ADialog.isAncestorOf(&AWindow, QWindow::IncludeTransients))
            return false;
        if (ADialog.modality() == Qt::WindowModal)
            return AWindow.isAncestorOf(&ADialog, QWindow::IncludeTransients);
        return true;
    }

    void MakeRelays()
    {
        for (const Qt::Key Key : CRelayedKeys) {
            auto* Relay = new QShortcut(QKeySequence(Key), FDialog);
            Relay->setContext(Qt::ApplicationShortcut);
            Relay->setAutoRepeat(false);
            connect(Relay, &QShortcut::activated, this, [this, Key] { RelayKey(Key); });
            FRelays.emplace_back(Relay);
        }
    }

    void SetRelaying(bool AOn)
    {
        for (const QPointer<QShortcut>& Relay : FRelays)
            if (Relay)
                Relay->setEnabled(AOn);
    }

    void RelayKey(Qt::Key AKey)
    {
        // The key sent on passes through the shortcuts again; the dialog may be gone after it.
        SetRelaying(false);
        if (FDialog)
            HandKey(*FDialog, AKey);
        FocusWindowChanged(QGuiApplication::focusWindow());
    }

    // A press and its release, as a button needs both for Space.
    static void HandKey(QWidget& ADialog, Qt::Key AKey)
    {
        const QString Text = AKey == Qt::Key_Space ? QStringLiteral(" ")
            : AKey == Qt::Key_Escape               ? QStringLiteral("\x1b")
                                                   : QStringLiteral("\r");
        QPointer<QWidget> Target = ADialog.focusWidget() ? ADialog.focusWidget() : &ADialog;
        QKeyEvent Press(QEvent::KeyPress, AKey, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(Target, &Press);
        if (!Target)
            return;
        QKeyEvent Release(QEvent::KeyRelease, AKey, Qt::NoModifier, Text);
        QCoreApplication::sendEvent(Target, &Release);
    }

    QPointer<QWidget> FDialog;
    std::vector<QPointer<QShortcut>> FRelays;
};

} // namespace

TApplication::TApplication(int& AArgc, char** AArgv)
    : QApplication(AArgc, AArgv)
{
    setStyle(new THintStyle(style()->name()));
    InstallAccessibility();
    new TModalKeys(*this);
}

std::unique_ptr<QMessageBox> TApplication::MakeBox(
    const QString& AText, QWidget* AParent, int AIcon, int AButtons) const
{
    auto Box = std::make_unique<QMessageBox>(static_cast<QMessageBox::Icon>(AIcon), FTitle,
        QString(), static_cast<QMessageBox::StandardButtons>(AButtons), AParent);
    // The user's own text may look like markup; it is shown as typed.
    Box->setTextFormat(Qt::PlainText);
    Box->setText(AText);
    return Box;
}

std::unique_ptr<QMessageBox> TApplication::MakeMessageBox(
    const QString& ABoxText, QWidget* AParent) const
{
    return MakeBox(ShownText(ABoxText), AParent, QMessageBox::Critical, QMessageBox::Ok);
}

bool TApplication::Ask(const QString& AQuestion, QWidget* AParent) const
{
    const std::unique_ptr<QMessageBox> Box
        = MakeBox(AQuestion, AParent, QMessageBox::Question, QMessageBox::Yes | QMessageBox::No);
    Box->setDefaultButton(QMessageBox::No);
    Box->setEscapeButton(QMessageBox::No);
    return Box->exec() == QMessageBox::Yes;
}

void TApplication::HandleException(std::exception_ptr AError) noexcept
{
    try {
        const QString Message = MessageOf(AError);
        if (FPaintDepth == 0) {
            Display(Message);
            return;
        }
        if (FPaintErrorPending)
            return;
        FPaintErrorPending = true;
        QMetaObject::invokeMethod(
            this,
            [this, Message] {
                Display(Message);
                FPaintErrorPending = false;
            },
            Qt::QueuedConnection);
    } catch (...) {
        // Nothing is left to report with; the program goes on.
    }
}

void TApplication::GuardOrDefer(const QObject* AControl, std::function<void()> AHandler) noexcept
{
    if (FCommandDepth == 0) {
        Guard(AHandler);
        return;
    }
    for (const TDeferred& Pending : FDeferred)
        if (Pending.Control == AControl)
            return;
    try {
        FDeferred.push_back({ AControl, std::move(AHandler) });
    } catch (...) {
        // Without room to remember it the change waits for the control's next one.
    }
}

void TApplication::ScheduleDeferred() noexcept
{
    try {
        // After the command's own events, from the message loop, never inside the ending command.
        QMetaObject::invokeMethod(
            this, [this] { RunDeferred(); }, Qt::QueuedConnection);
    } catch (...) { }
}

void TApplication::RunDeferred() noexcept
{
    // A command that started in between defers them again until it is over.
    if (FCommandDepth > 0)
        return;
    std::vector<TDeferred> Deferred;
    Deferred.swap(FDeferred);
    for (TDeferred& Pending : Deferred)
        GuardOrDefer(Pending.Control, std::move(Pending.Handler));
}

void TApplication::Display(const QString& AMessage) noexcept
{
    // The box runs an event loop of its own; no command may start from it.
    const TCommandScope ShowingBox(*this);
    try {
        if (FErrorDisplay)
            FErrorDisplay(BoxText(AMessage));
        else
            ShowMessageBox(BoxText(AMessage));
    } catch (...) { }
}

void TApplication::ShowMessageBox(const QString& AText) const
{
    MakeMessageBox(AText, activeWindow())->exec();
}

bool TApplication::notify(QObject* AReceiver, QEvent* AEvent)
{
    try {
        return QApplication::notify(AReceiver, AEvent);
    } catch (...) {
        HandleException(std::current_exception());
        return false;
    }
}

TApplication& Application() noexcept
{
    return *static_cast<TApplication*>(QCoreApplication::instance());
}

} // namespace quorlane
