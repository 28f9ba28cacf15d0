#pragma once

// What the tests of the built program share: the environment of a plain terminal to run it in,
// what a run gives back, and a fresh folder and window for every test, to hold the files and to
// hold its pictures against. Start() (a test's init calls it; a failed check in it fails that
// test) makes the folder and opens the window, whose long commands then show no progress unless a
// test asks; Finish() closes both.

#include "tests/ui/WindowFixture.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <optional>

namespace quorlane::testing {

// The environment of a plain terminal: no display, no platform, whatever else the session has.
[[nodiscard]] QProcessEnvironment Terminal();

struct TRun {
    int ExitCode = -1;
    QByteArray Out;
    QByteArray Err;
};

// AProgram run to its end with AArguments in AEnvironment; a run that has not ended after two
// minutes is killed and has the exit code -1, as has a crash.
[[nodiscard]] TRun RunToItsEnd(const QString& AProgram, const QStringList& AArguments,
    const QProcessEnvironment& AEnvironment);

class TProgramFixture : public TWindowFixture {
protected:
    void Start();
    void Finish();
    // Resizes the window until its drawing area's inside has ASize; false when it cannot.
    [[nodiscard]] bool ResizeAreaTo(const QSize& ASize);

    std::optional<QTemporaryDir> FFolder;
};

} // namespace quorlane::testing
