// What a save of the picture does with the disk and with the signals that end the program, seen
// from the system's side: the test binary stands in for the C library's open, open64, write and
// fsync, so that it sees every sync and where it falls, can refuse unnamed temporary files as FUSE
// mounts and NTFS disks do, and can hold a child process in the middle of a save until a real
// signal has been sent to it. And the save's progress, as a user sees it in a long save.

// The calls below replace the C library's own; the fortified inline forms would stand in the way.
#undef _FORTIFY_SOURCE

#include "platform/qt/Application.h"
#include "tests/support/VisibleWindows.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Main.h"

#include <QAbstractEventDispatcher>
#include <QAction>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QProgressDialog>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdarg>
#include <cstdio>
#include <fcntl.h>
#include <functional>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>
#include <vector>

namespace {

// A sync as the test saw it.
struct TSync {
    bool Folder = false;
    ino_t Inode = 0;
    off_t Size = 0; // of the synced file
    QByteArray Target; // what the target file held at that moment
};

struct TProbe {
    // O_TMPFILE is refused as a file system without unnamed files refuses it.
    bool NoUnnamedFiles = false;
    // When not empty: the first write to a file in this folder waits until standard input ends.
    std::string StopInFolder;
    bool Stopped = false;
    // When not empty: every sync is noted, with what this file holds then.
    QString Target;
    std::vector<TSync> Syncs;
    // When set: called at every sync of a file that is no folder.
    std::function<void()> OnFileSync;
};

TProbe& Probe()
{
    static TProbe Instance;
    return Instance;
}

bool IsIn(int AFd, const std::string& AFolder)
{
    char Link[4096];
    const std::string Path = "/proc/self/fd/" + std::to_string(AFd);
    const ssize_t Length = ::readlink(Path.c_str(), Link, sizeof Link - 1);
    if (Length <= 0)
        return false;
    return std::string(Link, static_cast<std::size_t>(Length)).rfind(AFolder + '/', 0) == 0;
}

void Say(const char* AText)
{
    ::syscall(SYS_write, STDOUT_FILENO, AText, std::char_traits<char>::length(AText));
}

// Reads standard input until it ends: the parent's word that the child may go on.
void WaitForTheEndOfInput()
{
    for (;;) {
        char Byte;
        const long Read = ::syscall(SYS_read, STDIN_FILENO, &Byte, 1);
        if (Read > 0 || (Read < 0 && errno == EINTR))
            continue;
        return;
    }
}

int NoteSync(int AFd, long ASystemCall)
{
    TProbe& State = Probe();
    if (State.OnFileSync) {
        struct stat Status { };
        if (::fstat(AFd, &Status) == 0 && !S_ISDIR(Status.st_mode))
            State.OnFileSync();
    }
    if (!State.Target.isEmpty()) {
        struct stat Status { };
        if (::fstat(AFd, &Status) == 0) {
            QFile Target(State.Target);
            const QByteArray Content
                = Target.open(QIODevice::ReadOnly) ? Target.readAll() : QByteArray();
            State.Syncs.push_back(
                { S_ISDIR(Status.st_mode), Status.st_ino, Status.st_size, Content });
        }
    }
    return static_cast<int>(::syscall(ASystemCall, AFd));
}

} // namespace

extern "C" {

int open64(const char* AFile, int AFlags, ...);

int open(const char* AFile, int AFlags, ...)
{
    mode_t Mode = 0;
    if ((AFlags & O_CREAT) != 0 || (AFlags & O_TMPFILE) == O_TMPFILE) {
        va_list Arguments;
        va_start(Arguments, AFlags);
        Mode = static_cast<mode_t>(va_arg(Arguments, int));
        va_end(Arguments);
    }
    return open64(AFile, AFlags, Mode);
}

int open64(const char* AFile, int AFlags, ...)
{
    mode_t Mode = 0;
    if ((AFlags & O_CREAT) != 0 || (AFlags & O_TMPFILE) == O_TMPFILE) {
        va_list Arguments;
        va_start(Arguments, AFlags);
        Mode = static_cast<mode_t>(va_arg(Arguments, int));
        va_end(Arguments);
    }
    if (Probe().NoUnnamedFiles && (AFlags & O_TMPFILE) == O_TMPFILE) {
        errno = EOPNOTSUPP;
        return -1;
    }
    return static_cast<int>(::syscall(SYS_openat, AT_FDCWD, AFile, AFlags, Mode));
}

ssize_t write(int AFd, const void* AData, size_t ASize)
{
    TProbe& State = Probe();
    if (!State.StopInFolder.empty() && !State.Stopped && IsIn(AFd, State.StopInFolder)) {
        State.Stopped = true;
        Say("inside\n");
        WaitForTheEndOfInput();
    }
    return ::syscall(SYS_write, AFd, AData, ASize);
}

int fsync(int AFd)
{
    return NoteSync(AFd, SYS_fsync);
}

int fdatasync(int AFd)
{
    return NoteSync(AFd, SYS_fdatasync);
}

} // extern "C"

