#include "tests/ui/SweepFixture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QProcess>
#include <QTest>

#include <chrono>

namespace quorlane::testing::sweep {

QProcessEnvironment Terminal()
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    for (const char* Name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
        Environment.remove(QString::fromLatin1(Name));
    return Environment;
}

TRun Run(const QString& AProgram, const QStringList& AArguments)
{
    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    Process.start(AProgram, AArguments);
    TRun Result;
    if (!Process.waitForStarted() || !Process.waitForFinished(120000)) {
        Process.kill();
        Process.waitForFinished();
        qWarning("%s did not run to its end", qPrintable(AProgram));
        return Result;
    }
    if (Process.exitStatus() == QProcess::NormalExit)
        Result.ExitCode = Process.exitCode();
    Result.Out = Process.readAllStandardOutput();
    Result.Err = Process.readAllStandardError();
    return Result;
}

TRun Quorlane(const QStringList& AArguments)
{
    return Run(QStringLiteral(QUORLANE_BINARY), AArguments);
}

QStringList Contents(const QString& AFolder)
{
    return QDir(AFolder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries | QDir::Hidden);
}

QByteArray ContentOf(const QString& AFile)
{
    QFile File(AFile);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteFile(const QString& AFile, const QByteArray& AData)
{
    QFile File(AFile);
    QVERIFY(File.open(QIODevice::WriteOnly) && File.write(AData) == AData.size());
}

TAnimation ReadWithQt(const QString& AFile)
{
    TAnimation Animation;
    QImageReader Reader(AFile, "gif");
    Animation.Loops = Reader.loopCount();
    for (QImage Frame = Reader.read(); !Frame.isNull(); Frame = Reader.read()) {
        Animation.Frames.append(Frame);
        Animation.Delays.append(Reader.nextImageDelay());
    }
    return Animation;
}

void TSweepFixture::Start()
{
    FFolder.emplace();
    QVERIFY(FFolder->isValid());
    QVERIFY(Open());
    FForm->SetProgressDelay(std::chrono::hours(1));
}

void TSweepFixture::Finish()
{
    Close();
    FFolder.reset();
}

} // namespace quorlane::testing::sweep
