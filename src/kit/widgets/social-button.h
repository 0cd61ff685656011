#pragma once

#include <QAbstractButton>

namespace talvix {

class ProgressRing;

// The "Google" button; while its sign-in runs it shows a spinner and "Waiting…".
class SocialButton : public QAbstractButton
{
    Q_OBJECT
public:
    explicit SocialButton(QWidget *parent = nullptr);

    void setBusy(bool busy);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    ProgressRing *_spinner;
    bool _busy = false;
};

} // namespace talvix
