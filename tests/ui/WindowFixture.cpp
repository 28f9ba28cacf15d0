#include "tests/ui/WindowFixture.h"

#include "platform/Random.h"
#include "platform/qt/Application.h"
#include "platform/qt/Panel.h"
#include "tests/support/Headless.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <clocale>

namespace quorlane::testing {

void SetRunDefaults()
{
    RunHeadlessUnlessTold();
    // With LOCPATH set the C library looks nowhere else, so it is set only when the system
    // lacks the locale asked for (the comma locale, which the build makes for the tests).
    if (!qEnvironmentVariableIsSet("LOCPATH") && std::setlocale(LC_ALL, "") == nullptr)
        qputenv("LOCPATH", QUORLANE_TEST_LOCALE_DIR);
    std::setlocale(LC_ALL, "C");
}

TPixelSet DotAt(int AX, int AY)
{
    return { { AX - 1, AY - 1 }, { AX, AY - 1 }, { AX - 1, AY }, { AX, AY } };
}

TPixelSet Union(std::initializer_list<TPixelSet> ASets)
{
    TPixelSet Result;
    for (const auto& Set : ASets)
        Result.insert(Set.begin(), Set.end());
    return Result;
}

bool TWindowFixture::Open()
{
    FMessages.clear();
    Application().SetErrorDisplay([this](const QString& AText) { MessageShown(AText); });
    GlobalRandom() = TRandomSource(); // as at the start of a run
    // The locale of the process's environment, as a user's session gives it.
    QLocale::setDefault(QLocale::system());
    FForm = std::make_unique<TForm1>();
    FForm->show();
    return QTest::qWaitForWindowExposed(FForm.get());
}

void TWindowFixture::Close()
{
    FForm.reset();
}

QString TWindowFixture::Text(const QString& AName) const
{
    return Control<QLineEdit>(AName)->text();
}

QString TWindowFixture::Decimal(const char* AText)
{
    return QString::fromLatin1(AText).replace(QLatin1Char('.'), QLocale().decimalPoint());
}

QStringList TWindowFixture::Statistics() const
{
    return { Text(QStringLiteral("EditPoints")), Text(QStringLiteral("EditMinHeight")),
        Text(QStringLiteral("EditHeight")), Text(QStringLiteral("EditAvgRootDist")) };
}

void TWindowFixture::AddRandom(const QString& ACount)
{
    Control<QLineEdit>(QStringLiteral("EditAddPoints"))->setText(ACount);
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("AddButton")), Qt::LeftButton);
}

void TWindowFixture::ClearAll()
{
    QTest::mouseClick(Control<QPushButton>(QStringLiteral("ClearButton")), Qt::LeftButton);
}

TPixelSet TWindowFixture::Dots() const
{
    auto* Area = Control<TPanel>(QStringLiteral("Panel2"));
    const QImage Image = Area->grab().toImage();
    if (Image.isNull())
        return {}; // an area without size shows nothing
    const int Scale = qRound(Image.devicePixelRatio());
    if (Scale < 1 || Image.size() != Area->size() * Scale) {
        QTest::qFail("the drawing area's grab is not at a whole scale", __FILE__, __LINE__);
        return {};
    }
    TPixelSet Result;
    // Inside the one-pixel frame only; each logical pixel must be one solid block.
    for (int Y = 1; Y < Area->height() - 1; ++Y)
        for (int X = 1; X < Area->width() - 1; ++X) {
            const QRgb Pixel = Image.pixel(X * Scale, Y * Scale);
            for (int DY = 0; DY < Scale; ++DY)
                for (int DX = 0; DX < Scale; ++DX)
                    if (Image.pixel(X * Scale + DX, Y * Scale + DY) != Pixel) {
                        QTest::qFail(qPrintable(QStringLiteral("logical pixel (%1, %2) is not one "
                                                               "colour")
                                                    .arg(X)
                                                    .arg(Y)),
                            __FILE__, __LINE__);
                        return Result;
                    }
            if (Pixel == qRgb(0, 0, 0))
                Result.insert({ X - 1, Y - 1 });
            else if (Pixel != qRgb(255, 255, 255))
                qWarning("pixel (%d, %d) is neither black nor white", X, Y);
        }
    return Result;
}

void TWindowFixture::MessageShown(const QString& AText)
{
    FMessages << AText;
}

} // namespace quorlane::testing
