#include "platform/qt/Announcer.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QEvent>

#include <utility>

namespace quorlane {

namespace {

QAccessibleInterface* AnnouncerAccessible(const QString& AClassName, QObject* AObject)
{
    if (AClassName == QLatin1String("quorlane::TAnnouncer") && AObject->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget*>(AObject), QAccessible::Notification);
    return nullptr;
}

} // namespace

TAnnouncer::TAnnouncer(QWidget* AParent)
    : QWidget(AParent)
{
    static const bool Installed = [] {
        QAccessible::installFactory(AnnouncerAccessible);
        return true;
    }();
    Q_UNUSED(Installed);
    setObjectName(QStringLiteral("Announcer"));
    setFocusPolicy(Qt::NoFocus);
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setGeometry(0, 0, 0, 0);
    hide();
}

void TAnnouncer::Announce(const QString& AMessage)
{
    if (window()->isActiveWindow()) {
        FPending.clear();
        Show(AMessage);
        return;
    }
    FPending = AMessage;
    window()->installEventFilter(this);
}

bool TAnnouncer::eventFilter(QObject* AWatched, QEvent* AEvent)
{
    if (AWatched == window() && AEvent->type() == QEvent::WindowActivate) {
        window()->removeEventFilter(this);
        // After the window has told of its activation and its focus.
        QMetaObject::invokeMethod(
            this,
            [this] {
                if (!FPending.isEmpty())
                    Show(std::exchange(FPending, QString()));
            },
            Qt::QueuedConnection);
    }
    return QWidget::eventFilter(AWatched, AEvent);
}

void TAnnouncer::Show(const QString& AMessage)
{
    setAccessibleName(AMessage);
    // Each message is a new appearance, also when it repeats the last one.
    hide();
    show();
}

} // namespace quorlane
