// Preparing a form laid out in pixels for a 13-pixel text with a font whose text is taller, as on
// a system that has none of the window font's families at that height.

#include "platform/qt/FormLoading.h"

#include "tests/support/Headless.h"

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
    // Its text is 25 pixels high where the layout's was 13: every size grows by 25/13, rounded
    // down.
    QCOMPARE(QFontMetrics(Form.font()).height(), 25);

    PrepareLoadedForm(Form);

    QCOMPARE(Form.size(), QSize(576, 384));
    QCOMPARE(Column->geometry(), QRect(384, 0, 192, 384));
    QCOMPARE(Column->minimumWidth(), 192);
    QCOMPARE(Column->maximumWidth(), 192);
    QCOMPARE(Box->geometry(), QRect(19, 38, 115, 40));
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
    // The window font's text is as high as the layout's, so nothing is scaled.
    QCOMPARE(Metrics.height(), 13);
    const QRect LeftShown = Left->geometry();
    QCOMPARE(LeftShown.left(), 10);
    QCOMPARE(LeftShown.width(), Metrics.horizontalAdvance(QStringLiteral("Angle")));
    QCOMPARE(LeftShown.height(), Metrics.height());
    const QRect RightShown = Right->geometry();
    QCOMPARE(RightShown.right(), 10 + 80 - 1);
    QCOMPARE(RightShown.width(), Metrics.horizontalAdvance(QStringLiteral("Points")));
    QCOMPARE(Box->accessibleDescription(), QStringLiteral("Number of Points to Add"));
    QCOMPARE(Silent->accessibleDescription(), QString());
}

} // namespace quorlane

int main(int AArgc, char** AArgv)
{
    quorlane::testing::RunHeadlessUnlessTold();
    QApplication Application(AArgc, AArgv);
    quorlane::TFormLoadingTest Test;
    return QTest::qExec(&Test, AArgc, AArgv);
}
#include "FormLoadingTest.moc"
