// The command lines `quorlane --render` refuses, and what it tells of them: the user's own text
// shown, never obeyed by the terminal.

#include "tests/ui/RenderFixture.h"

#include <QDir>
#include <QProcessEnvironment>
#include <QTest>

namespace quorlane {

namespace {

using namespace testing::render;

} // namespace

class TRenderRefusalsTest : public QObject, public testing::TProgramFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }
    void refuses_data();
    void refuses();
    void refusesWithoutItsFile();
    void showsTheUsersTextButNeverObeysIt_data();
    void showsTheUsersTextButNeverObeysIt();
};

void TRenderRefusalsTest::refuses_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Message");
    QTest::addColumn<bool>("WithUsage");

    // clang-format off
    QTest::newRow("--add abc") << QStringList { "--add", "abc" } << "'abc' is not a valid integer value." << false;
    QTest::newRow("--add ''") << QStringList { "--add", "" } << "'' is not a valid integer value." << false;
    QTest::newRow("--add '25 '") << QStringList { "--add", "25 " } << "'25 ' is not a valid integer value." << false;
    QTest::newRow("--add 2147483648") << QStringList { "--add", "2147483648" } << "'2147483648' is not a valid integer value." << false;
    QTest::newRow("--add 2147483647 (the seeds overflow it)") << QStringList { "--add", "2147483647" } << "Integer overflow." << false;
    QTest::newRow("--add -5") << QStringList { "--add", "-5" } << "The number of points to add cannot be negative." << false;
    QTest::newRow("--add 10 --add -1 (after a good add)") << QStringList { "--add", "10", "--add", "-1" } << "The number of points to add cannot be negative." << false;
    QTest::newRow("--size 0x0 --add 1") << QStringList { "--size", "0x0", "--add", "1" } << "The drawing area has no size, so no points can be added." << false;
    QTest::newRow("--size 0x0") << QStringList { "--size", "0x0" } << "The drawing area has no size, so it has no picture." << false;
    QTest::newRow("--size 0x5 --add 3") << QStringList { "--size", "0x5", "--add", "3" } << "The drawing area has no size, so it has no picture." << false;
    QTest::newRow("--size 500") << QStringList { "--size", "500" } << "--size: '500' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size -1x5") << QStringList { "--size", "-1x5" } << "--size: '-1x5' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size 16777216x1") << QStringList { "--size", "16777216x1" } << "--size: '16777216x1' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215." << false;
    QTest::newRow("--size ٥x٥ (Arabic digits)") << QStringList { "--size", QStringLiteral("٥x٥") } << QStringLiteral("--size: '٥x٥' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215.") << false;
    QTest::newRow("--angle ten") << QStringList { "--angle", "ten" } << "--angle: 'ten' is not a valid integer value." << false;
    QTest::newRow("--angle 1.5") << QStringList { "--angle", "1.5" } << "--angle: '1.5' is not a valid integer value." << false;
    QTest::newRow("--shift 5") << QStringList { "--shift", "5" } << "--shift: '5' is not two shifts in pixels, such as 10,-20." << false;
    QTest::newRow("--shift 5,y") << QStringList { "--shift", "5,y" } << "--shift: 'y' is not a valid integer value." << false;
    QTest::newRow("--hide both") << QStringList { "--hide", "both" } << "--hide: 'both' is not a layer: original or transformed." << false;
    QTest::newRow("--angle without its value") << QStringList { "--angle" } << "Missing value after '--angle'." << true;
    QTest::newRow("--clear=1") << QStringList { "--clear=1" } << "Unexpected value after '--clear'." << true;
    QTest::newRow("--stats twice") << QStringList { "--stats" } << "Option '--stats' is given more than once." << true;
    QTest::newRow("--render twice") << QStringList { "--render", "other.png" } << "Option '--render' is given more than once." << true;
    QTest::newRow("--bogus") << QStringList { "--bogus" } << "Unknown option 'bogus'." << true;
    QTest::newRow("an argument") << QStringList { "more.png" } << "Unexpected argument 'more.png'." << true;
    // clang-format on
}

