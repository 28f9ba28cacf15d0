// The application object's one-command guard: what it refuses, and what it follows later; and its
// message box, which answers the keyboard after a click on the window it blocks.

#include "platform/qt/Application.h"

#include "tests/support/Headless.h"

#include <QMessageBox>
#include <QObject>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <qpa/qwindowsysteminterface.h>

#include <functional>

namespace quorlane {

class TApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void aFollowerDeferredManyTimesDuringACommandRunsOnceAfterIt();
    void aCommandDuringACommandIsRefused();
    void theBoxAnswersAKeyTheWindowItBlocksGets_data();
    void theBoxAnswersAKeyTheWindowItBlocksGets();
    void theBoxAsksForTheActivationBack();
};

namespace {

// Shows the error box over a window of its own, runs AInside in the box's event loop, and returns
// whether the box was closed by then; one still open after five seconds is closed, so that a
// failing test never waits on it.
bool BoxClosed(const std::function<void(QWidget& AWindow, QWidget& ABox)>& AInside)
{
    QWidget Window;
    Window.resize(300, 200);
    Window.show();
    Window.activateWindow();
    if (!QTest::qWaitForWindowActive(&Window))
        return false;
    bool Closed = true;
    QTimer::singleShot(0, &Window, [&] {
        QWidget* Box = QApplication::activeModalWidget();
        if (Box)
            AInside(Window, *Box);
    });
    QTimer::singleShot(5000, &Window, [&] {
        if (auto* Box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            Closed = false;
            Box->done(QMessageBox::Cancel);
        }
    });
    Application().ShowMessageBox(QStringLiteral("'abc' is not a valid integer value."));
    return Closed;
}

// What a Wayland compositor does on a click on the blocked window: that window gets the keyboard,
// and the next key comes to it, before any activation the box asks for.
void ClickAwayAndPress(QWidget& AWindow, Qt::Key AKey, const QString& AText)
{
    QWindowSystemInterface::handleWindowActivated(AWindow.windowHandle(), Qt::MouseFocusReason);
    QWindowSystemInterface::handleKeyEvent(
        AWindow.windowHandle(), QEvent::KeyPress, AKey, Qt::NoModifier, AText);
    QWindowSystemInterface::handleKeyEvent(
        AWindow.windowHandle(), QEvent::KeyRelease, AKey, Qt::NoModifier, AText);
    QWindowSystemInterface::flushWindowSystemEvents();
}

} // namespace

void TApplicationTest::aFollowerDeferredManyTimesDuringACommandRunsOnceAfterIt()
{
    QObject Slider;
    QObject CheckBox;
    QStringList Runs;
    Application().Guard([&] {
        // A slider moved a hundred times while the command runs, a check box once.
        for (int I = 0; I < 100; ++I)
            Application().GuardOrDefer(&Slider, [&Runs] { Runs.append(QStringLiteral("slider")); });
        Application().GuardOrDefer(&CheckBox, [&Runs] { Runs.append(QStringLiteral("box")); });
        QVERIFY(Runs.isEmpty());
    });
    QTRY_COMPARE(Runs, (QStringList { QStringLiteral("slider"), QStringLiteral("box") }));
    // None is left behind for later.
    QCoreApplication::processEvents();
    QCOMPARE(Runs.size(), 2);
    // Once it has run, the next change is followed again.
    Application().Guard([&] {
        Application().GuardOrDefer(&Slider, [&Runs] { Runs.append(QStringLiteral("again")); });
    });
    QTRY_COMPARE(Runs.size(), 3);
    QCOMPARE(Runs.back(), QStringLiteral("again"));
}

void TApplicationTest::aCommandDuringACommandIsRefused()
{
    bool Inner = false;
    bool InnerRan = true;
    QVERIFY(Application().Guard([&] { InnerRan = Application().Guard([&] { Inner = true; }); }));
    QVERIFY(!InnerRan);
    QVERIFY(!Inner);
}

void TApplicationTest::theBoxAnswersAKeyTheWindowItBlocksGets_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::addColumn<QString>("text");
    QTest::newRow("Return") << Qt::Key_Return << QStringLiteral("\r");
    QTest::newRow("Enter") << Qt::Key_Enter << QStringLiteral("\r");
    QTest::newRow("Escape") << Qt::Key_Escape << QStringLiteral("\x1b");
    QTest::newRow("Space") << Qt::Key_Space << QStringLiteral(" ");
}

void TApplicationTest::theBoxAnswersAKeyTheWindowItBlocksGets()
{
    QFETCH(Qt::Key, key);
    QFETCH(QString, text);
    QVERIFY(BoxClosed([&](QWidget& AWindow, QWidget&) { ClickAwayAndPress(AWindow, key, text); }));
}

void TApplicationTest::theBoxAsksForTheActivationBack()
{
    bool Activated = false;
    QVERIFY(BoxClosed([&](QWidget& AWindow, QWidget& ABox) {
        QWindowSystemInterface::handleWindowActivated(AWindow.windowHandle(), Qt::MouseFocusReason);
        QWindowSystemInterface::flushWindowSystemEvents();
        // Granted at once by the headless platform, as by a compositor that honours it.
        Activated = QTest::qWaitFor(
            [&] { return QGuiApplication::focusWindow() == ABox.windowHandle(); }, 2000);
        qobject_cast<QMessageBox*>(&ABox)->done(QMessageBox::Ok);
    }));
    QVERIFY(Activated);
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    quorlane::testing::RunHeadlessUnlessTold();
    quorlane::TApplication Application(AArgc, AArgv);
    quorlane::TApplicationTest Test;
    return QTest::qExec(&Test, AArgc, AArgv);
}

#include "ApplicationTest.moc"
