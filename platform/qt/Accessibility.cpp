#include "Accessibility.h"

#include "Edit.h"

#include <QAccessibleWidget>
#include <QSlider>

namespace quorlane {

namespace {

// An edit box as Qt presents a line edit, but its text changes only where the user could type.
class TAccessibleEdit final : public QAccessibleWidget,
                              public QAccessibleTextInterface,
                              public QAccessibleEditableTextInterface {
public:
    explicit TAccessibleEdit(TEdit* AEdit)
        : QAccessibleWidget(AEdit, QAccessible::EditableText)
    { }

    void* interface_cast(QAccessible::InterfaceType AType) override
    {
        if (AType == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface*>(this);
        if (AType == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface*>(this);
        return QAccessibleWidget::interface_cast(AType);
    }

    QAccessible::State state() const override
    {
        QAccessible::State State = QAccessibleWidget::state();
        State.readOnly = Edit()->isReadOnly();
        State.editable = !State.readOnly;
        State.selectableText = true;
        State.passwordEdit = Edit()->echoMode() != QLineEdit::Normal;
        return State;
    }

    QString text(QAccessible::Text AText) const override
    {
        if (AText == QAccessible::Value)
            return Edit()->text();
        return QAccessibleWidget::text(AText);
    }

    void setText(QAccessible::Text AText, const QString& AValue) override
    {
        if (AText == QAccessible::Value) {
            if (Writable())
                Edit()->setText(AValue);
            return;
        }
        QAccessibleWidget::setText(AText, AValue);
    }

    // The text interface.
    void selection(int AIndex, int* AStart, int* AEnd) const override
    {
        *AStart = *AEnd = 0;
        if (AIndex == 0 && Edit()->hasSelectedText()) {
            *AStart = Edit()->selectionStart();
            *AEnd = *AStart + Edit()->selectionLength();
        }
    }
    int selectionCount() const override { return Edit()->hasSelectedText() ? 1 : 0; }
    void addSelection(int AStart, int AEnd) override
    {
        Edit()->setSelection(AStart, AEnd - AStart);
    }
    void removeSelection(int AIndex) override
    {
        if (AIndex == 0)
            Edit()->deselect();
    }
    void setSelection(int AIndex, int AStart, int AEnd) override
    {
        if (AIndex == 0)
            Edit()->setSelection(AStart, AEnd - AStart);
    }
    int cursorPosition() const override { return Edit()->cursorPosition(); }
    void setCursorPosition(int APosition) override { Edit()->setCursorPosition(APosition); }
    QString text(int AStart, int AEnd) const override
    {
        return Edit()->text().mid(AStart, AEnd - AStart);
    }
    int characterCount() const override { return int(Edit()->text().size()); }
    QRect characterRect(int AOffset) const override
    {
        const QString Text = Edit()->text();
        if (AOffset < 0 || AOffset >= Text.size())
            return {};
        // Measured from the cursor, which stands where the box has scrolled and aligned the text.
        const QFontMetrics Metrics = Edit()->fontMetrics();
        const QRect Cursor = Edit()->CursorRect();
        const int X = Cursor.center().x() + Metrics.horizontalAdvance(Text.first(AOffset))
            - Metrics.horizontalAdvance(Text.first(Edit()->cursorPosition()));
        const QRect Local(
            X, Cursor.top(), Metrics.horizontalAdvance(Text.at(AOffset)), Cursor.height());
        return QRect(Edit()->mapToGlobal(Local.topLeft()), Local.size());
    }
    int offsetAtPoint(const QPoint& APoint) const override
    {
        return Edit()->cursorPositionAt(Edit()->mapFromGlobal(APoint));
    }
    void scrollToSubstring(int AStart, int) override { Edit()->setCursorPosition(AStart); }
    QString attributes(int, int* AStart, int* AEnd) const override
    {
        *AStart = 0;
        *AEnd = characterCount();
        return {};
    }

    // The editable-text interface: refused where the user could not type.
    void deleteText(int AStart, int AEnd) override { replaceText(AStart, AEnd, QString()); }
    void insertText(int AOffset, const QString& AText) override
    {
        replaceText(AOffset, AOffset, AText);
    }
    void replaceText(int AStart, int AEnd, const QString& AText) override
    {
        if (!Writable())
            return;
        QString Text = Edit()->text();
        AStart = qBound(0, AStart, int(Text.size()));
        AEnd = qBound(AStart, AEnd, int(Text.size()));
        Text.replace(AStart, AEnd - AStart, AText);
        Edit()->setText(Text);
        Edit()->setCursorPosition(AStart + int(AText.size()));
    }

private:
    [[nodiscard]] TEdit* Edit() const { return static_cast<TEdit*>(widget()); }
    [[nodiscard]] bool Writable() const { return Edit()->isEnabled() && !Edit()->isReadOnly(); }
};

// A slider as Qt presents one, but it takes a value only while enabled.
class TAccessibleSlider final : public QAccessibleWidget, public QAccessibleValueInterface {
public:
    explicit TAccessibleSlider(QSlider* ASlider)
        : QAccessibleWidget(ASlider, QAccessible::Slider)
    { }

    void* interface_cast(QAccessible::InterfaceType AType) override
    {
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

// Called for each class of the object, the most derived first, before Qt's own factory.
QAccessibleInterface* MakeInterface(const QString& AClassName, QObject* AObject)
{
    if (AClassName == QLatin1StringView(TEdit::staticMetaObject.className()))
        return new TAccessibleEdit(static_cast<TEdit*>(AObject));
    if (AClassName == QLatin1StringView("QSlider"))
        return new TAccessibleSlider(static_cast<QSlider*>(AObject));
    if (AClassName == QLatin1StringView("QWidget") && AObject->isWidgetType()
        && static_cast<QWidget*>(AObject)->isWindow())
        return new QAccessibleWidget(static_cast<QWidget*>(AObject), QAccessible::Window);
    return nullptr;
}

} // namespace

void InstallAccessibility()
{
    QAccessible::installFactory(&MakeInterface);
}

} // namespace quorlane
