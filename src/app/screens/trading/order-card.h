#pragma once

#include <QAbstractButton>
#include <QAbstractSlider>
#include <QList>
#include <QWidget>

namespace talvix {

class InputField;
class NoteBox;
class PrimaryButton;
class TextView;
class TradeDesk;

// The part of a free balance an order would spend, on a bar in the card's colour; moving it asks for that
// share (0..1) of the balance. Screen readers read and set it in percent.
class BalanceSlider : public QAbstractSlider
{
    Q_OBJECT
public:
    BalanceSlider(const QColor &colour, QWidget *parent = nullptr);

    // Shows `share` (0..1) without asking for anything.
    void setShare(double share);

    QSize sizeHint() const override { return {200, 28}; }

signals:
    void picked(double share);

protected:
    void paintEvent(QPaintEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void pickAt(qreal x);

    QColor _colour;
    bool _applying = false;
};

// The Buy or the Sell card of the trade desk: the balance the order spends, the price (limit orders) and
// amount fields, the balance slider and chips, the total and what the order brings, the last error and the
// button. It keeps no state: what is typed goes to the desk, and everything it shows it reads from there.
class OrderCard : public QWidget
{
    Q_OBJECT
public:
    OrderCard(TradeDesk &desk, bool isBuy, QWidget *parent = nullptr);

    void refresh();

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    TradeDesk &_desk;
    bool _isBuy;
    QColor _colour;
    TextView *_avail;
    QWidget *_priceBlock;
    TextView *_priceLabel;
    InputField *_price;
    NoteBox *_notice;
    TextView *_amountLabel;
    InputField *_amount;
    BalanceSlider *_slider;
    QList<QAbstractButton *> _chips;
    TextView *_total;
    TextView *_receive;
    TextView *_error;
    QString _shownError;
    PrimaryButton *_submit;
};

} // namespace talvix