namespace quorlane {

namespace {

using namespace std::chrono_literals;

QStringList Contents(const QString& AFolder)
{
    QStringList Result;
    QDirIterator Entries(
        AFolder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    while (Entries.hasNext())
        Result << QFileInfo(Entries.next()).fileName();
    Result.sort();
    return Result;
}

QByteArray ContentOf(const QString& AFile)
{
    QFile File(AFile);
    return File.open(QIODevice::ReadOnly) ? File.readAll() : QByteArray();
}

void WriteFile(const QString& AFile, const QByteArray& AContent)
{
    QFile File(AFile);
    if (!File.open(QIODevice::WriteOnly) || File.write(AContent) != AContent.size())
        qFatal("cannot write %s", qPrintable(AFile));
}

const QByteArray PngSignature("\x89PNG\r\n\x1a\n", 8);

// The child: the program's window, saving to AFile as the user asks with Ctrl+S. With AStop it
// stops at the save's first write until its input ends; then it says "saved" and waits for its
// input to end once more.
int RunChild(int AArgc, char** AArgv)
{
    const bool Stop = qstrcmp(AArgv[2], "stop") == 0;
    // SIGQUIT would leave a core file where the test looks for what the save left.
    const rlimit NoCore { 0, 0 };
    ::setrlimit(RLIMIT_CORE, &NoCore);
    const QString File = QString::fromLocal8Bit(AArgv[3]);
    Probe().NoUnnamedFiles = true;
    if (Stop)
        Probe().StopInFolder = QFile::encodeName(QFileInfo(File).absolutePath()).toStdString();
    TApplication Application(AArgc, AArgv);
    Application.SetTitle(QStringLiteral("Quorlane"));
    Application.SetErrorDisplay(
        [](const QString& AText) { std::fprintf(stderr, "%s\n", qPrintable(AText)); });
    TForm1 Form;
    Form.show();
    if (!QTest::qWaitForWindowExposed(&Form))
        return 2;
    Form.SetFileNameQuery([File] { return File; });
    Form.findChild<QAction*>(QStringLiteral("SavePicture"))->trigger();
    Say("saved\n");
    WaitForTheEndOfInput();
    return 0;
}

} // namespace

class TSaveTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theNewPictureIsOnTheDiskBeforeItReplacesTheOld_data();
    void theNewPictureIsOnTheDiskBeforeItReplacesTheOld();
    void anEndSignalEndsTheProgramOnlyOnceTheSaveIsUndone_data();
    void anEndSignalEndsTheProgramOnlyOnceTheSaveIsUndone();
    void aLongSaveShowsItsProgressAndCanBeCancelled_data();
    void aLongSaveShowsItsProgressAndCanBeCancelled();
    void aCloseWhileTheNewPictureIsSyncedStopsTheSave();
    void aFifoIsWrittenIntoNotReplaced_data();
    void aFifoIsWrittenIntoNotReplaced();

private:
    void SaveTo(const QString& AFile);

