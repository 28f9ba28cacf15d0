#pragma once

// What the tests of a slider's sweep share: the built program run as from a plain terminal, the
// files it leaves, the animation as Qt's GIF reader composes it, and a fresh folder and window for
// every test. Start() (a test's init calls it; a failed check in it fails that test) makes the
// folder and opens the window, whose long commands then show no progress unless a test asks;
// Finish() closes both.

#include "tests/ui/WindowFixture.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace quorlane::testing::sweep {

// The environment of a plain terminal: no display, no platform.
[[nodiscard]] QProcessEnvironment Terminal();

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// AProgram run to its end in Terminal(); a run that has not ended after two minutes is killed and
// has the exit code -1, as has a crash.
[[nodiscard]] TRun Run(const QString& AProgram, const QStringList& AArguments);
// The built program run so.
[[nodiscard]] TRun Quorlane(const QStringList& AArguments);

// The names in AFolder, hidden ones too.
[[nodiscard]] QStringList Contents(const QString& AFolder);
// AFile's bytes; none when it cannot be read.
[[nodiscard]] QByteArray ContentOf(const QString& AFile);
void WriteFile(const QString& AFile, const QByteArray& AData);

struct TAnimation {
    QList<QImage> Frames;
    QList<int> Delays; // in milliseconds
    int Loops = -2; // as QImageReader tells it: -1 for ever
};

// The animation as Qt's GIF reader composes it.
[[nodiscard]] TAnimation ReadWithQt(const QString& AFile);

class TSweepFixture : public TWindowFixture {
protected:
    void Start();
    void Finish();

    std::optional<QTemporaryDir> FFolder;
};

} // namespace quorlane::testing::sweep
