#include "platform/qt/Picture.h"

#include "platform/Errors.h"
#include "platform/qt/Application.h"
#include "platform/qt/EndSignals.h"
#include "platform/qt/ErrorText.h"

#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QPainter>
#include <QSaveFile>
#include <QSettings>
#include <QStandardPaths>
#include <QWidget>

#include <array>
#include <cerrno>
#include <cmath>
#include <fcntl.h>
#include <unistd.h>

namespace quorlane {

namespace {

// 96 dots per inch, the resolution at which a logical pixel is a pixel.
constexpr double DotsPerMeterAtScale1 = 96 / 0.0254;

struct TPictureFormat {
    const char* Suffix; // in lower case
    const char* Format; // as QImageWriter names it
};

// PNG first: it is the default, and a name without a suffix gets it.
constexpr std::array PictureFormats { TPictureFormat { "png", "png" },
    TPictureFormat { "jpg", "jpeg" }, TPictureFormat { "jpeg", "jpeg" },
    TPictureFormat { "bmp", "bmp" } };

// The file dialog's choices, PNG first, each with the suffix that a name typed without one gets.
struct TDialogFormat {
    const char* Filter;
    const char* Suffix;
};

constexpr std::array DialogFormats { TDialogFormat { "PNG images (*.png)", "png" },
    TDialogFormat { "JPEG images (*.jpg *.jpeg)", "jpg" },
    TDialogFormat { "BMP images (*.bmp)", "bmp" } };

[[noreturn]] void RaiseCannotSave(const QString& AFileName, const QString& AReason)
{
    throw TError(QStringLiteral("Cannot save the picture to '%1': %2")
                     .arg(QDir::toNativeSeparators(AFileName), AReason)
                     .toStdString());
}

QByteArray FormatOf(const QString& AFileName)
{
    const QString Suffix = QFileInfo(AFileName).suffix().toLower();
    if (Suffix.isEmpty())
        return PictureFormats.front().Format;
    for (const TPictureFormat& Format : PictureFormats)
        if (Suffix == QLatin1String(Format.Suffix))
            return Format.Format;
    RaiseCannotSave(AFileName,
        QStringLiteral("a name ending in \".%1\" names no picture format this program writes; "
                       "use .png, .jpg, .jpeg or .bmp")
            .arg(Suffix));
}

// The encoder's way into the save file: every write reaches the file at once, where its failure
// is seen and its reason kept, and the save's progress is asked after at every write, so that it
// can be cancelled in the middle of a long encoding.
class TSaveDevice final : public QIODevice {
public:
    TSaveDevice(QSaveFile& AFile, const TSaveProgress& AProgress)
        : FFile(AFile)
        , FProgress(AProgress)
    {
        open(QIODevice::WriteOnly | QIODevice::Unbuffered);
    }

    [[nodiscard]] bool Cancelled() const noexcept { return FCancelled; }
    // The file's own reason when writing failed; empty when it did not.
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
            const qint64 Written = FFile.write(AData + Done, ASize - Done);
            if (Written <= 0) {
                FFileError = FFile.errorString();
                return -1;
            }
            Done += Written;
        }
        return ASize;
    }

private:
    QSaveFile& FFile;
    const TSaveProgress& FProgress;
    bool FCancelled = false;
    QString FFileError;
};

// Whether the file system takes no sync of this kind of file: then there is nothing to wait for.
bool SyncNotSupported(int AError)
{
    return AError == EINVAL || AError == ENOTSUP || AError == EROFS;
}

