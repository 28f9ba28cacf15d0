/*
 * Supplies accessibility interfaces for some widgets through one factory function. Qt asks
 * MakeInterface by class name; a match builds an interface over the live widget, and nullptr
 * passes the question on to Qt's own factory or the base class. The slider's interface keeps no
 * copy of the value: reads and writes go straight to the QSlider.
 */
#include "platform/qt/Accessibility.h"

#include "platform/qt/Announcer.h"
#include "platform/qt/Edit.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QSlider>

namespace quorlane {

namespace {

// A slider as Qt presents one, but it takes a value only while enabled.
class TAccessibleSlider final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TAccessibleSlider(QSlider* ASlider)
        : QAccessibleWidget(ASlider, QAccessible::Slider)
    { }

    void* interface_cast(QAccessible::InterfaceType AType) override
    {
        // The cast must come before the conversion to void*: the value interface is a second base
        // at its own address, which a plain this would miss.
        if (AType == QAccessible::ValueInterface)
            return static_cast<QAccessibleValueInterface*>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Value)
            return QString::number(Slider()->value());
        return QAccessibleWidget::text(AText);
    }

    QVariant currentValue() const override { return Slider()->value(); }
    void setCurrentValue(const QVariant& AValue) override
    {
        if (Slider()->isEnabled())
            Slider()->setValue(AValue.toInt());
    }
    QVariant maximumValue() const override { return Slider()->maximum(); }
    QVariant minimumValue() const override { return Slider()->minimum(); }
    QVariant minimumStepSize() const override { return Slider()->singleStep(); }

private:
    [[nodiscard]] QSlider* Slider() const { return static_cast<QSlider*>(widget()); }
};

// Called for each class of the object, the most derived first, before Qt's own factory; the
// first interface given is the object's.
QAccessibleInterface* MakeInterface(const QString& AClassName, QObject* AObject)
{
    if (!AObject->isWidgetType())
        return nullptr;
    // The name is compared as moc records it, namespace included, so renaming the class without
    // changing this text silently loses the role.
    if (AClassName == QLatin1StringView("quorlane::TAnnouncer"))
        return new QAccessibleWidget(static_cast<TAnnouncer*>(AObject), QAccessible::Notification);
    // A class derived from QLineEdit, such as TEdit, matches once the walk reaches this base name.
    if (AClassName == QLatin1StringView("QLineEdit"))
        return MakeEditAccessible(*static_cast<QLineEdit*>(AObject));
    if (AClassName == QLatin1StringView("QSlider"))
        return new TAccessibleSlider(static_cast<QSlider*>(AObject));
    if (AClassName == QLatin1StringView("QWidget") && static_cast<QWidget*>(AObject)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(AObject), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(&MakeInterface);
}

} // namespace quorlane
