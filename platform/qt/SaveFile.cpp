#include "platform/qt/SaveFile.h"

#include "platform/Errors.h"
#include "platform/qt/EndSignals.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QRandomGenerator>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <climits>
#include <fcntl.h>
#include <optional>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>
#include <utility>

namespace quorlane {

namespace {

// The encoder's way into the file: every write reaches the file at once, where its failure is
// seen and its reason kept, and the save's progress is asked after at every write, so that it can
// be cancelled in the middle of a long encoding.
class TSaveDevice final : public QIODevice {
public:
    TSaveDevice(int AHandle, const TSaveProgress& AProgress)
        : FHandle(AHandle)
        , FProgress(AProgress)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool Cancelled() const noexcept { return FCancelled; }
    // The system's reason when writing failed; empty when it did not.
    [[nodiscard]] const QString& FileError() const noexcept { return FFileError; }

protected:
    qint64 readData(char*, qint64) override { return -1; }

    qint64 writeData(const char* AData, qint64 ASize) override
    {
        if (TEndSignalsHeld::Caught() || (FProgress && !FProgress())) {
            FCancelled = true;
            return -1;
        }
        // A write cut short (the disk is full) says why only when it is tried again.
        for (qint64 Done = 0; Done < ASize;) {
            const ssize_t Written
                = ::write(FHandle, AData + Done, static_cast<std::size_t>(ASize - Done));
            if (Written < 0 && errno == EINTR)
                continue;
            if (Written <= 0) {
                FFileError = qt_error_string(Written < 0 ? errno : EIO);
                return -1;
            }
            Done += Written;
        }
        return ASize;
    }

private:
    const int FHandle;
    const TSaveProgress& FProgress;
    bool FCancelled = false;
    QString FFileError;
};

// Whether the file system takes no sync of this kind of file: then there is nothing to wait for.
bool SyncNotSupported(int AError)
{
    return AError == EINVAL || AError == ENOTSUP || AError == EROFS;
}

void SyncFolder(const QByteArray& AFolder)
{
    // Makes the rename itself durable. A folder that cannot be opened or synced (some file systems
    // refuse it) leaves the file in place all the same: nothing is reported.
    const int Handle = ::open(AFolder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Handle < 0)
        return;
    ::fsync(Handle);
    ::close(Handle);
}

// The descriptor that a name of the process's own open files stands for, as a shell reads
// /dev/stdout or /dev/fd/3: the file the caller's redirection opened, where the user means the
// file to go, appended where ">>" opened it. Nothing for any other name.
std::optional<int> DescriptorNamed(const QString& AFileName)
{
    if (AFileName == u"/dev/stdin")
        return 0;
    if (AFileName == u"/dev/stdout")
        return 1;
    if (AFileName == u"/dev/stderr")
        return 2;
    for (const QLatin1StringView Folder :
        { QLatin1StringView("/dev/fd/"), QLatin1StringView("/proc/self/fd/") }) {
        if (!AFileName.startsWith(Folder))
            continue;
        const QStringView Number = QStringView(AFileName).sliced(Folder.size());
        const bool Digits = !Number.isEmpty() && Number.size() <= 9
            && std::all_of(
                Number.begin(), Number.end(), [](QChar C) { return C >= u'0' && C <= u'9'; });
        if (Digits)
            return Number.toInt();
    }
    return std::nullopt;
}

// A name for the temporary file beside the target AName: the target's name, shortened where
// it must be so that the whole fits the folder's longest name, and a random suffix.
QByteArray TemporaryName(const QByteArray& AName, long ANameMax)
{
    static constexpr char Letters[]
        = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    constexpr qsizetype SuffixLength = 7; // a dot and six letters
    qsizetype Keep = std::min<qsizetype>(AName.size(), ANameMax - SuffixLength);
    // Never in the middle of a UTF-8 sequence: the name would show as garbage if it was left.
    while (Keep > 0 && Keep < AName.size() && (AName[Keep] & 0xC0) == 0x80)
        --Keep;
    QByteArray Name = AName.first(std::max<qsizetype>(Keep, 0));
    Name += '.';
    for (qsizetype I = 1; I < SuffixLength; ++I)
        Name += Letters[QRandomGenerator::global()->bounded(int { sizeof Letters - 1 })];
    return Name;
}

// Where a save writes. A regular file, or a name that is not there yet, is replaced: what is saved
// goes into a temporary file beside it (without a name where the file system has such files,
// else with one), which is renamed over the target once complete. Anything else is written into
// as a shell's redirection writes into it: a device (/dev/null), a FIFO, or a file the process
// already holds open (/dev/stdout); a socket or a folder is refused.
class TSaveTarget final {
public:
    enum class TOpening { Opened, Waiting };

