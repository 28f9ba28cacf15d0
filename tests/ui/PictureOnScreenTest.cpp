// What the screen shows of the layers: the window's backing store after every kind of change.

#include "platform/qt/QtCanvas.h"
#include "tests/support/SamePixels.h"
#include "tests/ui/PictureFixture.h"
#include "ui/LayerPaint.h"
#include "ui/Main.h"

#include <QAction>
#include <QBackingStore>
#include <QCheckBox>
#include <QClipboard>
#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QSlider>
#include <QTest>
#include <qpa/qplatformbackingstore.h>

#include <functional>
#include <utility>
#include <vector>

namespace quorlane {

namespace {

using testing::SamePixels;

} // namespace

class TPictureOnScreenTest : public QObject, private testing::TPictureFixture {
    Q_OBJECT

private slots:
    void init() { Start(); }
    void cleanup() { Finish(); }

    void theScreenShowsTheLayersAfterEveryChange();
};

// What the window keeps between repaints (the original layer's picture, the panel and that layer's
// box painting nothing beneath them) never leaves the screen behind: after every kind of change
// the backing store shows the layers painted afresh.
void TPictureOnScreenTest::theScreenShowsTheLayersAfterEveryChange()
{
    AddRandom(QStringLiteral("3000"));
    auto* Original = Control<QCheckBox>(QStringLiteral("CheckBox1"));
    auto* Transformed = Control<QCheckBox>(QStringLiteral("CheckBox2"));
    auto* AngleSlider = Control<QSlider>(QStringLiteral("TrackBarAngle"));
    auto* Box = Control(QStringLiteral("PaintBox2"));
    const QSize Size = FForm->size();
    const std::vector<std::pair<const char*, std::function<void()>>> Changes {
        { "the first paint", [] {} },
        { "the angle moved", [&] { AngleSlider->setValue(7); } },
        { "the shifts moved",
            [&] {
                Control<QSlider>(QStringLiteral("TrackBarX"))->setValue(13);
                Control<QSlider>(QStringLiteral("TrackBarY"))->setValue(-9);
            } },
        { "the original layer hidden", [&] { Original->click(); } },
        { "the angle moved without it", [&] { AngleSlider->setValue(-20); } },
        { "the original layer shown", [&] { Original->click(); } },
        { "the transformed layer hidden", [&] { Transformed->click(); } },
        { "points added without it", [&] { AddRandom(QStringLiteral("500")); } },
        { "the transformed layer shown", [&] { Transformed->click(); } },
        { "both hidden", [&] { Original->click(), Transformed->click(); } },
        { "both shown", [&] { Original->click(), Transformed->click(); } },
        { "points added", [&] { AddRandom(QStringLiteral("500")); } },
        { "cleared and refilled",
            [&] {
                ClearAll();
                AddRandom(QStringLiteral("3503"));
            } },
        { "resized", [&] { FForm->resize(Size + QSize(130, 70)); } },
        { "and back", [&] { FForm->resize(Size); } },
        { "a part repainted", [&] { Box->repaint(QRect(40, 30, 101, 77)); } },
        { "two parts repainted",
            [&] { Box->repaint(QRegion(10, 10, 50, 40) + QRegion(200, 150, 60, 90)); } },
    };
    // At a whole scale, the layers painted afresh (no picture kept) at a scale of 1, each logical
    // pixel a block of device pixels; at a fractional one, where every dot is drawn through the
    // painter, the picture copied.
    const qreal Ratio = FForm->devicePixelRatioF();
    const auto Afresh = [&] {
        auto* Area = Control(QStringLiteral("PaintBox1"));
        QImage Image(Area->size(), QImage::Format_RGB32);
        Image.fill(Qt::white);
        QPainter Painter(&Image);
        TQtCanvas Canvas;
        Canvas.Begin(Painter, Image.width(), Image.height());
        if (Original->isChecked())
            PaintOriginalLayer(Canvas);
        if (Transformed->isChecked())
            PaintTransformedLayer(Canvas, Control<QSlider>(QStringLiteral("TrackBarX"))->value(),
                Control<QSlider>(QStringLiteral("TrackBarY"))->value(), Image.width(),
                Image.height(), AngleSlider->value());
        Canvas.End();
        Painter.end();
        return Image.scaled(
            Image.size() * qRound(Ratio), Qt::IgnoreAspectRatio, Qt::FastTransformation);
    };
    QClipboard* Clipboard = QGuiApplication::clipboard();
    for (const auto& [Name, Change] : Changes) {
        Change();
        QCoreApplication::processEvents();
        const QImage Screen = FForm->backingStore()->handle()->toImage().copy(InsideOnScreen());
        if (qFloor(Ratio) == Ratio) {
            QVERIFY2(SamePixels(Screen, Afresh()), Name);
            continue;
        }
        Clipboard->clear();
        FForm->findChild<QAction*>(QStringLiteral("CopyPicture"))->trigger();
        QVERIFY2(SamePixels(Screen, Clipboard->image()), Name);
    }
    QCOMPARE(PointSet->Count(), 3503);
    QVERIFY(FMessages.isEmpty());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    return quorlane::testing::RunWindowTests<quorlane::TPictureOnScreenTest>(AArgc, AArgv);
}

#include "PictureOnScreenTest.moc"
