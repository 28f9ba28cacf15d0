// The main window at a scale factor of 2 (the binary sets QT_SCALE_FACTOR=2 for itself): the layout
// and the points stay in logical pixels, and every logical pixel of a dot is a solid block of
// device pixels.

#include "Application.h"
#include "Main.h"
#include "Panel.h"
#include "WindowFixture.h"

#include <QCheckBox>
#include <QLabel>
#include <QSlider>
#include <QTest>

#include <optional>

namespace quorlane {

using testing::DotAt;
using testing::TPixelSet;
using testing::Union;

namespace {

constexpr int Scale = 2;

} // namespace

class THiDpiTest : public QObject, private testing::TWindowFixture {
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void theLayoutKeepsItsLogicalGeometry();
    void dotsAreSolidBlocksAtTheirLogicalPlaces();

private:
    // The black logical pixels of the drawing area's inside, in paint box coordinates; nothing
    // when the grab is not at the scale, or a logical pixel is not one solid colour, black or
    // white.
    std::optional<TPixelSet> Dots() const;
};

void THiDpiTest::init()
{
    QVERIFY(Open());
    QVERIFY2(FForm->devicePixelRatioF() == Scale, "not at a scale factor of 2");
}

void THiDpiTest::cleanup()
{
    QVERIFY(FMessages.isEmpty());
    Close();
}

std::optional<TPixelSet> THiDpiTest::Dots() const
{
    auto* Area = Control<TPanel>("Panel2");
    const QImage Image = Area->grab().toImage();
    if (Image.devicePixelRatio() != Scale || Image.size() != Area->size() * Scale) {
        qWarning("grabbed %dx%d at %g", Image.width(), Image.height(), Image.devicePixelRatio());
        return std::nullopt;
    }
    TPixelSet Result;
    // Inside the one-pixel bevel only.
    for (int Y = 1; Y < Area->height() - 1; ++Y)
        for (int X = 1; X < Area->width() - 1; ++X) {
            const QRgb Colour = Image.pixel(X * Scale, Y * Scale);
            for (int DY = 0; DY < Scale; ++DY)
                for (int DX = 0; DX < Scale; ++DX)
                    if (Image.pixel(X * Scale + DX, Y * Scale + DY) != Colour) {
                        qWarning("logical pixel (%d, %d) is not one colour", X, Y);
                        return std::nullopt;
                    }
            if (Colour == qRgb(0, 0, 0))
                Result.insert({ X - 1, Y - 1 });
            else if (Colour != qRgb(255, 255, 255)) {
                qWarning("logical pixel (%d, %d) is neither black nor white", X, Y);
                return std::nullopt;
            }
        }
    return Result;
}

void THiDpiTest::theLayoutKeepsItsLogicalGeometry()
{
    // The same logical geometry as at a scale of 1: the text measures the same, so nothing is
    // rescaled to it, and the window is twice as large in device pixels.
    QCOMPARE(FForm->size(), QSize(671, 502));
    QCOMPARE(FForm->grab().size(), QSize(671, 502) * Scale);
    QCOMPARE(Control("Panel1")->geometry(), QRect(502, 0, 169, 502));
    QCOMPARE(Control("PaintBox1")->geometry(), QRect(1, 1, 500, 500));
    QCOMPARE(Control("AddButton")->geometry(), QRect(8, 8, 75, 25));
    QCOMPARE(Control("TrackBarY")->geometry(), QRect(48, 312, 45, 150));
    QCOMPARE(Control("EditMinHeight")->geometry(), QRect(88, 58, 41, 21));
    QCOMPARE(Control<QLabel>("Label7")->geometry().right(), 27 + 54 - 1);
}

void THiDpiTest::dotsAreSolidBlocksAtTheirLogicalPlaces()
{
    const TPixelSet Seeds = Union({ DotAt(250, 250), DotAt(300, 250), DotAt(250, 300) });
    QCOMPARE(Dots(), Seeds);

    // The transformed layer alone, turned 45 degrees about the logical centre and shifted.
    auto* Original = Control<QCheckBox>("CheckBox1");
    Original->click();
    Control<QSlider>("TrackBarAngle")->setValue(45);
    Control<QSlider>("TrackBarX")->setValue(-20);
    Control<QSlider>("TrackBarY")->setValue(7);
    QCOMPARE(Dots(), Union({ DotAt(230, 257), DotAt(265, 292), DotAt(195, 292) }));

    // Random points are spread over the area's logical size: the same dots as at a scale of 1.
    Original->click();
    Control<QCheckBox>("CheckBox2")->click();
    AddRandom(QStringLiteral("2"));
    QCOMPARE(Dots(), Union({ Seeds, { { 0, 15 }, { 0, 16 } }, DotAt(431, 101) }));
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    qputenv("QT_SCALE_FACTOR", "2");
    return quorlane::testing::RunWindowTests<quorlane::THiDpiTest>(AArgc, AArgv);
}

#include "HiDpiTest.moc"
