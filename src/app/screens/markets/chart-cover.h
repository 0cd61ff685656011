#pragma once

#include <QWidget>

namespace talvix {

class ChartView;
class LoadStateView;

// What covers a chart until it has loaded: the page's colour of its look with a spinner in the middle; or,
// once the chart's page stopped or no chart came in time, what happened with "Retry".
class ChartCover : public QWidget
{
    Q_OBJECT
public:
    ChartCover(int spinnerSize, QWidget *parent);

    void setDark(bool dark);
    // Goes once `view` has its chart, comes back with the failure when its page stops, and retries it.
    void follow(ChartView *view);

    void showLoading();
    void showFailure(const QString &text);
    bool showsFailure() const;

signals:
    void retry();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    QWidget *_spinner;
    LoadStateView *_failure;
    bool _dark = true;
};

} // namespace talvix
