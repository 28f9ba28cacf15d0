// The main window at a scale factor of 2 (the binary sets QT_SCALE_FACTOR=2 for itself): the layout
// and the points stay in logical pixels, and every logical pixel of a dot is a solid block of
// device pixels.

#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"
#include "tests/ui/WindowFixture.h"
#include "ui/Main.h"

#include <QCheckBox>
#include <QSlider>
#include <QTest>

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

void THiDpiTest::theLayoutKeepsItsLogicalGeometry()
{
    // The same logical geometry as at a scale of 1: the text measures the same, so nothing is
    // rescaled to it, and the window is twice as large in device pixels.
    // (The rest of the layout is checked by the window's own tests, run at this scale too.)
    QCOMPARE(FForm->size(), QSize(671, 502));
    QCOMPARE(FForm->grab().size(), QSize(671, 502) * Scale);
    QCOMPARE(Control("PaintBox1")->grab().size(), QSize(500, 500) * Scale);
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
