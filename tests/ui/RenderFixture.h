#pragma once

// What the tests of `quorlane --render` share besides the program's fixture: the built program
// run to its end, and its output in lines.

#include "tests/ui/ProgramFixture.h"

#include <QByteArray>
#include <QProcessEnvironment>
#include <QStringList>

namespace quorlane::testing::render {

using testing::Terminal;
using testing::TRun;

// The built program run to its end with AArguments in AEnvironment; a run that has not ended
// after two minutes is killed and has the exit code -1, as has a crash.
[[nodiscard]] TRun Run(
    const QStringList& AArguments, const QProcessEnvironment& AEnvironment = Terminal());
// AText's lines, in the locale's encoding, without the empty ones.
[[nodiscard]] QStringList Lines(const QByteArray& AText);

} // namespace quorlane::testing::render
