// Starts either Quorlane's window or a minimal Qt window the same way, and quits as soon as the
// window has been painted once. bench/startup measures whole runs of both.

#include "Application.h"
#include "Main.h"

#include <QEvent>
#include <QWidget>

#include <cstring>
#include <memory>

namespace {

// Quits the application once the watched window's first paint is done.
class TFirstPaint final : public QObject {
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && !FSeen) {
            FSeen = true;
            // Queued, so that the children of the window paint in this pass too.
            QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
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
    TFirstPaint Watch;
    Window->installEventFilter(&Watch);
    Window->show();
    return Application.Run();
}
