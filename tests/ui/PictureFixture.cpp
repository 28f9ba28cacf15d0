#include "tests/ui/PictureFixture.h"

#include "tests/support/SamePixels.h"

#include <QApplication>
#include <QBackingStore>
#include <QDirIterator>
#include <QSlider>
#include <QTest>
#include <QtMath>
#include <qpa/qplatformbackingstore.h>

namespace quorlane::testing {

QStringList Contents(const QString& AFolder)
{
    QStringList Result;
    QDirIterator Entries(AFolder,
        QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
        QDirIterator::Subdirectories);
    const QDir Root(AFolder);
    while (Entries.hasNext()) {
        const QFileInfo Entry(Entries.next());
        Result << QStringLiteral("%1 %2").arg(Root.relativeFilePath(Entry.filePath()),
            Entry.isDir() ? QStringLiteral("folder") : QString::number(Entry.size()));
    }
    Result.sort();
    return Result;
}

void TPictureFixture::Start()
{
    QVERIFY(Open());
    // The scale the run was started with.
    QCOMPARE(FForm->devicePixelRatioF(), qEnvironmentVariable("QT_SCALE_FACTOR", "1").toDouble());
    FFolder = std::make_unique<QTemporaryDir>();
    QVERIFY(FFolder->isValid());
    FAsked = 0;
}

void TPictureFixture::Finish()
{
    while (QWidget* Popup = QApplication::activePopupWidget())
        Popup->close();
    Close();
    FFolder.reset();
}

QImage TPictureFixture::Shown() const
{
    // The window's backing store, in device pixels: what the window system puts on the screen,
    // once what is waiting to be painted has been painted.
    FForm->repaint();
    const QImage Window = FForm->backingStore()->handle()->toImage();
    const qreal Ratio = FForm->devicePixelRatioF();
    if (Window.size() != (QSizeF(FForm->size()) * Ratio).toSize()) {
        qWarning("grabbed %dx%d of a window of %dx%d at %g", Window.width(), Window.height(),
            FForm->width(), FForm->height(), Ratio);
        return {};
    }
    return Window.copy(InsideOnScreen());
}

QRect TPictureFixture::InsideOnScreen() const
{
    // The device pixels whose centres lie inside: those the raster engine fills for it.
    const qreal Ratio = FForm->devicePixelRatioF();
    const QRect Inside(
        Area()->mapTo(FForm.get(), Area()->Inside().topLeft()), Area()->Inside().size());
    const auto First = [Ratio](int ALogical) { return qCeil(ALogical * Ratio - 0.5); };
    return QRect(QPoint(First(Inside.left()), First(Inside.top())),
        QPoint(
            First(Inside.left() + Inside.width()) - 1, First(Inside.top() + Inside.height()) - 1));
}

bool TPictureFixture::SavedAsShown(const QString& AFile, const char* AFormat) const
{
    QImage Saved;
    if (!Saved.load(AFile, AFormat)) {
        qWarning("%s holds no %s picture", qPrintable(AFile), AFormat);
        return false;
    }
    return SamePixels(Saved, Shown());
}

void TPictureFixture::MakeAPattern()
{
    AddRandom(QStringLiteral("400"));
    Control<QSlider>(QStringLiteral("TrackBarAngle"))->setValue(7);
    Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(13);
    Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(-9);
}

void TPictureFixture::AnswerWith(const QString& AFileName)
{
    FForm->SetFileNameQuery([this, AFileName] {
        ++FAsked;
        return AFileName;
    });
}

void TPictureFixture::PressOnArea(Qt::MouseButton AButton)
{
    // Through the window, as the window system delivers a click: that is where a right button
    // press becomes a request for a context menu.
    const QPoint Place = Area()->mapTo(FForm.get(), QPoint(120, 90));
    QTest::mouseClick(FForm->windowHandle(), AButton, Qt::NoModifier, Place);
}

QMenu* TPictureFixture::OpenMenu()
{
    return qobject_cast<QMenu*>(QApplication::activePopupWidget());
}

void TPictureFixture::SaveWithCtrlS() const
{
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_S, Qt::ControlModifier);
}

} // namespace quorlane::testing
