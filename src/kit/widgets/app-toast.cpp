/*
 * Shows one message bubble at a time in the root navigator's overlay. success() and error() both
 * end in _show(), which deletes the bubble on screen, builds a new ToastBubble and gives it a
 * timer that removes it. The bubble places itself and follows the overlay's size, while the
 * ToastBox inside measures and paints the icon and the message. A note waits in a shared string
 * until a success toast, a caller of takeNote() or the end of its Note takes it.
 */
#include "app-toast.h"

#include <QEvent>
#include <QPainter>
#include <QPointer>
#include <QTimer>
#include <QVBoxLayout>

#include <utility>

#include "state/submit.h"
#include "widgets/accessible-alerts.h"
#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/fade-slide-in.h"
#include "widgets/icon.h"
#include "widgets/navigator.h"
#include "widgets/text-view.h"
#include "widgets/themed-shadow.h"

namespace talvix {

std::chrono::milliseconds AppToast::lifetime{2800};

namespace {

// The QPointer turns null when the bubble is deleted, whether by its timer or along with the
// overlay, so current() and _show() never meet a dangling pointer.
QPointer<QWidget> &currentEntry()
{
    static QPointer<QWidget> entry;
    return entry;
}

// The note of the AppToast::Note in force, until a toast carried it.
QString &pendingNote()
{
    static QString note;
    return note;
}

constexpr int kTop = 28;
constexpr int kSide = 16;
constexpr int kMaxWidth = 420;
constexpr int kIcon = 18;
constexpr int kGap = 10;
constexpr QMargins kPadding{16, 12, 16, 12};
// Room around the box for its shadow (blur 24, 8 px down).
constexpr QMargins kShadowRoom{24, 16, 24, 32};

// The box: state icon and message on the surface colour.
class ToastBox : public QWidget
{
public:
    ToastBox(const QString &message, bool success) : _message(message), _success(success)
    {
        setObjectName(QStringLiteral("toastBox"));
        new ThemedShadow(this, 0.4, 0.12, {0, 8}, 24);
    }

    // The box for the room available: as narrow as its message allows, at most 420 px wide.
    QSize sizeFor(int available) const
    {
        const int width = qMin(kMaxWidth, available);
        // The chrome is 16 + 16 + 18 + 10 = 60 px. With 500 px available the width is capped at
        // 420, leaving 360 for text; a message 200 px wide gets 201 and a box of 261.
        const int chrome = kPadding.left() + kPadding.right() + kIcon + kGap;
        const QFont font = messageFont();
        const qreal natural = QFontMetricsF(font).horizontalAdvance(_message) + 1;
        // Room narrower than the chrome gives a text width of 0, not a negative one.
        const qreal textWidth = qMax<qreal>(0, qMin<qreal>(natural, width - chrome));
        const qreal textHeight = TextView::layOut(nullptr, {}, textWidth, _message, font, 2);
        return {qCeil(textWidth) + chrome,
                qCeil(qMax<qreal>(kIcon, textHeight)) + kPadding.top() + kPadding.bottom()};
    }

protected:
    void paintEvent(QPaintEvent *) override
    {
        const AppColors colors = AppColors::of(this);
        const QColor state = _success ? AppColors::gain() : AppColors::loss();
        QPainter p(this);
        paintBorderedBox(p, rect(), colors.surface(), AppColors::withOpacity(state, 0.4), 12);

        const QRectF content = QRectF(rect()).marginsRemoved(kPadding);
        const QFont font = messageFont();
        const qreal textWidth = content.width() - kIcon - kGap;
        // Measured with the same font and limit as in sizeFor(); the two must stay alike, or the
        // text no longer fits the box made for it.
        const qreal textHeight = TextView::layOut(nullptr, {}, textWidth, _message, font, 2);
        Icon::paint(p, QRectF(content.left(), content.center().y() - kIcon / 2.0, kIcon, kIcon),
                    _success ? QStringLiteral("check_circle") : QStringLiteral("error_outline"), state);
        p.setFont(font);
        p.setPen(colors.text());
        TextView::layOut(&p, {content.left() + kIcon + kGap, content.center().y() - textHeight / 2},
                         textWidth, _message, font, 2);
    }

private:
    static QFont messageFont() { return TextView::font(13, QFont::Medium); }

