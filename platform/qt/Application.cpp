#include "platform/qt/Application.h"

#include "platform/qt/Accessibility.h"
#include "platform/qt/ErrorText.h"

#include <QMessageBox>
#include <QProxyStyle>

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

} // namespace

TApplication::TApplication(int& AArgc, char** AArgv)
    : QApplication(AArgc, AArgv)
{
    setStyle(new THintStyle(style()->name()));
    InstallAccessibility();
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
