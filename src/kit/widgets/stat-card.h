#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace talvix {

class AnimatedCount;
class IconView;
class TextView;

// A card with an upper-case caption, a large value (plain, or counting when a number and a formatter are
// given) and a sub-line with an optional rising-trend icon.
class StatCard : public QWidget
{
    Q_OBJECT
public:
    // Every member has an initializer, so a caller names only the ones it sets.
    struct Fields
    {
        QString label{};
        QString valueText{};
        std::optional<QColor> valueColour{};
        QString subText{};
        std::optional<QColor> trendColour{};
        bool eye = false;
        std::optional<double> numericValue{};
        std::function<QString(double)> formatter{};
    };

    explicit StatCard(Fields fields, QWidget *parent = nullptr);

    // A counting value keeps counting from where it stands; a number given where there was none shows at
    // once.
    void setFields(Fields fields);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    bool counts() const { return _fields.numericValue && _fields.formatter; }
    void showValue();

    Fields _fields;
    TextView *_caption;
    QWidget *_eyeSlot; // where the eye icon is painted
    QVBoxLayout *_valueSlot;
    TextView *_valueText = nullptr;
    AnimatedCount *_count = nullptr;
    IconView *_trend;
    TextView *_sub;
};

} // namespace talvix