    QString _message;
    bool _success;
};

// The entry in the navigator's overlay: the box with room for its shadow, kept in place when the window
// changes size.
class ToastBubble : public QWidget
{
public:
    ToastBubble(const QString &message, bool success, QWidget *overlay)
        : QWidget(overlay), _box(new ToastBox(message, success))
    {
        setObjectName(QStringLiteral("toast"));
        setAccessibleRole(this, QAccessible::AlertMessage);
        setAccessibleName(message);
        setAttribute(Qt::WA_TransparentForMouseEvents);
        auto *room = new QWidget;
        auto *roomLayout = new QVBoxLayout(room);
        roomLayout->setContentsMargins(kShadowRoom);
        roomLayout->addWidget(_box);
        auto *layout = new QVBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(
            new FadeSlideIn(room, std::chrono::milliseconds(0), std::chrono::milliseconds(300), -14));
        // A child is not told when its parent resizes, so the bubble watches the overlay's events.
        overlay->installEventFilter(this);
        place();
    }

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (watched == parent() && event->type() == QEvent::Resize)
            place();
        // Only listens: the overlay still handles its own resize.
        return false;
    }

private:
    void place()
    {
        const QWidget *overlay = parentWidget();
        const QSize box = _box->sizeFor(overlay->width() - 2 * kSide);
        const QRect frame(QPoint((overlay->width() - box.width()) / 2, kTop), box);
        // The margins added here are the ones the layout takes off again, so the box itself lands
        // on `frame`. In an overlay 1000 px wide, a box of 420 stands at x = 290, y = 28, and the
        // bubble at 266, 12 with a width of 468.
        setGeometry(frame.marginsAdded(kShadowRoom));
    }

    ToastBox *_box;
};

// The outcome of a send whose form has gone is told here.
void tellOutcomes()
{
    // Connected without a context object, so the connection lasts as long as the sender.
    QObject::connect(&Submit::outcomes(), &SubmitOutcomes::told, [](const QString &text, bool failed) {
        if (failed)
            AppToast::error(text);
        else
            AppToast::success(text);
    });
}
// Runs during static initialisation, when no application object can be counted on; the connection
// is made without one.
Q_CONSTRUCTOR_FUNCTION(tellOutcomes)

} // namespace

void AppToast::success(const QString &message)
{
    // Taking the note here uses it up, so the next success toast goes without it. error() leaves
    // it pending.
    _show(Submit::noted(message, takeNote()), true);
}

AppToast::Note::Note(const QString &note)
{
    // One slot serves the whole program: a Note made while another lives replaces its text.
    pendingNote() = note;
}

AppToast::Note::~Note()
{
    // The slot is emptied before success() runs, which then finds no note to add to this one.
    const QString note = takeNote();
    if (!note.isEmpty())
        success(note);
}

QString AppToast::takeNote()
{
    return std::exchange(pendingNote(), QString());
}

void AppToast::error(const QString &message)
{
    _show(message, false);
}

QWidget *AppToast::current()
{
    return currentEntry();
}

void AppToast::_show(const QString &message, bool success)
{
    Navigator *navigator = navigatorKey().current();
    QWidget *overlay = navigator ? navigator->overlay() : nullptr;
    // Returns before the old bubble is touched.
    if (!overlay)
        return;
    // The old bubble goes at once, its timer with it.
    delete currentEntry().data();
    // The overlay owns the bubble, which goes with it if the overlay is destroyed first.
    auto *bubble = new ToastBubble(message, success, overlay);
    bubble->show();
    bubble->raise();
    AccessibleAlerts::announce(bubble, message);
    currentEntry() = bubble;
    auto *timer = new QTimer(bubble);
    timer->setSingleShot(true);
    QObject::connect(timer, &QTimer::timeout, bubble, &QObject::deleteLater);
    // The lifetime is read as each toast starts; changing it leaves the one on screen as it is.
    timer->start(lifetime);
}

} // namespace talvix
