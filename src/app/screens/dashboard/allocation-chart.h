#pragma once

#include <QColor>
#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "services/wallets/wallet.service.h"
#include "state/load.h"

#include <optional>

class QBoxLayout;
class QVBoxLayout;

namespace talvix {

class TextView;
class UnknownRetry;

// The "Allocation" card: how the on-chain holdings split between assets, as a donut with the total in its
// middle and a legend of values and shares. Loads when made, on its refresh button and on "Retry"; a
// refused reload shows its error in place of the donut, a reload without a reply keeps the donut. While its
// error shows it loads again by itself, keeping the error shown until the answer.
class AllocationChart : public QWidget
{
    Q_OBJECT
public:
    explicit AllocationChart(QWidget *parent = nullptr);

    const std::optional<WalletAllocation> &data() const { return _data; }
    // The failure shown in place of the donut.
    std::optional<QString> error() const;
    // A load runs and nothing is shown yet.
    bool isLoading() const { return _allocation.isLoading() && !_data && !_askedByItself; }
    // Whether the legend stands beside the donut (else under it).
    bool isSideBySide() const;

    static QList<double> sweeps(const QList<AllocationSegment> &segments);
    // The segment's own "#rrggbb" colour, else the palette's by position.
    static QColor colorFor(const AllocationSegment &segment, int index);
    // From this inner width on the legend stands beside the donut.
    static constexpr int kSideBySideWidth = 340;

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    // Starts a load; the task ends with it.
    QCoro::Task<> _load();
    void _build();
    void _arrange();

    std::optional<WalletAllocation> _data;
    Load<WalletAllocation> _allocation{[] { return WalletService().allocation(); },
                                       [this](const WalletAllocation &allocation) {
                                           _data = allocation;
                                           _build();
                                       }};

    TextView *_subtitle = nullptr;
    QBoxLayout *_frame = nullptr;
    QWidget *_donut = nullptr;
    QWidget *_side = nullptr;
    QVBoxLayout *_sideColumn = nullptr;
    UnknownRetry *_asking = nullptr;
    bool _askedByItself = false; // a load it asked for by itself runs
    QString _errorTold;          // the error last read out
};

} // namespace talvix
