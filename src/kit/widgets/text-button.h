#pragma once

#include <QAbstractButton>
#include <QFont>

#include <functional>

namespace talvix {

class AppColors;

// A flat button: an optional leading icon and its label in one colour, on a faint tint while hovered or
// focused ("Retry", "Cancel").
class TextButton : public QAbstractButton
{
    Q_OBJECT
public:
    using ColourRole = std::function<QColor(const AppColors &)>;

    TextButton(const QString &label, ColourRole colour, const QString &leadingIcon = {},
               QFont::Weight weight = QFont::Medium, QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    ColourRole _colour;
    QString _leadingIcon;
};

} // namespace talvix
