// The application object's one-command guard: what it refuses, and what it follows later.

#include "platform/qt/Application.h"

#include "tests/support/Headless.h"

#include <QObject>
#include <QTest>

namespace quorlane {

class TApplicationTest : public QObject {
    Q_OBJECT

private slots:
    void aFollowerDeferredManyTimesDuringACommandRunsOnceAfterIt();
    void aCommandDuringACommandIsRefused();
};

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

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    quorlane::testing::RunHeadlessUnlessTold();
    quorlane::TApplication Application(AArgc, AArgv);
    quorlane::TApplicationTest Test;
    return QTest::qExec(&Test, AArgc, AArgv);
}

#include "ApplicationTest.moc"
