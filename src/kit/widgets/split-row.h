#pragma once

#include <QWidget>

#include <optional>

class QBoxLayout;

namespace talvix {

// Two views side by side in equal columns from a width on, one under the other below it (the deposit and
// withdraw cards, a picture beside its details).
class SplitRow : public QWidget
{
    Q_OBJECT
public:
    SplitRow(QWidget *first, QWidget *second, int sideBySideFrom, int spacing, QWidget *parent = nullptr);

    // Side by side, both views take this height.
    void setSideBySideHeight(int height) { _sideBySideHeight = height; }
    // How each view sits in its place (top, centred); both fill it unless set.
    void setAlignments(Qt::Alignment first, Qt::Alignment second);
    // The first view keeps its own width side by side instead of an equal share.
    void setFirstNatural(bool natural) { _firstNatural = natural; }
    bool isSideBySide() const { return _sideBySide; }

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    void arrange(bool sideBySide);

    QWidget *_first;
    QWidget *_second;
    int _threshold;
    QBoxLayout *_layout;
    std::optional<int> _sideBySideHeight;
    Qt::Alignment _firstAlignment;
    Qt::Alignment _secondAlignment;
    bool _firstNatural = false;
    bool _sideBySide = false;
    bool _arranged = false;
};

} // namespace talvix