    // AWhat names the kind of file in the errors raised.
    TSaveTarget(const QString& AFileName, const QString& AWhat)
        : FFileName(AFileName)
        , FWhat(AWhat)
    { }
    ~TSaveTarget()
    {
        if (FHandle >= 0)
            ::close(FHandle);
        if (!FTemporary.isEmpty())
            ::unlink(FTemporary.constData());
    }
    TSaveTarget(const TSaveTarget&) = delete;
    TSaveTarget& operator=(const TSaveTarget&) = delete;

    // Opens the target; Waiting while it is a FIFO that no one reads yet (a shell's redirection
    // would wait there too), so that the caller can look for a cancel and try again.
    [[nodiscard]] TOpening Open();
    [[nodiscard]] int Handle() const noexcept { return FHandle; }
    // Puts the written and synced file in the target's place.
    void Commit();

private:
    [[noreturn]] void Fail(int AError) const { Fail(qt_error_string(AError)); }
    [[noreturn]] void Fail(const QString& AReason) const
    {
        RaiseCannotSave(FFileName, FWhat, AReason);
    }
    void OpenTemporary(mode_t AKeptMode);

    const QString FFileName;
    const QString FWhat;
    int FHandle = -1;
    bool FReplaces = false;
    bool FUnnamed = false;
    QByteArray FTarget; // what is replaced, links followed
    QByteArray FFolder;
    long FNameMax = NAME_MAX;
    QByteArray FTemporary; // the temporary file's path while it has one
};

TSaveTarget::TOpening TSaveTarget::Open()
{
    if (const std::optional<int> Descriptor = DescriptorNamed(FFileName)) {
        const int Flags = ::fcntl(*Descriptor, F_GETFL);
        if (Flags < 0 || (Flags & O_ACCMODE) == O_RDONLY)
            Fail(QStringLiteral("the program holds no file open for writing by that name"));
        FHandle = ::fcntl(*Descriptor, F_DUPFD_CLOEXEC, 3);
        if (FHandle < 0)
            Fail(errno);
        return TOpening::Opened;
    }
    const QByteArray Name = QFile::encodeName(FFileName);
    struct stat Status { };
    if (::stat(Name.constData(), &Status) != 0) {
        if (errno != ENOENT)
            Fail(errno);
        // A new file, or a link to one that is not there: the name itself is replaced.
        FTarget = Name;
        OpenTemporary(0);
        return TOpening::Opened;
    }
    if (S_ISREG(Status.st_mode)) {
        FTarget = QFile::encodeName(QFileInfo(FFileName).canonicalFilePath());
        if (FTarget.isEmpty())
            FTarget = Name;
        OpenTemporary(Status.st_mode & 07777);
        return TOpening::Opened;
    }
    if (S_ISDIR(Status.st_mode))
        Fail(EISDIR);
    if (S_ISSOCK(Status.st_mode))
        Fail(QStringLiteral("it is a socket, which takes no file"));
    // Without waiting, so that the caller can be cancelled while a FIFO has no reader; the writes
    // block as a shell's would.
    FHandle = ::open(Name.constData(), O_WRONLY | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
    if (FHandle < 0 && errno == ENXIO && S_ISFIFO(Status.st_mode))
        return TOpening::Waiting;
    if (FHandle < 0)
        Fail(errno);
    ::fcntl(FHandle, F_SETFL, ::fcntl(FHandle, F_GETFL) & ~O_NONBLOCK);
    return TOpening::Opened;
}

void TSaveTarget::OpenTemporary(mode_t AKeptMode)
{
    FReplaces = true;
    const qsizetype Slash = FTarget.lastIndexOf('/');
    FFolder = Slash < 0 ? QByteArray(".") : Slash == 0 ? QByteArray("/") : FTarget.first(Slash);
    if (const long Max = ::pathconf(FFolder.constData(), _PC_NAME_MAX); Max > 0)
        FNameMax = Max;
    // Unnamed first: a crash, even SIGKILL, then leaves nothing behind.
    FHandle = ::open(FFolder.constData(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    FUnnamed = FHandle >= 0;
    for (int Try = 0; FHandle < 0 && Try < 100; ++Try) {
        const QByteArray Path = FFolder + '/' + TemporaryName(FTarget.sliced(Slash + 1), FNameMax);
        FHandle = ::open(Path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (FHandle >= 0)
            FTemporary = Path;
        else if (errno != EEXIST)
            Fail(errno);
    }
    if (FHandle < 0)
        Fail(EEXIST);
    // The file that replaces a file keeps who may read and write it.
    if (AKeptMode != 0)
        ::fchmod(FHandle, AKeptMode);
}

void TSaveTarget::Commit()
{
    if (!FReplaces) {
        const int Handle = std::exchange(FHandle, -1);
        if (::close(Handle) != 0 && errno != EINTR)
            Fail(errno);
        return;
    }
    const qsizetype Slash = FTarget.lastIndexOf('/');
    // An unnamed file gets its name beside the target first: a link cannot replace a file.
    for (int Try = 0; FUnnamed && FTemporary.isEmpty() && Try < 100; ++Try) {
        const QByteArray Path = FFolder + '/' + TemporaryName(FTarget.sliced(Slash + 1), FNameMax);
        const QByteArray Self = "/proc/self/fd/" + QByteArray::number(FHandle);
        if (::linkat(AT_FDCWD, Self.constData(), AT_FDCWD, Path.constData(), AT_SYMLINK_FOLLOW)
            == 0)
            FTemporary = Path;
        else if (errno != EEXIST)
            Fail(errno);
    }
    if (FTemporary.isEmpty())
        Fail(EEXIST);
    // Closed before the rename: a file system that reports a failed write only at the close
    // leaves the old file in place.
    if (::close(std::exchange(FHandle, -1)) != 0 && errno != EINTR)
        Fail(errno);
    if (::rename(FTemporary.constData(), FTarget.constData()) != 0)
        Fail(errno);
    FTemporary.clear();
    SyncFolder(FFolder);
}

} // namespace

void RaiseCannotSave(const QString& AFileName, const QString& AWhat, const QString& AReason)
{
    throw TError(QStringLiteral("Cannot save the %1 to '%2': %3")
                     .arg(AWhat, QDir::toNativeSeparators(AFileName), AReason)
                     .toStdString());
}

bool SaveFile(const QString& AFileName, const QString& AWhat, const TFileEncoder& AEncode,
    const TSaveProgress& AProgress, const std::function<void()>& ABeforeCommit)
{
    // Before the target: its temporary file is removed before a signal noted meanwhile ends the
    // program.
    const TEndSignalsHeld Signals;
    const auto Fail = [&](const QString& AReason) { RaiseCannotSave(AFileName, AWhat, AReason); };
    // Until the commit, and whenever the save fails, a target that is replaced is untouched, and
    // the temporary file is removed.
    TSaveTarget Target(AFileName, AWhat);
    while (Target.Open() == TSaveTarget::TOpening::Waiting) {
        if (TEndSignalsHeld::Caught() || (AProgress && !AProgress()))
            return false;
        // A reader comes when it comes; the look for it costs nothing meanwhile.
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    {
        // Encoded straight into the file: the encoded file is never held whole in memory.
        TSaveDevice Device(Target.Handle(), AProgress);
        QString EncoderError;
        const bool Written = AEncode(Device, EncoderError);
        if (Device.Cancelled())
            return false;
        if (!Device.FileError().isEmpty())
            Fail(Device.FileError());
        if (!Written)
            Fail(EncoderError);
    }
    // The data on the disk before the name points at it: otherwise a power cut soon after the
    // rename can leave an empty file where the old one was.
    if (::fsync(Target.Handle()) != 0 && !SyncNotSupported(errno))
        Fail(qt_error_string(errno));
    // The sync of a huge file takes a while; a cancel or a close meanwhile still counts.
    if (TEndSignalsHeld::Caught() || (AProgress && !AProgress()))
        return false;
    if (ABeforeCommit)
        ABeforeCommit();
    Target.Commit();
    return true;
}

} // namespace quorlane
