// The program as a user starts it from a shell: the built binary run with a command line and an
// environment, and what it prints, how it ends, and whether it opened its window.
//
// Every run logs the window's painting (qt.widgets.painting), so a window shows in its standard
// error: a run that answers must end by itself and paint nothing; one that starts the window must
// paint it, and is then ended by the test.

#include <QFile>
#include <QObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QTest>

namespace {

enum class TEnvironment {
    Offscreen, // the headless platform, as the other tests have it
    NoDisplay, // no platform, no X11 or Wayland display: a shell over ssh, a build machine
    CLocale, // offscreen under LC_ALL=C, a locale without UTF-8 that Qt replaces with a warning
};

constexpr int OpensWindow = -1; // the expected outcome of a run that opens the window
const QString PaintedLine = QStringLiteral("Painting and flushing");

QString VersionLine()
{
    return QStringLiteral("^quorlane ")
        + QRegularExpression::escape(QStringLiteral(QUORLANE_VERSION)) + QStringLiteral("\n$");
}

// The usage as --help and every error print it: the usage line, then the options.
const QString UsagePattern
    = QStringLiteral("Usage: \\S*quorlane \\[options\\]\n(.|\n)*-h, --help(.|\n)*-v, --version");

QProcessEnvironment EnvironmentOf(TEnvironment AEnvironment)
{
    QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
    Environment.insert(
        QStringLiteral("QT_LOGGING_RULES"), QStringLiteral("qt.widgets.painting=true"));
    switch (AEnvironment) {
    case TEnvironment::Offscreen:
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        break;
    case TEnvironment::NoDisplay:
        for (const char* Name : { "QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY" })
            Environment.remove(QString::fromLatin1(Name));
        break;
    case TEnvironment::CLocale:
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        Environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
        break;
    }
    return Environment;
}

} // namespace

Q_DECLARE_METATYPE(TEnvironment)

class TCommandLineTest : public QObject {
    Q_OBJECT

private slots:
    void runs_data();
    void runs();
    void theWindowsClassNamesItsDesktopEntry();
};

