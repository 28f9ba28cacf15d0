/*
 * Runs programs to their end and reads or writes the files around them, keeping no state between
 * calls.
 */
#include "tests/ui/SweepFixture.h"

#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QTest>

namespace quorlane::testing::sweep {

TRun Run(const QString& AProgram, const QStringList& AArguments)
{
    return RunToItsEnd(AProgram, AArguments, Terminal());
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
    // A failed check returns from this function only, so the calling test runs on.
    QVERIFY(File.open(QIODevice::WriteOnly) && File.write(AData) == AData.size());
}

TAnimation ReadWithQt(const QString& AFile)
{
    TAnimation Animation;
    QImageReader Reader(AFile, "gif");
    Animation.Loops = Reader.loopCount();
    // A null image means the end or a read error alike, so a damaged file just yields fewer
    // frames.
    for (QImage Frame = Reader.read(); !Frame.isNull(); Frame = Reader.read()) {
        Animation.Frames.append(Frame);
        // Asked after read(), so Delays[i] is how long Frames[i] stays up.
        Animation.Delays.append(Reader.nextImageDelay());
    }
    return Animation;
}

} // namespace quorlane::testing::sweep
