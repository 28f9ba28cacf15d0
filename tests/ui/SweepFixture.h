#pragma once

// What the tests of a slider's sweep share besides the program's fixture: the built program run
// as from a plain terminal, the files it leaves, and the animation as Qt's GIF reader composes it.

#include "tests/ui/ProgramFixture.h"

#include <QByteArray>
#include <QImage>
#include <QList>
#include <QString>
#include <QStringList>

namespace quorlane::testing::sweep {

using testing::Terminal;
using testing::TRun;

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

} // namespace quorlane::testing::sweep