void TCommandLineTest::runs_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<TEnvironment>("Environment");
    QTest::addColumn<int>("ExitCode");
    QTest::addColumn<QString>("Stdout");
    QTest::addColumn<QString>("Stderr");

    using E = TEnvironment;
    const QString Version = VersionLine();
    const QString Usage = QLatin1Char('^') + UsagePattern;
    const QString Empty = QStringLiteral("^$");
    const QString Any;
    auto Error = [](const QString& AMessage) {
        return QStringLiteral("^(.|\n)*quorlane: ") + QRegularExpression::escape(AMessage)
            + QLatin1Char('\n') + UsagePattern;
    };

    // clang-format off
    QTest::newRow("--version") << QStringList{ "--version" } << E::Offscreen << 0 << Version << Any;
    QTest::newRow("-v, no display") << QStringList{ "-v" } << E::NoDisplay << 0 << Version << Empty;
    QTest::newRow("--version, LC_ALL=C") << QStringList{ "--version" } << E::CLocale << 0 << Version << Any;
    QTest::newRow("--version beside an argument") << QStringList{ "--version", "x" } << E::Offscreen << 0 << Version << Any;
    QTest::newRow("--help") << QStringList{ "--help" } << E::Offscreen << 0 << Usage << Any;
    QTest::newRow("-h, no display") << QStringList{ "-h" } << E::NoDisplay << 0 << Usage << Empty;
    QTest::newRow("--help-all lists Qt's options") << QStringList{ "--help-all" } << E::Offscreen << 0
        << QStringLiteral("^Usage: (.|\n)*--platform <platformName(.|\n)*--reverse") << Any;
    QTest::newRow("--help-all, no display") << QStringList{ "--help-all" } << E::NoDisplay << 0
        << QStringLiteral("^Usage: (.|\n)*--platform <platformName(.|\n)*--reverse") << Any;
    QTest::newRow("-platform offscreen --version, no display") << QStringList{ "-platform", "offscreen", "--version" }
        << E::NoDisplay << 0 << Version << Any;
    QTest::newRow("-style fusion -reverse --help") << QStringList{ "-style", "fusion", "-reverse", "--help" }
        << E::Offscreen << 0 << Usage << Any;

    QTest::newRow("--bogus") << QStringList{ "--bogus" } << E::Offscreen << 1 << Empty
        << Error(QStringLiteral("Unknown option 'bogus'."));
    QTest::newRow("--bogus, LC_ALL=C") << QStringList{ "--bogus" } << E::CLocale << 1 << Empty
        << Error(QStringLiteral("Unknown option 'bogus'."));
    QTest::newRow("-x beside -platform offscreen, no display") << QStringList{ "-platform", "offscreen", "-x" }
        << E::NoDisplay << 1 << Empty << Error(QStringLiteral("Unknown option 'x'."));
    QTest::newRow("-style without its name") << QStringList{ "-style" } << E::Offscreen << 1 << Empty
        << Error(QStringLiteral("Unknown option 'style'."));
    QTest::newRow("--version=2") << QStringList{ "--version=2" } << E::Offscreen << 1 << Empty
        << Error(QStringLiteral("Unexpected value after '--version'."));
    QTest::newRow("an argument") << QStringList{ "pattern.png" } << E::Offscreen << 1 << Empty
        << Error(QStringLiteral("Unexpected argument 'pattern.png'."));
    QTest::newRow("an argument in UTF-8, LC_ALL=C") << QStringList{ QStringLiteral("Moiré.png") } << E::CLocale << 1
        << Empty << Error(QStringLiteral("Unexpected argument 'Moiré.png'."));
    QTest::newRow("-- --version") << QStringList{ "--", "--version" } << E::Offscreen << 1 << Empty
        << Error(QStringLiteral("Unexpected argument '--version'."));

    QTest::newRow("--render x.png --help") << QStringList{ "--render", "x.png", "--help" } << E::NoDisplay << 0
        << QStringLiteral("^Usage: (.|\n)*--render <file>(.|\n)*--stats") << Empty;
    QTest::newRow("--render without its file") << QStringList{ "--render" } << E::NoDisplay << 1 << Empty
        << Error(QStringLiteral("Missing value after '--render'."));
    QTest::newRow("--size without --render") << QStringList{ "--size", "5x5" } << E::NoDisplay << 1 << Empty
        << Error(QStringLiteral("The option '--render FILE' is missing."));
    QTest::newRow("--render -, no display") << QStringList{ "--render", "-" } << E::NoDisplay << 0
        << QStringLiteral("^.PNG\\r\\n") << Empty;

    // Without a display the application object cannot start; a wrong command line is still told.
    QTest::newRow("--bogus, no display") << QStringList{ "--bogus" } << E::NoDisplay << 1 << Empty
        << Error(QStringLiteral("Unknown option 'bogus'."));
    QTest::newRow("an argument, no display") << QStringList{ "extra" } << E::NoDisplay << 1 << Empty
        << Error(QStringLiteral("Unexpected argument 'extra'."));
    QTest::newRow("--version --bogus, no display") << QStringList{ "--version", "--bogus" } << E::NoDisplay << 1
        << Empty << Error(QStringLiteral("Unknown option 'bogus'."));
    // The user's text is shown, never obeyed by the terminal: no title, no colour, no reversed line.
    QTest::newRow("an option that sets the title, no display") << QStringList{ "--\x1b]0;X\a" } << E::NoDisplay << 1
        << Empty << Error(QStringLiteral("Unknown option '\u241b]0;X\u2407'."));
    QTest::newRow("an argument with RLO and CSI") << QStringList{ QStringLiteral("\u202Egnp.\u009B2J") } << E::Offscreen << 1
        << Empty << Error(QStringLiteral("Unexpected argument '\uFFFDgnp.\u241b[2J'."));
    QTest::newRow("-- --version, no display") << QStringList{ "--", "--version" } << E::NoDisplay << 1 << Empty
        << Error(QStringLiteral("Unexpected argument '--version'."));
    QTest::newRow("-style fusion --bogus, no display") << QStringList{ "-style", "fusion", "--bogus" } << E::NoDisplay
        << 1 << Empty << Error(QStringLiteral("Unknown option 'bogus'."));
    QTest::newRow("-style fusion --version, no display") << QStringList{ "-style", "fusion", "--version" }
        << E::NoDisplay << 0 << Version << Empty;
    QTest::newRow("no arguments, no display") << QStringList{} << E::NoDisplay << 1 << Empty
        << QStringLiteral("^quorlane: cannot open a display \\([^\n]+\\)\n$");

    QTest::newRow("no arguments") << QStringList{} << E::Offscreen << OpensWindow << Empty << Any;
    QTest::newRow("--") << QStringList{ "--" } << E::Offscreen << OpensWindow << Empty << Any;
    QTest::newRow("-platform offscreen, no display") << QStringList{ "-platform", "offscreen" } << E::NoDisplay
        << OpensWindow << Empty << Any;
    // clang-format on
}

void TCommandLineTest::runs()
{
    QFETCH(QStringList, Arguments);
    QFETCH(TEnvironment, Environment);
    QFETCH(int, ExitCode);
    QFETCH(QString, Stdout);
    QFETCH(QString, Stderr);

    QProcess Process;
    Process.setProcessEnvironment(EnvironmentOf(Environment));
    Process.start(QStringLiteral(QUORLANE_BINARY), Arguments);
    QVERIFY2(Process.waitForStarted(), qPrintable(Process.errorString()));

    QString Out;
    QString Err;
    auto Read = [&] {
        Out += QString::fromUtf8(Process.readAllStandardOutput());
        Err += QString::fromUtf8(Process.readAllStandardError());
    };
    // Until the process ends or its window has painted: a window would keep it running.
    const bool Settled = QTest::qWaitFor(
        [&] {
            Read();
            return Process.state() == QProcess::NotRunning || Err.contains(PaintedLine);
        },
        30000);
    const bool Ended = Process.state() == QProcess::NotRunning;
    if (!Ended) {
        Process.kill();
        Process.waitForFinished();
    }
    Read();
    QVERIFY2(Settled, qPrintable(QStringLiteral("neither ended nor painted:\n") + Err));
    if (ExitCode == OpensWindow) {
        QVERIFY2(Err.contains(PaintedLine), qPrintable(QStringLiteral("no window:\n") + Err));
    } else {
        QVERIFY2(Ended && !Err.contains(QStringLiteral("qt.widgets.painting")),
            qPrintable(QStringLiteral("a window opened:\n") + Err));
        QCOMPARE(Process.exitStatus(), QProcess::NormalExit);
        QCOMPARE(Process.exitCode(), ExitCode);
    }
    QVERIFY2(QRegularExpression(Stdout).match(Out).hasMatch(), qPrintable(Out));
    QVERIFY2(QRegularExpression(Stderr).match(Err).hasMatch(), qPrintable(Err));
}

