// Starts either Quorlane's window or a minimal Qt window the same way, and quits as soon as the
// window's first paint (its children's included) is finished. Given the moment the process was
// launched (nanoseconds of the realtime clock, as `date +%s%N` prints them), it prints the
// microseconds from then to the end of that paint: bench/startup runs both alternately.

#include "platform/qt/Application.h"
#include "ui/Main.h"

#include <QEvent>
#include <QWidget>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

// Reports and quits once the watched window's first paint is done. Watched through the whole
// application: a window whose children are all opaque is never painted itself, only they are.
class TFirstPaint final : public QObject {
public:
    TFirstPaint(const QWidget& AWindow, long long ALaunchedAt)
        : FWindow(AWindow)
        , FLaunchedAt(ALaunchedAt)
    { }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        const auto* Widget = qobject_cast<QWidget*>(AWatched);
        if (AEvent->type() == QEvent::Paint && !FSeen && Widget != nullptr
            && Widget->window() == &FWindow) {
            FSeen = true;
            // Queued, so that it runs once the window and its children have painted in this pass.
            QMetaObject::invokeMethod(
                this, [this] { Finish(); }, Qt::QueuedConnection);
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    void Finish()
    {
        const auto Now = std::chrono::duration_cast<std::chrono::nanoseconds>(
            std::chrono::system_clock::now().time_since_epoch())
                             .count();
        if (FLaunchedAt > 0)
            std::printf("%lld\n", (Now - FLaunchedAt) / 1000);
        QCoreApplication::quit();
    }

    const QWidget& FWindow;
    long long FLaunchedAt;
    bool FSeen = false;
};

} // namespace

int main(int AArgc, char** AArgv)
{
    const bool Minimal = AArgc > 1 && std::strcmp(AArgv[1], "minimal") == 0;
    quorlane::TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    std::unique_ptr<QWidget> Window;
    if (Minimal) {
        Window = std::make_unique<QWidget>();
        Window->resize(671, 502);
    } else {
        Window = std::make_unique<quorlane::TForm1>();
    }
    TFirstPaint Watch(*Window, AArgc > 2 ? std::atoll(AArgv[2]) : 0);
    QCoreApplication::instance()->installEventFilter(&Watch);
    Window->show();
    return Application.Run();
}
