#include "Application.h"

#include <QMessageBox>
#include <QProxyStyle>

#include <new>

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
    FErrorDisplay = [this](const QString& AText) { ShowMessageBox(AText); };
}

QString TApplication::MessageOf(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const std::exception& E) {
        return QString::fromUtf8(E.what());
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

QString TApplication::BoxText(const QString& AMessage)
{
    if (!AMessage.isEmpty() && AMessage.back() > QLatin1Char('.'))
        return AMessage + QLatin1Char('.');
    return AMessage;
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

void TApplication::Display(const QString& AMessage) noexcept
{
    // The box runs an event loop of its own; no command may start from it.
    const TCommandScope ShowingBox(*this);
    try {
        FErrorDisplay(BoxText(AMessage));
    } catch (...) { }
}

void TApplication::ShowMessageBox(const QString& AText) const
{
    QMessageBox Box(QMessageBox::Critical, FTitle, AText, QMessageBox::Ok, activeWindow());
    Box.exec();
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
