#pragma once

#include <QWidget>

#include <optional>

namespace talvix {

class TextView;

// A coloured message above a form: green for success, red for an error, the accent for information.
// Hidden while it has no message; `gapBelow` is the room it keeps under itself while shown. An alert for
// screen readers: each message it shows is read out.
class FormBanner : public QWidget
{
    Q_OBJECT
public:
    enum class Kind
    {
        success,
        error,
        info
    };

    explicit FormBanner(Kind kind, int gapBelow = 0, QWidget *parent = nullptr);

    void setMessage(const std::optional<QString> &message);
    QString text() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QColor colour() const;

    Kind _kind;
    int _gapBelow;
    TextView *_text;
};

} // namespace talvix