// On X11 (and under XWayland) a desktop finds a window's menu entry, and with it its name and
// icon, by the window's WM_CLASS, which the entry names as StartupWMClass. Read from outside, as
// the desktop reads it, on a display of the test's own.
void TCommandLineTest::theWindowsClassNamesItsDesktopEntry()
{
    QFile Entry(QStringLiteral(QUORLANE_DESKTOP_ENTRY));
    QVERIFY(Entry.open(QIODevice::ReadOnly | QIODevice::Text));
    const QRegularExpressionMatch Key = QRegularExpression(
        QStringLiteral("^StartupWMClass=(.*)$"), QRegularExpression::MultilineOption)
                                            .match(QString::fromUtf8(Entry.readAll()));
    QVERIFY2(Key.hasMatch(), "the desktop entry names no StartupWMClass");
    const QString Xvfb = QStandardPaths::findExecutable(QStringLiteral("Xvfb"));
    const QString Xprop = QStandardPaths::findExecutable(QStringLiteral("xprop"));
    if (Xvfb.isEmpty() || Xprop.isEmpty())
        QSKIP("needs Xvfb and xprop");

    // The window's WM_CLASS as xprop prints it, on a server of its own; empty when the program
    // could not reach the server, with what the two said in AFailure.
    const auto ClassOnAServerOfItsOwn = [&Xvfb, &Xprop](QString& AFailure) -> QString {
        // The server picks a display that is free and writes its number once it is ready. It
        // must not reset when its last client leaves: it would turn away whoever connects in that
        // moment, and xprop comes and goes while the program starts.
        QProcess Server;
        Server.start(Xvfb,
            { "-displayfd", "1", "-screen", "0", "640x480x24", "-nolisten", "tcp", "-noreset" });
        const auto StopServer = qScopeGuard([&Server] {
            Server.terminate();
            if (!Server.waitForFinished(5000))
                Server.kill();
        });
        if (!Server.waitForStarted()
            || !QTest::qWaitFor([&Server] { return Server.canReadLine(); }, 20000)) {
            AFailure = QString::fromLocal8Bit(Server.readAllStandardError());
            return {};
        }
        const QString Display = QLatin1Char(':') + QString::fromLatin1(Server.readLine().trimmed());
        QProcessEnvironment Environment = QProcessEnvironment::systemEnvironment();
        Environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
        Environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
        Environment.insert(QStringLiteral("DISPLAY"), Display);
        QProcess Program;
        Program.setProcessEnvironment(Environment);
        Program.start(QStringLiteral(QUORLANE_BINARY), QStringList {});
        const auto StopProgram = qScopeGuard([&Program] {
            Program.kill();
            Program.waitForFinished(5000);
        });
        QString Class;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                QProcess Look;
                Look.start(Xprop, { "-display", Display, "-name", "Quorlane", "WM_CLASS" });
                if (Look.waitForFinished(5000) && Look.exitCode() == 0)
                    Class = QString::fromUtf8(Look.readAllStandardOutput());
                return !Class.isEmpty() || Program.state() == QProcess::NotRunning;
            },
            20000));
        if (Class.isEmpty())
            AFailure = Display + QStringLiteral(": ")
                + QString::fromLocal8Bit(Program.readAllStandardError())
                + QString::fromLocal8Bit(Server.readAllStandardError());
        return Class;
    };
    QString Failure;
    const QString Class = ClassOnAServerOfItsOwn(Failure);
    QVERIFY2(!Class.isEmpty(), qPrintable(Failure));
    // WM_CLASS(STRING) = "instance", "class"
    const QRegularExpressionMatch Names = QRegularExpression(
        QStringLiteral("^WM_CLASS\\(STRING\\) = \"([^\"]*)\", \"([^\"]*)\"\n$"))
                                              .match(Class);
    QVERIFY2(Names.hasMatch(), qPrintable(Class));
    QCOMPARE(Names.captured(2), Key.captured(1));
    QCOMPARE(Names.captured(1), Key.captured(1));
}

QTEST_GUILESS_MAIN(TCommandLineTest)
#include "CommandLineTest.moc"
