/*
 * Runs an export when clicked, shows a spinner meanwhile and tells the outcome in a toast. A click
 * starts tap() as a detached coroutine. _busy, set through setBusy(), turns further clicks away
 * and makes paintEvent() leave the icon out while the spinner stands in its place. The button may
 * be deleted during the export, so after the await its members are touched only behind a QPointer
 * check.
 */
#include "export-button.h"

#include <QPainter>
#include <QPointer>

#include "core/detach.h"
#include "widgets/app-colors.h"
#include "widgets/app-toast.h"
#include "widgets/band-fill.h"
#include "widgets/icon.h"
#include "widgets/progress-ring.h"

#include <exception>

namespace talvix {

namespace {
constexpr int kInset = 5;
const QString kTooltip = QStringLiteral("Export to Excel");
} // namespace

ExportButton::ExportButton(Action action, int size, QWidget *parent)
    : PaintedButton(parent), _action(std::move(action)), _size(size),
      _spinner(new ProgressRing(size, 2, this))
{
    setObjectName(QStringLiteral("exportButton"));
    setToolTip(kTooltip);
    setAccessibleName(kTooltip);
    setCursor(Qt::PointingHandCursor);
    setFocusPolicy(Qt::TabFocus);
    setFixedSize(sizeHint());
    // The same square in which paintEvent() draws the icon: for a size of 20 the button is 30 wide
    // and both start at 5.
    _spinner->move(kInset, kInset);
    _spinner->hide();
    connect(this, &QAbstractButton::clicked, this, [this] { detach(tap()); });
}

void ExportButton::setSubject(const QString &subject)
{
    // Only the accessible name changes; the tooltip keeps its general text.
    setAccessibleName(QStringLiteral("Export %1 to Excel").arg(subject));
}

QSize ExportButton::sizeHint() const
{
    return {_size + 2 * kInset, _size + 2 * kInset};
}

void ExportButton::setBusy(bool busy)
{
    _busy = busy;
    _spinner->setVisible(busy);
    setAccessibleDescription(busy ? QStringLiteral("Exporting") : QString());
    update();
}

QCoro::Task<> ExportButton::tap()
{
    if (_busy)
        co_return;
    QPointer self(this);
    // Set before the await, so that a second click during the export returns at the check above.
    setBusy(true);
    // Run a copy: the button may be closed while the export runs.
    const Action action = _action;
    ExportResult result;
    try {
        result = co_await action();
    } catch (...) {
        // The button is made usable again before the exception goes on to whoever runs the task.
        if (self)
            setBusy(false);
        throw;
    }
    // With the button gone neither toast is shown, though the export itself has run to its end.
    if (!self)
        co_return;
    // The toast names the file without its folders: "/a/b/report.xlsx" is shown as "report.xlsx".
    if (result.succeeded())
        AppToast::success(QStringLiteral("Saved to Downloads: ") +
                          result.path.value_or(QString()).section(QLatin1Char('/'), -1));
    else
        AppToast::error(*result.error);
    setBusy(false);
}

void ExportButton::enterEvent(QEnterEvent *event)
{
    _hovered = true;
    update();
    QAbstractButton::enterEvent(event);
}

void ExportButton::leaveEvent(QEvent *event)
{
    _hovered = false;
    update();
    QAbstractButton::leaveEvent(event);
}

void ExportButton::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    if ((_hovered || hasFocus()) && !_busy) {
        p.setPen(Qt::NoPen);
        p.setBrush(colors.text(0.06));
        drawRoundedRectInBands(p, QRectF(rect()), 8);
    }
    if (!_busy)
        Icon::paint(p, QRectF(kInset, kInset, _size, _size), QStringLiteral("file_download"),
                    colors.text(0.55));
}

} // namespace talvix
