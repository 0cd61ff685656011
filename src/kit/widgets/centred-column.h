#pragma once

#include <QWidget>

class QHBoxLayout;
class QVBoxLayout;

namespace talvix {

// A column of views centred in the width it gets, at most `maxWidth` wide, with margins at the sides (a
// page's top bar and its content line up this way).
class CentredColumn : public QWidget
{
    Q_OBJECT
public:
    explicit CentredColumn(int maxWidth, QWidget *parent = nullptr);

    QVBoxLayout *column() const { return _column; }
    void setSideMargin(int margin);
    void setBottomGap(int gap);

private:
    QHBoxLayout *_row;
    QWidget *_content;
    QVBoxLayout *_column;
};

} // namespace talvix