void SyncFolderOf(const QString& AFileName)
{
    // Makes the rename itself durable. A folder that cannot be opened or synced (some file systems
    // refuse it) leaves the picture in place all the same: nothing is reported.
    const QByteArray Folder = QFile::encodeName(QFileInfo(AFileName).absolutePath());
    const int Handle = ::open(Folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (Handle < 0)
        return;
    ::fsync(Handle);
    ::close(Handle);
}

// The folder proposed for the next save: the last one used in this run.
QString& LastFolder()
{
    static QString Folder;
    return Folder;
}

void KeepNoSettings()
{
    // Qt's file dialog reads and writes its history and view through QSettings of the user's
    // scope. A place that can hold no file (a path inside a device file) makes every such write
    // fail quietly and every read find nothing.
    const QString Nowhere = QStringLiteral("/dev/null/settings");
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, Nowhere);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, Nowhere);
}

// A white image of ASize device pixels; raises "Out of memory" when it cannot be allocated.
QImage WhitePicture(const QSize& ASize)
{
    QImage Image(ASize, QImage::Format_RGB32);
    if (Image.isNull())
        RaiseOutOfMemory();
    Image.fill(Qt::white);
    return Image;
}

// Marks AImage as drawn at ARatio device pixels to each logical one, so that a document places it
// at the size it has on the screen. Set once it is drawn: a painter would scale by the ratio.
void SetScale(QImage& AImage, qreal ARatio)
{
    AImage.setDevicePixelRatio(ARatio);
    const int DotsPerMeter = static_cast<int>(std::lround(DotsPerMeterAtScale1 * ARatio));
    AImage.setDotsPerMeterX(DotsPerMeter);
    AImage.setDotsPerMeterY(DotsPerMeter);
}

} // namespace

QImage BlankPicture(const QSize& ASize, qreal ARatio)
{
    if (ASize.isEmpty())
        return {};
    QImage Image = WhitePicture((QSizeF(ASize) * ARatio).toSize());
    SetScale(Image, ARatio);
    return Image;
}

QImage GrabPicture(QWidget& AWidget, const QRect& AArea)
{
    if (AArea.isEmpty())
        return {};
    const qreal Ratio = AWidget.devicePixelRatioF();
    QWidget& Window = *AWidget.window();
    const QRect InWindow(AWidget.mapTo(&Window, AArea.topLeft()), AArea.size());
    // The window's device pixels that the part paints: those whose centres lie inside it, as the
    // raster engine fills. At a fractional scale the part starts inside a device pixel; drawn on
    // its own it would start on a pixel's edge, and its dots would fall on other pixels than on
    // the screen.
    const auto FirstPixel
        = [Ratio](int ALogical) { return static_cast<int>(std::ceil(ALogical * Ratio - 0.5)); };
    const QPoint Origin(FirstPixel(InWindow.left()), FirstPixel(InWindow.top()));
    const QSize Size(FirstPixel(InWindow.left() + InWindow.width()) - Origin.x(),
        FirstPixel(InWindow.top() + InWindow.height()) - Origin.y());
    QImage Image = WhitePicture(Size);
    {
        // The window's own scale and offsets, in the window's device pixels less a whole number
        // of them: the same arithmetic as the window's backing store, and no buffer besides the
        // image.
        QPainter Painter(&Image);
        Painter.setTransform(QTransform(Ratio, 0, 0, Ratio, -Origin.x(), -Origin.y()));
        Window.render(&Painter, InWindow.topLeft(), QRegion(InWindow), QWidget::DrawChildren);
    }
    SetScale(Image, Ratio);
    return Image;
}

