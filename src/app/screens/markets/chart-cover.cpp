/*
 * Shows either a spinner or a failure text, hiding one as it shows the other and keeping the
 * accessible name in step. Once it follows a ChartView, a loaded chart hides the cover, a failure
 * brings it back, and its retry signal returns it to the spinner and starts the view again.
 */
#include "chart-cover.h"

#include <QPainter>

#include "screens/markets/chart-view.h"
#include "services/markets/chart.service.h"
#include "widgets/accessible-role.h"
#include "widgets/load-state-view.h"
#include "widgets/progress-ring.h"

namespace talvix {

namespace {
const QString kLoadingName = QStringLiteral("Loading chart");
const QString kStoppedText = QStringLiteral("The chart stopped unexpectedly.");
const QString kUnreachableText =
    QStringLiteral("The chart could not be loaded. Check your connection and retry.");
} // namespace

ChartCover::ChartCover(int spinnerSize, QWidget *parent)
    : QWidget(parent), _spinner(new ProgressRing(spinnerSize, spinnerSize > 24 ? 3 : 2.5, this)),
      _failure(new LoadStateView(new QWidget, this))
{
    _spinner->setObjectName(QStringLiteral("chartSpinner"));
    _failure->setObjectName(QStringLiteral("chartFailure"));
    _failure->setErrorIcon(QStringLiteral("error_outline"));
    _failure->hide();
    connect(_failure, &LoadStateView::retry, this, &ChartCover::retry);
    setAccessibleRole(this, QAccessible::StaticText);
    setAccessibleName(kLoadingName);
}

void ChartCover::setDark(bool dark)
{
    _dark = dark;
    update();
}

void ChartCover::follow(ChartView *view)
{
    connect(view, &ChartView::chartLoaded, this, &QWidget::hide);
    connect(view, &ChartView::failed, this, [this, view] {
        // The cover may have been hidden by an earlier load, so it has to be shown again and put
        // above the view.
        show();
        raise();
        showFailure(view->hasTimedOut() ? kUnreachableText : kStoppedText);
    });
    // With the view as context, the connection ends when the view is destroyed, so the captured
    // pointer is not used after that.
    connect(this, &ChartCover::retry, view, [this, view] {
        // The spinner comes first, so that a failure reported from within retry() would stay on
        // show.
        showLoading();
        view->retry();
    });
}

void ChartCover::showLoading()
{
    _failure->hide();
    _spinner->show();
    setAccessibleName(kLoadingName);
}

void ChartCover::showFailure(const QString &text)
{
    _spinner->hide();
    _failure->show();
    _failure->showError(text);
    setAccessibleName(text);
}

bool ChartCover::showsFailure() const
{
    // isHidden() looks at the failure's own flag, so the answer holds even while the cover or its
    // window is not visible.
    return !_failure->isHidden();
}

void ChartCover::resizeEvent(QResizeEvent *)
{
    _spinner->move(rect().center() - QPoint(_spinner->width() / 2, _spinner->height() / 2));
    _failure->setGeometry(rect());
}

void ChartCover::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), QColor(ChartService::background(_dark)));
}

} // namespace talvix
