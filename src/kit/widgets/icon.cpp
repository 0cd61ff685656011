#include "icon.h"

#include <QFontDatabase>
#include <QPainter>

#include "widgets/app-colors.h"
#include "widgets/app-fonts.h"

namespace talvix {

QString Icon::fontFamily()
{
    static const QString family = [] {
        // Not the installed font package: it holds WOFF copies of the same family as well, and Qt may pick
        // one, whose decompression took a seventh of the work before the sign-in screen's first frame.
        const int id = addBundledFont(
            QStringLiteral(":/fonts/truetype/material-design-icons-iconfont/MaterialIcons-Regular.ttf"));
        const QStringList families = QFontDatabase::applicationFontFamilies(id);
        return families.isEmpty() ? QString() : families.first();
    }();
    return family;
}

void Icon::paint(QPainter &painter, const QRectF &box, const QString &name, const QColor &colour)
{
    QFont font(fontFamily());
    font.setPixelSize(qRound(box.height()));
    painter.save();
    painter.setFont(font);
    painter.setPen(colour);
    painter.drawText(box, Qt::AlignCenter, name);
    painter.restore();
}

IconView::IconView(const QString &name, int size, QWidget *parent) : QWidget(parent), _name(name)
{
    setFixedSize(size, size);
    setAttribute(Qt::WA_TransparentForMouseEvents);
}

void IconView::setName(const QString &name)
{
    _name = name;
    update();
}

void IconView::setColor(const QColor &colour)
{
    if (colour == _colour)
        return;
    _colour = colour;
    update();
}

void IconView::setColourRole(std::function<QColor(const AppColors &)> colour)
{
    _colourRole = std::move(colour);
    update();
}

void IconView::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.setRenderHint(QPainter::TextAntialiasing);
    const AppColors colors = AppColors::of(this);
    const QColor colour = _colourRole ? _colourRole(colors) : _colour.isValid() ? _colour : colors.text();
    Icon::paint(p, rect(), _name, colour);
}

} // namespace talvix
