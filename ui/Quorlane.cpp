// The program's entry: its name and version, the command line, the application object, its
// title, the main window, the message loop.

#include "platform/qt/Application.h"
#include "ui/CommandLine.h"
#include "ui/Main.h"
#include "ui/Render.h"

int main(int AArgc, char** AArgv)
{
    QCoreApplication::setApplicationName(QStringLiteral("quorlane"));
    QCoreApplication::setApplicationVersion(QStringLiteral(QUORLANE_VERSION));
    if (const std::optional<int> Status = quorlane::AnswerBeforeStart(AArgc, AArgv))
        return *Status;
    if (quorlane::AsksForRender(AArgc, AArgv))
        return quorlane::RunRender(AArgc, AArgv);
    std::optional<quorlane::TStartWatch> Watch(std::in_place);
    quorlane::TApplication Application(AArgc, AArgv);
    Watch.reset();
    if (const std::optional<int> Status
        = quorlane::ProcessCommandLine(QCoreApplication::arguments()))
        return *Status;
    Application.SetTitle(QStringLiteral("Quorlane"));
    quorlane::TForm1 Form;
    Form.show();
    return Application.Run();
}
