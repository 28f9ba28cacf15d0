// The program's entry: the application object, its title, the main window, the message loop.

#include "Application.h"
#include "Main.h"

int main(int AArgc, char** AArgv)
{
    quorlane::TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    quorlane::TForm1 Form;
    Form.show();
    return Application.Run();
}
