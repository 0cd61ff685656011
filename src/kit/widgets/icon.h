#pragma once

#include <QColor>
#include <QRectF>
#include <QString>
#include <QWidget>

#include <functional>

class QPainter;

namespace talvix {

class AppColors;

// Material icons, drawn from the embedded icon font by their ligature names ("refresh", "dark_mode").
class Icon
{
public:
    static void paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour);
    static QString fontFamily();
};

// A fixed-size icon view; colour and name can change at run time.
class IconView : public QWidget
{
    Q_OBJECT
public:
    IconView(const QString &name, int size, QWidget *parent = nullptr);

    void setName(const QString &name);
    void setColor(const QColor &colour);
    // A colour of the look in force, taken at each paint (over a set colour).
    void setColourRole(std::function<QColor(const AppColors &)> colour);
    QString name() const { return _name; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QString _name;
    QColor _colour;
    std::function<QColor(const AppColors &)> _colourRole;
};

} // namespace talvix
