/*
 * Starts the binary named by the macro QUORLANE_BINARY through RunToItsEnd(), and cuts printed
 * bytes into lines to compare with expected lists.
 */
#include "tests/ui/RenderFixture.h"

#include <QString>

namespace quorlane::testing::render {

TRun Run(const QStringList& AArguments, const QProcessEnvironment& AEnvironment)
{
    return RunToItsEnd(QStringLiteral(QUORLANE_BINARY), AArguments, AEnvironment);
}

QStringList Lines(const QByteArray& AText)
{
    return QString::fromLocal8Bit(AText).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

} // namespace quorlane::testing::render