void TRenderRefusalsTest::refuses()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Message);
    QFETCH(bool, WithUsage);

    const QString File = FFolder->filePath(QStringLiteral("refused.png"));
    const TRun Refused = Run(QStringList { "--render", File, "--stats" } + Arguments);
    QCOMPARE(Refused.ExitCode, 1);
    QCOMPARE(Refused.Out, QByteArray());
    const QString Err = QString::fromLocal8Bit(Refused.Err);
    const QString Expected = QStringLiteral("quorlane: ") + Message + QLatin1Char('\n');
    if (WithUsage)
        QVERIFY2(Err.startsWith(Expected + QStringLiteral("Usage: ")), qPrintable(Err));
    else
        QCOMPARE(Err, Expected);
    QCOMPARE(
        QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TRenderRefusalsTest::refusesWithoutItsFile()
{
    const TRun Refused = Run({ "--add", "5" });
    QCOMPARE(Refused.ExitCode, 1);
    QVERIFY2(Refused.Err.startsWith("quorlane: The option '--render FILE' is missing.\nUsage: "),
        Refused.Err.constData());
}

void TRenderRefusalsTest::showsTheUsersTextButNeverObeysIt_data()
{
    QTest::addColumn<QStringList>("Arguments");
    QTest::addColumn<QString>("Shown"); // what stands for the user's text in the message

    const QString Title = QStringLiteral("\x1b]0;X\a\x1b[2J");
    const QString TitleShown = QStringLiteral("\u241b]0;X\u2407\u241b[2J");
    // clang-format off
    QTest::newRow("--add: title, bell, clear") << QStringList { "--add", Title } << "'" + TitleShown + "' is not a valid integer value.";
    QTest::newRow("--add: RLO") << QStringList { "--add", QStringLiteral("\u202E52") } << QStringLiteral("'\uFFFD52' is not a valid integer value.");
    QTest::newRow("--add: C1 CSI and NEL") << QStringList { "--add", QStringLiteral("\u009B31m\u0085") } << QStringLiteral("'\u241b[31m\u241bE' is not a valid integer value.");
    QTest::newRow("--add: DEL and a newline") << QStringList { "--add", QStringLiteral("1\x7f\n2") } << QStringLiteral("'1\u2421\u240a2' is not a valid integer value.");
    QTest::newRow("--size") << QStringList { "--size", "\x1b[31m" } << QStringLiteral("--size: '\u241b[31m' is not a width and a height in pixels, such as 500x500, each from 0 to 16777215.");
    QTest::newRow("--hide") << QStringList { "--hide", "\x1b[31m" } << QStringLiteral("--hide: '\u241b[31m' is not a layer: original or transformed.");
    QTest::newRow("--shift") << QStringList { "--shift", "\x1b[31m" } << QStringLiteral("--shift: '\u241b[31m' is not two shifts in pixels, such as 10,-20.");
    QTest::newRow("an unknown option") << QStringList { "--\x1b[31m" } << QStringLiteral("Unknown option '\u241b[31m'.");
    QTest::newRow("an argument") << QStringList { "\u202Egnp.txt" } << QStringLiteral("Unexpected argument '\uFFFDgnp.txt'.");
    // The file's name in "Cannot save": the folder is not there.
    QTest::newRow("the file's name") << QStringList { "--render", "missing\x1b[2J/\u202E.png" } << QStringLiteral("Cannot save the picture to 'missing\u241b[2J/\uFFFD.png': ");
    // clang-format on
}

void TRenderRefusalsTest::showsTheUsersTextButNeverObeysIt()
{
    QFETCH(QStringList, Arguments);
    QFETCH(QString, Shown);

    // In the test's folder, where the relative name of the last row is looked for.
    QProcess Process;
    Process.setProcessEnvironment(Terminal());
    Process.setWorkingDirectory(FFolder->path());
    const QStringList Render = Arguments.contains(QStringLiteral("--render"))
        ? Arguments
        : QStringList { "--render", "refused.png" } + Arguments;
    Process.start(QStringLiteral(QUORLANE_BINARY), Render);
    QVERIFY(Process.waitForFinished(60000));
    QCOMPARE(Process.exitCode(), 1);
    const QByteArray Err = Process.readAllStandardError();
    // The message's line, the usage after it where it has one.
    const QString Line = QString::fromUtf8(Err.left(Err.indexOf('\n')));
    QVERIFY2(Line.startsWith(QStringLiteral("quorlane: ") + Shown), qPrintable(Line));
    // Not one control of C0 (a line's end aside), DEL or C1, nor a bidi control, anywhere.
    for (const char Byte : Err)
        QVERIFY2(Byte == '\n' || static_cast<unsigned char>(Byte) >= 0x20, Err.constData());
    for (const QChar C : QString::fromUtf8(Err)) {
        const char16_t Code = C.unicode();
        QVERIFY2(Code != 0x7F && (Code < 0x80 || Code > 0x9F), Err.constData());
        QVERIFY2(!(Code >= 0x202A && Code <= 0x202E) && !(Code >= 0x2066 && Code <= 0x2069)
                && Code != 0x200E && Code != 0x200F && Code != 0x061C,
            Err.constData());
    }
    QCOMPARE(
        QDir(FFolder->path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TRenderRefusalsTest>(AArgc, AArgv);
}

#include "RenderRefusalsTest.moc"
