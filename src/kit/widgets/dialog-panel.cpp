/*
 * Lays a header over a scrolling body and sets the panel's own geometry inside its parent. Changes
 * of padding, body or sheet mode and layout requests lead to refit(), which takes sizeHint(),
 * bounds it by the parent's size and places the panel. sizeHint() measures the body itself and not
 * the scroll area, so the panel grows with its content until a limit on its height makes the body
 * scroll. Without a parent refit() does nothing.
 */
#include "dialog-panel.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QTimer>
#include <QVBoxLayout>

#include "widgets/accessible-role.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/scroll-area.h"
#include "widgets/slim-scroll-bar.h"
#include "widgets/text-view.h"

namespace talvix {

namespace {
constexpr int kHeaderGap = 16;
constexpr int kWindowMargin = 16; // kept free around the panel
} // namespace

DialogPanel::DialogPanel(int maxWidth, qreal maxHeightShare, QWidget *parent)
    : QWidget(parent), _maxWidth(maxWidth), _maxHeightShare(maxHeightShare), _layout(new QVBoxLayout(this)),
      _scroll(new ScrollArea(this))
{
    _layout->setContentsMargins(_padding);
    _layout->setSpacing(kHeaderGap);
    _scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    useSlimScrollBar(_scroll);
    _layout->addWidget(_scroll, 1);
}

void DialogPanel::setPadding(const QMargins &padding)
{
    _padding = padding;
    _layout->setContentsMargins(padding);
    refit();
}

void DialogPanel::setHeader(QWidget *header)
{
    // Deleting the old header also takes it out of the layout; on the first call it is null, which
    // delete accepts.
    delete _header;
    _header = header;
    _layout->insertWidget(0, header);
}

void DialogPanel::setBody(QWidget *body)
{
    // Taken out first because setWidget() would delete the old body at once. deleteLater() keeps
    // it alive until control is back in the event loop, so a body can be replaced from a handler
    // of one of its own widgets.
    if (QWidget *old = _scroll->takeWidget())
        old->deleteLater();
    _body = body;
    _scroll->setWidget(body);
    body->installEventFilter(this);
    // Has to follow setWidget(), which turns the background filling on.
    body->setAutoFillBackground(false); // on the panel's surface
    refit();
}

QSize DialogPanel::sizeHint() const
{
    const QWidget *window = parentWidget();
    // With a parent 380 wide and a greatest width of 400 this gives min(400, 348) = 348, and the
    // default padding leaves 300 for the body.
    const int width = window ? qMin(_maxWidth, window->width() - 2 * kWindowMargin) : _maxWidth;
    const int inner = width - _padding.left() - _padding.right();
    int height = _padding.top() + _padding.bottom();
    if (_header && !_header->isHidden())
        height += _header->sizeHint().height() + kHeaderGap;
    // Wrapped text grows taller as it gets narrower, so its height is asked for at the width it
    // will really have.
    if (_body)
        height += _body->hasHeightForWidth() ? _body->heightForWidth(inner) : _body->sizeHint().height();
    if (window)
        height = qMin(height, int(window->height() * _maxHeightShare));
    return {width, qMin(height, _maxHeight)};
}

void DialogPanel::setBottomSheet(bool sheet)
{
    _sheet = sheet;
    refit();
    update();
}

void DialogPanel::refit()
{
    QWidget *window = parentWidget();
    if (!window)
        return;
    QRect frame(QPoint(0, 0),
                sizeHint().boundedTo(window->size() - QSize(2 * kWindowMargin, 2 * kWindowMargin)));
    frame.moveCenter(window->rect().center());
    // Only the vertical place changes, so a sheet stays centred sideways.
    if (_sheet)
        frame.moveBottom(window->rect().bottom());
    setGeometry(frame);
}

bool DialogPanel::event(QEvent *event)
{
    // Put off to the event loop, so that the layout has dealt with the request before refit()
    // reads the sizes. The timer's context is the panel, so nothing runs if it is deleted first.
    if (event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &DialogPanel::refit);
    return QWidget::event(event);
}

bool DialogPanel::eventFilter(QObject *watched, QEvent *event)
{
    // The body's content changed size (a message appeared, a text wrapped): the panel follows.
    if (watched == _body && event->type() == QEvent::LayoutRequest)
        QTimer::singleShot(0, this, &DialogPanel::refit);
    return QWidget::eventFilter(watched, event);
}

void DialogPanel::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    // A sheet's lower corners and edge lie past the window's bottom.
    const qreal radius = _sheet ? 20 : 16;
    paintBorderedBox(p, _sheet ? QRectF(rect()).adjusted(0, 0, 0, radius + 1) : QRectF(rect()),
                     colors.surface(), colors.text(0.08), radius);
}

QWidget *dialogHeader(QWidget *leading, const QString &title, IconButton *close, qreal titleSize,
                      QFont::Weight titleWeight)
{
    auto *header = new QWidget;
    auto *row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(12);
    if (leading)
        row->addWidget(leading);
    auto *titleView = new TextView(title, TextView::font(titleSize, titleWeight),
                                   [](const AppColors &c) { return c.text(); });
    setAccessibleRole(titleView, QAccessible::Heading);
    titleView->setObjectName(QStringLiteral("dialogTitle"));
    // The title takes the spare width, which keeps the close button at the right end.
    row->addWidget(titleView, 1);
    if (close)
        row->addWidget(close);
    return header;
}

} // namespace talvix
