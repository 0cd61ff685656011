#pragma once

#include <QStringList>
#include <QWidget>

class QHBoxLayout;
class QScrollArea;
class QSpacerItem;
class QVBoxLayout;

namespace talvix {

class InputField;
class PrimaryButton;
class SocialButton;

// The words of the brand panel: a title line, an accent title line and a few lines of copy.
struct HeroCopy
{
    QString title;
    QString accentTitle;
    QStringList lines;
};

// The accent tile with the bar-chart mark, then "Talvix".
class BrandLogo : public QWidget
{
    Q_OBJECT
public:
    explicit BrandLogo(QWidget *parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The two title lines and the copy under them; smaller in the one-column layout.
class HeroText : public QWidget
{
    Q_OBJECT
public:
    HeroText(HeroCopy copy, bool compact, QWidget *parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QFont titleFont() const;
    QFont copyFont() const;
    qreal titleLine() const;
    qreal copyLine() const;

    HeroCopy _copy;
    bool _compact;
};

// The four figures of the service in a two-column grid of cells about 84 px high.
class StatsGrid : public QWidget
{
    Q_OBJECT
public:
    explicit StatsGrid(QWidget *parent = nullptr);

    // A cell's height for the grid's width: the width-to-height ratio is kept between 1.3 and 2.4.
    static qreal cellHeight(qreal gridWidth);

    QSize sizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent *event) override;
};

// The left panel of the wide layout: logo, hero text and figures over a soft radial glow.
class BrandPanel : public QWidget
{
    Q_OBJECT
public:
    explicit BrandPanel(const HeroCopy &copy, QWidget *parent = nullptr);

    void setSideMargin(int margin);

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QVBoxLayout *_layout;
};

// The page of the signed-out screens: from 900 px of width the brand panel and the form side by side,
// narrower one scrolling column with the logo, the compact hero text, the form and the figures.
class SignedOutLayout : public QWidget
{
    Q_OBJECT
public:
    static constexpr int kTwoPanelWidth = 900;
    static constexpr int kWideMarginWidth = 1200;

    SignedOutLayout(const HeroCopy &copy, QWidget *form, QWidget *parent = nullptr);

    bool isCompact() const { return _compact; }

protected:
    void resizeEvent(QResizeEvent *event) override;
    void paintEvent(QPaintEvent *event) override;

private:
    void arrange();
    void addCompactPieces();

    HeroCopy _copy;
    BrandPanel *_brand;
    QScrollArea *_scroll;
    QHBoxLayout *_frame;
    QVBoxLayout *_column;
    QSpacerItem *_top;
    QList<QWidget *> _compactOnly;
    bool _compact = false;
    bool _arranged = false;
};

// A field of the signed-out forms: its caption, 8 px, the field, then `gapBelow` px. The field's text box
// takes `objectName`.
InputField *addCaptionedField(QVBoxLayout *column, const QString &caption, const QString &objectName,
                              InputField *field, int gapBelow = 20);

// A password field of the signed-out forms: padlock, masked text and its eye.
InputField *passwordField(const QString &accessibleName, const QString &placeholder);

// The end of a signed-out form: its primary button, 24 px, "or continue with", 20 px and the Google button,
// which it gives.
SocialButton *addFormEnd(QVBoxLayout *column, PrimaryButton *primary);

} // namespace talvix
