#include "Picture.h"

#include "Errors.h"

#include <QBuffer>
#include <QDir>
#include <QFileDialog>
#include <QImageWriter>
#include <QSaveFile>
#include <QStandardPaths>
#include <QWidget>

#include <cmath>

namespace quorlane {

namespace {

// 96 dots per inch, the resolution at which a logical pixel is a pixel.
constexpr double DotsPerMeterAtScale1 = 96 / 0.0254;

[[noreturn]] void RaiseCannotSave(const QString& AFileName, const QString& AReason)
{
    throw TError(QStringLiteral("Cannot save the picture to '%1': %2")
                     .arg(QDir::toNativeSeparators(AFileName), AReason)
                     .toStdString());
}

} // namespace

QImage BlankPicture(const QSize& ASize, qreal ARatio)
{
    if (ASize.isEmpty())
        return {};
    // Rounded as QWidget::grab rounds, so that the picture has the pixels the screen has.
    QImage Image((QSizeF(ASize) * ARatio).toSize(), QImage::Format_RGB32);
    if (Image.isNull())
        RaiseOutOfMemory();
    Image.setDevicePixelRatio(ARatio);
    Image.fill(Qt::white);
    const int DotsPerMeter = static_cast<int>(std::lround(DotsPerMeterAtScale1 * ARatio));
    Image.setDotsPerMeterX(DotsPerMeter);
    Image.setDotsPerMeterY(DotsPerMeter);
    return Image;
}

QImage GrabPicture(QWidget& AWidget, const QRect& AArea)
{
    QImage Image = BlankPicture(AArea.size(), AWidget.devicePixelRatioF());
    if (!Image.isNull())
        AWidget.render(&Image, QPoint(), QRegion(AArea), QWidget::DrawChildren);
    return Image;
}

void SavePicture(const QImage& AImage, const QString& AFileName)
{
    // Encoded first, so that a picture that cannot be encoded leaves no file at all, and a file
    // that cannot be written is told apart from an image that cannot be encoded.
    QByteArray Png;
    QBuffer Buffer(&Png);
    Buffer.open(QIODevice::WriteOnly);
    QImageWriter Writer(&Buffer, QByteArrayLiteral("png"));
    if (!Writer.write(AImage))
        RaiseCannotSave(AFileName, Writer.errorString());
    // QSaveFile writes into a temporary file in the target's folder and renames it over the
    // target on commit; until then, and whenever it fails, the target is untouched, and a save
    // file that is not committed removes its temporary file.
    QSaveFile File(AFileName);
    // Unbuffered, so that every write reaches the file here, where its failure is seen: a last
    // buffered write would fail only as commit closes the file, and commit renames all the same,
    // which would put a truncated picture in the target's place.
    if (!File.open(QIODevice::WriteOnly | QIODevice::Unbuffered))
        RaiseCannotSave(AFileName, File.errorString());
    // A write cut short (the disk is full) says why only when it is tried again.
    for (qint64 Done = 0; Done < Png.size();) {
        const qint64 Written = File.write(Png.constData() + Done, Png.size() - Done);
        if (Written <= 0)
            RaiseCannotSave(AFileName, File.errorString());
        Done += Written;
    }
    if (!File.commit())
        RaiseCannotSave(AFileName, File.errorString());
}

QString AskPictureFileName(QWidget* AParent, const QString& ATitle, const QString& AProposedName)
{
    QString Folder = QStandardPaths::writableLocation(QStandardPaths::PicturesLocation);
    if (Folder.isEmpty() || !QDir(Folder).exists())
        Folder = QDir::homePath();
    QFileDialog Dialog(AParent, ATitle, Folder, QStringLiteral("PNG images (*.png)"));
    Dialog.setAcceptMode(QFileDialog::AcceptSave);
    Dialog.setDefaultSuffix(QStringLiteral("png"));
    Dialog.selectFile(QDir(Folder).filePath(AProposedName));
    if (Dialog.exec() != QDialog::Accepted || Dialog.selectedFiles().isEmpty())
        return {};
    return Dialog.selectedFiles().constFirst();
}

} // namespace quorlane
