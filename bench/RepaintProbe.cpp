// The window as a user has it, on a real display, for bench/fps: it opens Quorlane's window (at its
// size, or maximized), adds the given number of random points through the window's own command,
// gives the angle slider the keyboard focus and prints one line, "ready X Y" with the slider's
// centre in screen coordinates, once the window has painted them. From then on it counts the
// repaints of the transformed layer's paint box and the slider's changes; when the slider has
// not changed for two seconds it prints the repaints per second between the first change and the
// last repaint, and quits.
//
// Usage: repaint_probe POINTS [maximized]

#include "platform/qt/Application.h"
#include "ui/Main.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <QWidget>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

namespace {

class TRepaintCounter final : public QObject {
public:
    explicit TRepaintCounter(QSlider& ASlider)
        : FSlider(ASlider)
    {
        FQuiet.setSingleShot(true);
        FQuiet.setInterval(2000);
        connect(&FQuiet, &QTimer::timeout, this, [this] { Finish(); });
        connect(&ASlider, &QSlider::valueChanged, this, [this] {
            if (FChanges++ == 0) {
                FClock.start();
                FPaints = 0;
            }
            FQuiet.start();
        });
    }

protected:
    bool eventFilter(QObject* AWatched, QEvent* AEvent) override
    {
        if (AEvent->type() == QEvent::Paint && FChanges > 0) {
            ++FPaints;
            FLastPaint = FClock.nsecsElapsed();
        }
        return QObject::eventFilter(AWatched, AEvent);
    }

private:
    void Finish()
    {
        const double Seconds = static_cast<double>(FLastPaint) / 1e9;
        std::printf("changes %d repaints %d seconds %.3f repaints_per_second %.1f\n", FChanges,
            FPaints, Seconds, Seconds > 0 ? FPaints / Seconds : 0.0);
        std::fflush(stdout);
        QCoreApplication::quit();
    }

    QSlider& FSlider;
    QTimer FQuiet;
    QElapsedTimer FClock;
    int FChanges = 0;
    int FPaints = 0;
    qint64 FLastPaint = 0;
};

} // namespace

int main(int AArgc, char** AArgv)
{
    if (AArgc < 2) {
        std::fprintf(stderr, "usage: repaint_probe POINTS [maximized]\n");
        return 2;
    }
    const char* Points = AArgv[1];
    const bool Maximized = AArgc > 2 && std::strcmp(AArgv[2], "maximized") == 0;
    quorlane::TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    auto Window = std::make_unique<quorlane::TForm1>();
    Window->SetProgressDelay(std::chrono::hours(1));
    if (Maximized)
        Window->showMaximized();
    else
        Window->show();
    auto* Slider = Window->findChild<QSlider*>(QStringLiteral("TrackBarAngle"));
    auto* Area = Window->findChild<QWidget*>(QStringLiteral("PaintBox2"));
    TRepaintCounter Counter(*Slider);
    Area->installEventFilter(&Counter);
    // Once the window manager has placed and sized the window.
    QTimer::singleShot(1500, Window.get(), [&] {
        Window->findChild<QLineEdit*>(QStringLiteral("EditAddPoints"))
            ->setText(QString::fromLatin1(Points));
        Window->findChild<QPushButton*>(QStringLiteral("AddButton"))->click();
        Slider->setFocus(Qt::OtherFocusReason);
        Window->repaint();
        const QPoint Centre = Slider->mapToGlobal(Slider->rect().center());
        std::printf(
            "ready %d %d area %dx%d\n", Centre.x(), Centre.y(), Area->width(), Area->height());
        std::fflush(stdout);
    });
    return Application.Run();
}
