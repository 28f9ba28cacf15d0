// Preparing a form laid out in pixels for a 13-pixel text with a font whose text is taller, as on
// a system that has none of the window font's families at that height.

#include "FormLoading.h"

#include <QApplication>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QTest>

namespace quorlane {

class TFormLoadingTest : public QObject {
    Q_OBJECT

private slots:
    void aTallerFontScalesTheLayoutFixedWidthsIncluded();
    void labelsFitTheirCaptionsAndHintsDescribeTheirControls();
};

namespace {

// The layout's size of AValue for a font whose text is ATextHeight pixels high.
int Scaled(int AValue, int ATextHeight)
{
    return AValue * ATextHeight / 13;
}

QFont TallFont()
{
    QFont Font(QStringLiteral("DejaVu Sans"));
    Font.setPixelSize(22);
    return Font;
}

} // namespace

void TFormLoadingTest::aTallerFontScalesTheLayoutFixedWidthsIncluded()
{
    QWidget Form;
    Form.setFont(TallFont());
    Form.resize(300, 200);
    auto* Column = new QWidget(&Form);
    Column->setGeometry(200, 0, 100, 200);
    Column->setFixedWidth(100);
    auto* Box = new QLineEdit(Column);
    Box->setGeometry(10, 20, 60, 21);
    const int TextHeight = QFontMetrics(Form.font()).height();
    QVERIFY(TextHeight > 13);

    PrepareLoadedForm(Form);

    QCOMPARE(Form.size(), QSize(Scaled(300, TextHeight), Scaled(200, TextHeight)));
    QCOMPARE(Column->geometry(),
        QRect(Scaled(200, TextHeight), 0, Scaled(100, TextHeight), Scaled(200, TextHeight)));
    QCOMPARE(Column->minimumWidth(), Scaled(100, TextHeight));
    QCOMPARE(Column->maximumWidth(), Scaled(100, TextHeight));
    QCOMPARE(Box->geometry(),
        QRect(Scaled(10, TextHeight), Scaled(20, TextHeight), Scaled(60, TextHeight),
            Scaled(21, TextHeight)));
}

void TFormLoadingTest::labelsFitTheirCaptionsAndHintsDescribeTheirControls()
{
    QWidget Form;
    Form.setFont(WindowFont());
    auto* Left = new QLabel(QStringLiteral("Angle"), &Form);
    Left->setGeometry(10, 10, 80, 13);
    auto* Right = new QLabel(QStringLiteral("Points"), &Form);
    Right->setAlignment(Qt::AlignRight);
    Right->setGeometry(10, 40, 80, 13);
    auto* Box = new QLineEdit(&Form);
    Box->setToolTip(QStringLiteral("Number of Points to Add"));
    auto* Silent = new QLineEdit(&Form);

    PrepareLoadedForm(Form);

    const QFontMetrics Metrics(Left->font());
    const int Scale = Metrics.height();
    const QRect LeftShown = Left->geometry();
    QCOMPARE(LeftShown.left(), Scaled(10, Scale));
    QCOMPARE(LeftShown.width(), Metrics.horizontalAdvance(QStringLiteral("Angle")));
    QCOMPARE(LeftShown.height(), Metrics.height());
    const QRect RightShown = Right->geometry();
    QCOMPARE(RightShown.right(), Scaled(10, Scale) + Scaled(80, Scale) - 1);
    QCOMPARE(RightShown.width(), Metrics.horizontalAdvance(QStringLiteral("Points")));
    QCOMPARE(Box->accessibleDescription(), QStringLiteral("Number of Points to Add"));
    QCOMPARE(Silent->accessibleDescription(), QString());
}

} // namespace quorlane

QTEST_MAIN(quorlane::TFormLoadingTest)
#include "FormLoadingTest.moc"