    std::unique_ptr<QTemporaryDir> FFolder;
};

void TSaveTest::init()
{
    QVERIFY(Open());
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
}

void TSaveTest::cleanup()
{
    Probe() = TProbe();
    Close();
    FFolder.reset();
}

void TSaveTest::SaveTo(const QString& AFile)
{
    FForm->SetFileNameQuery([AFile] { return AFile; });
    QTest::keyClick(Control(QStringLiteral("ClearButton")), Qt::Key_S, Qt::ControlModifier);
}

void TSaveTest::theNewPictureIsOnTheDiskBeforeItReplacesTheOld_data()
{
    QTest::addColumn<bool>("Unnamed"); // temporary files without a name, as ext4 and tmpfs have
    QTest::addColumn<QString>("Name");
    // As long as a name can be (255 bytes): the temporary file's name must be shorter.
    const QString Longest = QString(251, QLatin1Char('a')) + QStringLiteral(".png");
    // 83 CJK characters of 3 bytes each and ".png": 253 bytes.
    const QString Chinese = QString(83, QChar(0x6F22)) + QStringLiteral(".png");
    QTest::newRow("unnamed temporary files") << true << "older.png";
    QTest::newRow("named temporary files only") << false << "older.png";
    QTest::newRow("unnamed, a name of 255 bytes") << true << Longest;
    QTest::newRow("named only, a name of 255 bytes") << false << Longest;
    QTest::newRow("named only, 83 CJK characters (253 bytes)") << false << Chinese;
}

void TSaveTest::theNewPictureIsOnTheDiskBeforeItReplacesTheOld()
{
    QFETCH(bool, Unnamed);
    QFETCH(QString, Name);
    const QString File = FFolder->filePath(Name);
    WriteFile(File, "older");
    Probe().NoUnnamedFiles = !Unnamed;
    Probe().Target = File;
    SaveTo(File);
    Probe().Target.clear();
    QVERIFY(FMessages.isEmpty());
    const QByteArray Saved = ContentOf(File);
    QVERIFY(Saved.startsWith(PngSignature));

    struct stat Folder { };
    QCOMPARE(::stat(QFile::encodeName(FFolder->path()).constData(), &Folder), 0);
    bool FileSynced = false;
    bool FolderSynced = false;
    for (const TSync& Sync : Probe().Syncs) {
        // The whole new picture synced while the old one is still in place.
        if (!Sync.Folder && Sync.Size == Saved.size() && Sync.Target == "older")
            FileSynced = true;
        // The folder synced once the new name points at the new picture.
        if (Sync.Folder && Sync.Inode == Folder.st_ino && Sync.Target == Saved && FileSynced)
            FolderSynced = true;
    }
    QVERIFY(FileSynced);
    QVERIFY(FolderSynced);
    QCOMPARE(Contents(FFolder->path()), QStringList { Name });
}

void TSaveTest::anEndSignalEndsTheProgramOnlyOnceTheSaveIsUndone_data()
{
    QTest::addColumn<int>("Signal");
    QTest::addColumn<bool>("Inside"); // sent in the middle of the save, or after it
    QTest::addColumn<QString>("Target");
    QTest::newRow("SIGTERM replacing a picture") << SIGTERM << true << "older.png";
    QTest::newRow("SIGINT replacing a picture") << SIGINT << true << "older.png";
    QTest::newRow("SIGTERM saving a new picture") << SIGTERM << true << "new.png";
    // A closed terminal or a dropped ssh session, Ctrl+\, and the user signals: each ends the
    // program by default, too.
    QTest::newRow("SIGHUP replacing a picture") << SIGHUP << true << "older.png";
    QTest::newRow("SIGQUIT replacing a picture") << SIGQUIT << true << "older.png";
    QTest::newRow("SIGUSR1 saving a new picture") << SIGUSR1 << true << "new.png";
    QTest::newRow("SIGHUP after the save") << SIGHUP << false << "older.png";
    QTest::newRow("SIGTERM after the save") << SIGTERM << false << "older.png";
    QTest::newRow("SIGINT after the save") << SIGINT << false << "older.png";
}

void TSaveTest::anEndSignalEndsTheProgramOnlyOnceTheSaveIsUndone()
{
    QFETCH(int, Signal);
    QFETCH(bool, Inside);
    QFETCH(QString, Target);
    const QDir Folder(FFolder->path());
    const QString Older = Folder.filePath(QStringLiteral("older.png"));
    WriteFile(Older, "older");
    const QString File = Folder.filePath(Target);

    QProcess Child;
    Child.setProgram(QCoreApplication::applicationFilePath());
    Child.setArguments({ QStringLiteral("--save-child"),
        Inside ? QStringLiteral("stop") : QStringLiteral("go"), File });
    Child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    Child.start();
    QVERIFY(Child.waitForStarted());
    const QByteArray Expected = Inside ? "inside\n" : "saved\n";
    while (!Child.canReadLine() && Child.state() == QProcess::Running)
        Child.waitForReadyRead(100);
    QCOMPARE(Child.readLine(), Expected);
    if (Inside) {
        // Stopped at its first write, into a temporary file that has a name from the start.
        const QStringList During = Contents(Folder.path());
        QCOMPARE(During.size(), 2);
        QVERIFY(During.at(0).startsWith(Target + '.') || During.at(1).startsWith(Target + '.'));
    }

    QCOMPARE(::kill(static_cast<pid_t>(Child.processId()), Signal), 0);
    if (Inside)
        Child.closeWriteChannel(); // the write goes on
    QVERIFY(Child.waitForFinished(10000));
    // Ended by the signal, as it would have been without a save.
    QCOMPARE(Child.exitStatus(), QProcess::CrashExit);
    QCOMPARE(Child.exitCode(), Signal);
    QCOMPARE(Child.readAll(), QByteArray());

    // Nothing of the save is left; the old picture is as it was, or replaced by the whole new one.
    QCOMPARE(Contents(Folder.path()), QStringList { QStringLiteral("older.png") });
    if (Inside)
        QCOMPARE(ContentOf(Older), QByteArray("older"));
    else
        QVERIFY(ContentOf(Older).startsWith(PngSignature));
}

void TSaveTest::aLongSaveShowsItsProgressAndCanBeCancelled_data()
{
    QTest::addColumn<bool>("Close"); // the window closed, as the window manager closes it
    QTest::newRow("Cancel") << false;
    QTest::newRow("the window's close") << true;
}

void TSaveTest::aLongSaveShowsItsProgressAndCanBeCancelled()
{
    QFETCH(bool, Close);
    // Every save is long enough here.
    FForm->SetProgressDelay(0ms);
    const QString File = FFolder->filePath(QStringLiteral("older.png"));
    WriteFile(File, "older");
    QString Title;
    QString Label;
    bool ColumnEnabled = true;
    int Asked = 0;
    bool Pressed = false;
    // Presses Cancel or closes the window, as a user does, once the dialog shows; before that,
    // tries another save.
    QMetaObject::Connection Watch;
    const auto Look = [&] {
        for (QProgressDialog* Dialog : testing::VisibleWindows<QProgressDialog>()) {
            if (Pressed)
                continue;
            Pressed = true;
            Title = Dialog->windowTitle();
            Label = Dialog->labelText();
            ColumnEnabled = Control(QStringLiteral("Panel1"))->isEnabled();
            FForm->findChild<QAction*>(QStringLiteral("SavePicture"))->trigger();
            auto* Cancel = Dialog->findChild<QPushButton*>();
            QVERIFY(Cancel != nullptr);
            QCOMPARE(Cancel->text(), QStringLiteral("Cancel"));
            if (Close)
                FForm->windowHandle()->close();
            else
                QTest::mouseClick(Cancel, Qt::LeftButton);
        }
    };
    Watch = connect(
        QAbstractEventDispatcher::instance(), &QAbstractEventDispatcher::awake, FForm.get(), Look);
    FForm->SetFileNameQuery([&] {
        ++Asked;
        return File;
    });
    QTest::keyClick(Control(QStringLiteral("ClearButton")), Qt::Key_S, Qt::ControlModifier);
    disconnect(Watch);

    QVERIFY(Pressed);
    QCOMPARE(Title, QStringLiteral("Quorlane"));
    QCOMPARE(Label, QStringLiteral("Saving the picture…"));
    QVERIFY(!ColumnEnabled);
    // One command at a time: the second save was refused.
    QCOMPARE(Asked, 1);
    // Cancelled: nothing said, nothing written, the old file kept.
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("older.png") });
    QCOMPARE(ContentOf(File), QByteArray("older"));
    QVERIFY(Control(QStringLiteral("Panel1"))->isEnabled());
    QCOMPARE(FForm->isVisible(), !Close);
    if (Close)
        return;

    // The next save goes to its end. (The offscreen platform leaves the closed dialog the active
    // window, where a window manager gives the activation back.)
    Pressed = true;
    FForm->activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(FForm.get()));
    QTest::keyClick(Control(QStringLiteral("ClearButton")), Qt::Key_S, Qt::ControlModifier);
    QCOMPARE(Asked, 2);
    QVERIFY(ContentOf(File).startsWith(PngSignature));
    QVERIFY(FMessages.isEmpty());
}

