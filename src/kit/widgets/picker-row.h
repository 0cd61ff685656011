#pragma once

#include <QVariant>

class QPainter;

#include "widgets/painted-button.h"

namespace talvix {

class AppColors;

// A row of a picker dialog: painted, so that a long list stays cheap, lit while hovered or focused; a tap
// closes the dialog with the row's result.
class PickerRow : public PaintedButton
{
    Q_OBJECT
public:
    PickerRow(QWidget *dialog, const QVariant &result, int height, QWidget *parent = nullptr);

protected:
    void paintEvent(QPaintEvent *event) override;
    // Draws the row's content into `box`, the row less its side padding.
    virtual void paintContent(QPainter &painter, const QRectF &box, const AppColors &colors) = 0;

private:
    QWidget *_dialog;
    QVariant _result;
};

} // namespace talvix
