#include "platform/qt/FormLoading.h"

#include <QFontMetrics>
#include <QLabel>

namespace quorlane {

namespace {

constexpr int DesignTextHeight = 13;

void ScaleGeometry(QWidget& AWidget, int AMultiplier, int ADivider)
{
    const QRect G = AWidget.geometry();
    AWidget.setGeometry(G.x() * AMultiplier / ADivider, G.y() * AMultiplier / ADivider,
        G.width() * AMultiplier / ADivider, G.height() * AMultiplier / ADivider);
}

void ScaleToFont(QWidget& AForm)
{
    const int TextHeight = QFontMetrics(AForm.font()).height();
    if (TextHeight == DesignTextHeight || TextHeight <= 0)
        return;
    for (QWidget* Child : AForm.findChildren<QWidget*>()) {
        // A fixed width would hold the new geometry at the old one.
        if (Child->minimumWidth() == Child->maximumWidth())
            Child->setFixedWidth(Child->width() * TextHeight / DesignTextHeight);
        ScaleGeometry(*Child, TextHeight, DesignTextHeight);
    }
    AForm.resize(AForm.width() * TextHeight / DesignTextHeight,
        AForm.height() * TextHeight / DesignTextHeight);
}

void AutoSizeLabels(QWidget& AForm)
{
    for (QLabel* Label : AForm.findChildren<QLabel*>()) {
        const QRect Old = Label->geometry();
        const QFontMetrics Metrics(Label->font());
        const int Width = Metrics.horizontalAdvance(Label->text());
        const int Left
            = (Label->alignment() & Qt::AlignRight) ? Old.right() + 1 - Width : Old.left();
        Label->setGeometry(Left, Old.top(), Width, Metrics.height());
    }
}

void DescribeByHints(QWidget& AForm)
{
    for (QWidget* Control : AForm.findChildren<QWidget*>())
        if (!Control->toolTip().isEmpty())
            Control->setAccessibleDescription(Control->toolTip());
}

// A screen reader names a box by the label that labels it, before the box's own name. A label
// whose caption is shorter than the name of its box ("Points" for "Points to add") says that name,
// so that what is read is what the box is called; what it shows stays the same.
void NameLabelsByTheirBoxes(QWidget& AForm)
{
    for (QLabel* Label : AForm.findChildren<QLabel*>()) {
        const QWidget* Box = Label->buddy();
        if (Box != nullptr && Label->accessibleName().isEmpty() && !Box->accessibleName().isEmpty())
            Label->setAccessibleName(Box->accessibleName());
    }
}

} // namespace

QFont WindowFont()
{
    QFont Font;
    Font.setFamilies({ QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
        QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans") });
    Font.setStyleHint(QFont::SansSerif);
    Font.setStretch(QFont::SemiCondensed);
    Font.setPixelSize(11);
    return Font;
}

void PrepareLoadedForm(QWidget& AForm)
{
    DescribeByHints(AForm);
    NameLabelsByTheirBoxes(AForm);
    ScaleToFont(AForm);
    AutoSizeLabels(AForm);
}

} // namespace quorlane