void TSaveTest::aCloseWhileTheNewPictureIsSyncedStopsTheSave()
{
    // The dialog shows from the start, as in a long save.
    FForm->SetProgressDelay(0ms);
    const QString File = FFolder->filePath(QStringLiteral("older.png"));
    WriteFile(File, "older");
    // The window manager's close, which comes while the picture is synced to the disk (a long
    // while for a huge one).
    Probe().OnFileSync = [this] {
        QMetaObject::invokeMethod(
            FForm.get(), [this] { FForm->windowHandle()->close(); }, Qt::QueuedConnection);
    };
    SaveTo(File);
    Probe().OnFileSync = nullptr;
    QCoreApplication::processEvents();

    QVERIFY(!FForm->isVisible());
    QVERIFY(FMessages.isEmpty());
    QCOMPARE(ContentOf(File), QByteArray("older"));
    QCOMPARE(Contents(FFolder->path()), QStringList { QStringLiteral("older.png") });
}

void TSaveTest::aFifoIsWrittenIntoNotReplaced_data()
{
    QTest::addColumn<bool>("Reader"); // a program that reads the FIFO, or none: then Cancel
    QTest::newRow("a FIFO with a reader") << true;
    QTest::newRow("a FIFO without one, and Cancel") << false;
}

void TSaveTest::aFifoIsWrittenIntoNotReplaced()
{
    QFETCH(bool, Reader);
    const QString Fifo = FFolder->filePath(QStringLiteral("pipe.png"));
    QCOMPARE(::mkfifo(QFile::encodeName(Fifo).constData(), 0600), 0);
    const QString Plain = FFolder->filePath(QStringLiteral("plain.png"));
    SaveTo(Plain);
    QVERIFY(ContentOf(Plain).startsWith(PngSignature));

    QProcess Cat;
    if (Reader) {
        Cat.start(QStringLiteral("cat"), { Fifo });
        QVERIFY(Cat.waitForStarted());
    } else {
        // The save waits for a reader as a shell would, with its progress and Cancel.
        FForm->SetProgressDelay(0ms);
    }
    bool Cancelled = false;
    const QMetaObject::Connection Watch = connect(QAbstractEventDispatcher::instance(),
        &QAbstractEventDispatcher::awake, FForm.get(), [&Cancelled] {
            for (QProgressDialog* Dialog : testing::VisibleWindows<QProgressDialog>()) {
                if (Cancelled)
                    continue;
                Cancelled = true;
                Dialog->cancel();
            }
        });
    SaveTo(Fifo);
    disconnect(Watch);

    QVERIFY2(FMessages.isEmpty(), qPrintable(FMessages.join(QLatin1Char('\n'))));
    struct stat Status { };
    QCOMPARE(::stat(QFile::encodeName(Fifo).constData(), &Status), 0);
    QVERIFY(S_ISFIFO(Status.st_mode));
    QCOMPARE(Contents(FFolder->path()).join(u' '), QStringLiteral("pipe.png plain.png"));
    if (Reader) {
        QVERIFY(Cat.waitForFinished(10000));
        QCOMPARE(Cat.readAllStandardOutput(), ContentOf(Plain));
    } else {
        QVERIFY(Cancelled);
    }
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    if (AArgc == 4 && qstrcmp(AArgv[1], "--save-child") == 0)
        return quorlane::RunChild(AArgc, AArgv);
    return quorlane::testing::RunWindowTests<quorlane::TSaveTest>(AArgc, AArgv);
}

#include "SaveTest.moc"
