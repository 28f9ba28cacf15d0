/*
 * Runs a program as a child process and gathers its exit code and output, and keeps the folder and
 * window its results are compared with. ResizeAreaTo() works on the window Start() opened, so it
 * comes after Start() and before Finish().
 */
#include "tests/ui/ProgramFixture.h"

#include "platform/qt/Panel.h"

#include <QProcess>
#include <QTest>

#include <chrono>

namespace quorlane::testing {

QProcessEnvironment Terminal()
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        Environment.remove(QString::fromLatin1(Name));
    return Environment;
}

TRun RunToItsEnd(
    const QString& AProgram, const QStringList& AArguments, const QProcessEnvironment& AEnvironment)
{
    QProcess Process;
    Process.setProcessEnvironment(AEnvironment);
    Process.start(AProgram, AArguments);
    TRun Result;
    // Both failures return the default TRun, exit code -1 with no output; the wait after kill()
    // lets the process end before QProcess is destroyed.
    if (!Process.waitForStarted() || !Process.waitForFinished(120000)) {
        Process.kill();
        Process.waitForFinished();
        qWarning("%s did not run to its end: %s", qPrintable(AProgram),
            qPrintable(Process.errorString()));
        return Result;
    }
    // A crash leaves ExitCode at -1 but keeps the output printed before it.
    if (Process.exitStatus() == QProcess::NormalExit)
        Result.ExitCode = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

void TProgramFixture::Start()
{
    FFolder.emplace();
    QVERIFY(FFolder->isValid());
    QVERIFY(Open());
    // The progress dialog changes nothing the picture shows; kept away, a long add is one step.
    FForm->SetProgressDelay(std::chrono::hours(1));
}

void TProgramFixture::Finish()
{
    Close();
    FFolder.reset();
}

bool TProgramFixture::ResizeAreaTo(const QSize& ASize)
{
    auto* Area = Control<TPanel>(QStringLiteral("Panel2"));
    // An inside of 480x470 asked to be 500x500 grows the window by 20x30; a negative difference
    // shrinks it.
    const QSize Missing = ASize - Area->Inside().size();
    FForm->resize(FForm->size() + Missing);
    return QTest::qWaitFor([&] { return Area->Inside().size() == ASize; }, 5000);
}

} // namespace quorlane::testing