bool SavePicture(const QImage& AImage, const QString& AFileName, const TSaveProgress& AProgress)
{
    const QByteArray Format = FormatOf(AFileName);
    // Before the save file: its temporary file is removed before a signal noted meanwhile ends
    // the program.
    const TEndSignalsHeld Signals;
    // QSaveFile writes into a temporary file in the target's folder and renames it over the
    // target on commit; until then, and whenever it fails, the target is untouched, and a save
    // file that is not committed removes its temporary file.
    QSaveFile File(AFileName);
    // Unbuffered, so that every write reaches the file here, where its failure is seen: a last
    // buffered write would fail only as commit closes the file, and commit renames all the same,
    // which would put a truncated picture in the target's place.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        RaiseCannotSave(AFileName, File.errorString());
    {
        // Encoded straight into the file: the encoded picture is never held whole in memory.
        TSaveDevice Device(File, AProgress);
        QImageWriter Writer(&Device, Format);
        const bool Written = Writer.write(AImage);
        if (Device.Cancelled()) {
            File.cancelWriting();
            return false;
        }
        if (!Device.FileError().isEmpty())
            RaiseCannotSave(AFileName, Device.FileError());
        if (!Written)
            RaiseCannotSave(AFileName, Writer.errorString());
    }
    // The data on the disk before the name points at it: otherwise a power cut soon after the
    // rename can leave an empty file where the old picture was.
    if (::fsync(File.handle()) != 0 && !SyncNotSupported(errno))
        RaiseCannotSave(AFileName, qt_error_string(errno));
    if (TEndSignalsHeld::Caught()) {
        File.cancelWriting();
        return false;
    }
    if (!File.commit())
        RaiseCannotSave(AFileName, File.errorString());
    SyncFolderOf(AFileName);
    return true;
}

namespace {

// What a screen reader tells of the dialog as it opens and as the folder changes: the folder the
// name is saved in, which the dialog itself shows only as one of many controls.
void DescribeFolder(QFileDialog& ADialog, const QString& AFolder)
{
    ADialog.setAccessibleDescription(
        QStringLiteral("Folder %1").arg(QDir::toNativeSeparators(AFolder)));
}

// The file dialog that asks before a file of the chosen name is replaced, in the program's own
// question box (Qt's box for it puts the question on a second line, which Orca does not read). The
// dialog stays open under the box, so that No leaves the user in it, at the same name.
class TPictureDialog final : public QFileDialog {
public:
    using QFileDialog::QFileDialog;

    void accept() override
    {
        const QStringList Files = selectedFiles();
        if (Files.size() == 1) {
            const QFileInfo Chosen(Files.constFirst());
            // A folder's name opens the folder, as ever.
            if (Chosen.exists() && !Chosen.isDir()
                && !Application().Ask(
                    QStringLiteral("'%1' already exists. Do you want to replace it?")
                        .arg(ShownText(Chosen.fileName())),
                    this))
                return;
        }
        QFileDialog::accept();
    }
};

} // namespace

QString AskPictureFileName(QWidget* AParent, const QString& ATitle, const QString& AProposedName)
{
    KeepNoSettings();
    QString Folder = LastFolder();
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QDir::homePath();
    TPictureDialog Dialog(AParent, ATitle, Folder);
    QStringList Filters;
    for (const TDialogFormat& Format : DialogFormats)
        Filters << QLatin1String(Format.Filter);
    Dialog.setNameFilters(Filters);
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    // The question is the program's own (TPictureDialog).
    Dialog.setOption(QFileDialog::DontConfirmOverwrite);
    Dialog.setDefaultSuffix(QLatin1String(DialogFormats.front().Suffix));
    // The suffix a name without one gets follows the chosen format.
    QObject::connect(
        &Dialog, &QFileDialog::filterSelected, &Dialog, [&Dialog](const QString& AFilter) {
            for (const TDialogFormat& Format : DialogFormats)
                if (AFilter == QLatin1String(Format.Filter))
                    Dialog.setDefaultSuffix(QLatin1String(Format.Suffix));
        });
    DescribeFolder(Dialog, Folder);
    QObject::connect(&Dialog, &QFileDialog::directoryEntered, &Dialog,
        [&Dialog](const QString& AFolder) { DescribeFolder(Dialog, AFolder); });
    Dialog.selectFile(QDir(Folder).filePath(AProposedName));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

void KeepPictureFolder(const QString& AFileName)
{
    LastFolder() = QFileInfo(AFileName).absolutePath();
}

} // namespace quorlane
