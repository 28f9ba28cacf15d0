#include "Application.h"

#include "Errors.h"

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
}

QString TApplication::MessageOf(std::exception_ptr AError)
{
    try {
        std::rethrow_exception(AError);
    } catch (const std::bad_alloc&) {
        return QStringLiteral("Out of memory");
    } catch (const TError& E) {
        // The whole message: what() would end at a NUL in the user's text.
        return QString::fromStdString(E.Message());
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

QString TApplication::ShownText(const QString& ABoxText)
{
    QString Text = ABoxText;
    if (Text.size() > MaxShownLength) {
        qsizetype HeadEnd = MaxShownLength / 2;
        qsizetype TailStart = Text.size() - MaxShownLength / 2;
        // Never cut a character outside the basic plane in two.
        if (Text[HeadEnd - 1].isHighSurrogate())
            --HeadEnd;
        if (Text[TailStart].isLowSurrogate())
            ++TailStart;
        Text = Text.first(HeadEnd) + QChar(0x2026) + Text.sliced(TailStart);
    }
    QString Shown;
    Shown.reserve(Text.size() + Text.size() / MaxShownLine);
    qsizetype Run = 0; // characters since the last place where a line may break
    for (qsizetype I = 0; I < Text.size(); ++I) {
        QChar C = Text[I];
        // C0 controls have their symbols from U+2400 on, DEL at U+2421.
        if (C.unicode() < 0x20)
            C = QChar(0x2400 + C.unicode());
        else if (C.unicode() == 0x7F)
            C = QChar(0x2421);
        // A run without a space cannot be wrapped, and would make the box wider than the screen.
        if (Run >= MaxShownLine && !C.isLowSurrogate()) {
            Shown += QLatin1Char('\n');
            Run = 0;
        }
        Shown += C;
        Run = C.isSpace() ? 0 : Run + 1;
    }
    return Shown;
}

std::unique_ptr<QMessageBox> TApplication::MakeMessageBox(
    const QString& ABoxText, QWidget* AParent) const
{
    auto Box = std::make_unique<QMessageBox>(
        QMessageBox::Critical, FTitle, QString(), QMessageBox::Ok, AParent);
    // The user's own text may look like markup; it is shown as typed.
    Box->setTextFormat(Qt::PlainText);
    Box->setText(ShownText(ABoxText));
    return Box;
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

void TApplication::GuardOrDefer(std::function<void()> AHandler) noexcept
{
    if (FCommandDepth == 0) {
        Guard(AHandler);
        return;
    }
    try {
        FDeferred.push_back(std::move(AHandler));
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
    std::vector<std::function<void()>> Deferred;
    Deferred.swap(FDeferred);
    for (const std::function<void()>& Handler : Deferred)
        GuardOrDefer(Handler);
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
