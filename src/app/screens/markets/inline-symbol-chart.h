#pragma once

#include <QPointer>
#include <QWidget>

namespace talvix {

class ChartView;
class ChartCover;

// A compact chart card for one trading symbol: the provider's chart page in a rounded card, covered by a
// spinner until the chart has loaded. The page is made once, in the look of its first showing; another
// symbol needs another card.
class InlineSymbolChart : public QWidget
{
    Q_OBJECT
public:
    InlineSymbolChart(QString symbol, int height, QWidget *parent = nullptr);

    // The provider's notation: upper case, only A-Z and 0-9, "USDT" added unless it holds "USD".
    static QString tvSymbol(const QString &symbol);

    const QString &symbol() const { return _symbol; }
    bool isLoaded() const { return _loaded; }

protected:
    void showEvent(QShowEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void _setUp();
    QRect card() const;

    QString _symbol;
    int _height;
    bool _setUpDone = false;
    bool _loaded = false;
    bool _dark = true;
    QPointer<ChartView> _view;
    ChartCover *_cover;
};

} // namespace talvix
