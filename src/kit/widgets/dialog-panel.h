#pragma once

#include <QFont>
#include <QMargins>
#include <QWidget>

class QScrollArea;
class QVBoxLayout;

namespace talvix {

class IconButton;

// The panel of an in-window dialog: a rounded surface with a fixed header and a body that scrolls once
// the panel reaches its greatest height. Keeps itself centred over its route as its content changes.
class DialogPanel : public QWidget
{
    Q_OBJECT
public:
    // `maxHeightShare` is the panel's greatest height as a share of the window's.
    DialogPanel(int maxWidth, qreal maxHeightShare = 1.0, QWidget *parent = nullptr);

    // A greatest height in pixels besides the share of the window's.
    void setMaxHeight(int height) { _maxHeight = height; }
    // Room between the panel's edge and its content: 24 px unless set.
    void setPadding(const QMargins &padding);
    // A hidden header takes no room.
    void setHeader(QWidget *header);
    // Replaces the body; the old one is deleted.
    void setBody(QWidget *body);

    // A sheet: the panel stands on the window's bottom edge, centred sideways, with only its top corners
    // rounded.
    void setBottomSheet(bool sheet);
    // Takes the size the current content asks for and centres the panel again.
    void refit();

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    bool event(QEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    int _maxWidth;
    qreal _maxHeightShare;
    int _maxHeight = QWIDGETSIZE_MAX;
    bool _sheet = false;
    QMargins _padding{24, 24, 24, 24};
    QVBoxLayout *_layout;
    QWidget *_header = nullptr;
    QScrollArea *_scroll;
    QWidget *_body = nullptr;
};

// A dialog's header row: a leading mark, the title, and the close button at the right end (either left out
// when null).
QWidget *dialogHeader(QWidget *leading, const QString &title, IconButton *close, qreal titleSize = 17,
                      QFont::Weight titleWeight = QFont::DemiBold);

} // namespace talvix
