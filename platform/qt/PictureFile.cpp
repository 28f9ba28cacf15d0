#include "platform/qt/PictureFile.h"

#include "platform/qt/SaveDialog.h"

#include <QFileInfo>
#include <QIODevice>
#include <QImageWriter>
#include <QList>

#include <array>

namespace quorlane {

namespace {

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

[[noreturn]] void RaiseCannotSavePicture(const QString& AFileName, const QString& AReason)
{
    RaiseCannotSave(AFileName, QStringLiteral("picture"), AReason);
}

QByteArray FormatOf(const QString& AFileName)
{
    const QString Suffix = QFileInfo(AFileName).suffix().toLower();
    if (Suffix.isEmpty())
        return PictureFormats.front().Format;
    for (const TPictureFormat& Format : PictureFormats)
        if (Suffix == QLatin1String(Format.Suffix))
            return Format.Format;
    RaiseCannotSavePicture(AFileName,
        QStringLiteral("a name ending in \".%1\" names no picture format this program writes; "
                       "use .png, .jpg, .jpeg or .bmp")
            .arg(Suffix));
}

// The formats' own limits on a picture's size, as their writers here enforce them.
constexpr int PngMaxSide = 1000000; // libpng's, on width and height alike
constexpr int JpegMaxSide = 65500; // libjpeg's
// Qt's BMP writer keeps the file's size in a signed 32-bit field of the header; it stores 24 bits
// a pixel, each row padded to 4 bytes, after a header of 54 bytes.
constexpr qint64 BmpMaxBytes = 2147483647;
constexpr qint64 BmpHeaderBytes = 54;

QString SideLimitProblem(const char* AFormat, int AMaxSide, const QSize& ASize)
{
    if (ASize.width() <= AMaxSide && ASize.height() <= AMaxSide)
        return {};
    return QStringLiteral("a %1 picture is at most %2 pixels wide and %2 high, and this one is "
                          "%3 x %4")
        .arg(QLatin1String(AFormat))
        .arg(AMaxSide)
        .arg(ASize.width())
        .arg(ASize.height());
}

// Why the format named by FormatOf cannot hold a picture of ASize pixels; empty when it can.
QString SizeProblem(const QByteArray& AFormat, const QSize& ASize)
{
    if (AFormat == "png")
        return SideLimitProblem("PNG", PngMaxSide, ASize);
    if (AFormat == "jpeg")
        return SideLimitProblem("JPEG", JpegMaxSide, ASize);
    const qint64 RowBytes = (qint64 { ASize.width() } * 3 + 3) / 4 * 4;
    const qint64 Bytes = BmpHeaderBytes + RowBytes * ASize.height();
    if (Bytes <= BmpMaxBytes)
        return {};
    return QStringLiteral("a BMP file holds at most %1 bytes, and a picture of %2 x %3 pixels "
                          "takes %4")
        .arg(BmpMaxBytes)
        .arg(ASize.width())
        .arg(ASize.height())
        .arg(Bytes);
}

} // namespace

QString PictureSizeProblem(const QString& AFileName, const QSize& ASize)
{
    return SizeProblem(FormatOf(AFileName), ASize);
}

void CheckPictureFile(const QString& AFileName, const QSize& ASize)
{
    if (const QString Problem = PictureSizeProblem(AFileName, ASize); !Problem.isEmpty())
        RaiseCannotSavePicture(AFileName, Problem);
}

bool SavePicture(const QImage& AImage, const QString& AFileName, const TSaveProgress& AProgress,
    const std::function<void()>& ABeforeCommit)
{
    const QByteArray Format = FormatOf(AFileName);
    CheckPictureFile(AFileName, AImage.size());
    return SaveFile(
        AFileName, QStringLiteral("picture"),
        [&](QIODevice& ADevice, QString& AError) {
            QImageWriter Writer(&ADevice, Format);
            const bool Written = Writer.write(AImage);
            if (!Written)
                AError = Writer.errorString();
            return Written;
        },
        AProgress, ABeforeCommit);
}

QString AskPictureFileName(QWidget* AParent, const QString& ATitle, const QString& AProposedName)
{
    QList<TFileKind> Kinds;
    for (const TDialogFormat& Format : DialogFormats)
        Kinds.append({ QLatin1String(Format.Filter), QLatin1String(Format.Suffix) });
    return AskSaveFileName(AParent, ATitle, AProposedName, Kinds);
}

} // namespace quorlane
