/*
 * Puts an icon, a frameless line edit and a clear button in one row of fixed size and paints the
 * box around them itself. Typing and clearing both run through the edit's textChanged handler,
 * which brings the button up to date and passes the text on as changed. setText holds that signal
 * back, so it has to update the button on its own. Theme colours are set in restyle, while the
 * outline's colour is picked at each paint from the edit's focus.
 */
#include "table-search-field.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPainter>

#include "services/shell/theme-controller.h"
#include "widgets/app-colors.h"
#include "widgets/bordered-box.h"
#include "widgets/icon-button.h"
#include "widgets/icon.h"
#include "widgets/placeholder.h"
#include "widgets/text-view.h"

namespace talvix {

TableSearchField::TableSearchField(const QString &hint, int width, QWidget *parent)
    : QWidget(parent), _icon(new IconView(QStringLiteral("search"), 17, this)), _edit(new QLineEdit(this)),
      _clear(new IconButton(QStringLiteral("close"), 15, QStringLiteral("Clear search"), this))
{
    setFixedSize(width, 34);
    auto *row = new QHBoxLayout(this);
    row->setContentsMargins(10, 0, 2, 0);
    row->setSpacing(6);
    row->addWidget(_icon);
    _edit->setObjectName(QStringLiteral("tableSearchEdit"));
    setPlaceholder(_edit, hint);
    _edit->setFrame(false);
    _edit->setFont(TextView::font(13));
    // Focus events go to the edit, not to this widget, which draws the outline; the filter is how
    // it hears of them.
    _edit->installEventFilter(this);
    row->addWidget(_edit, 1);
    _clear->setObjectName(QStringLiteral("tableSearchClear"));
    // A button of 30 in a height of 34 leaves 2 above and below, the same as the row's right
    // margin.
    _clear->setFixedSize(30, 30);
    _clear->setColourRole([](const AppColors &c) { return c.text(0.4); });
    _clear->hide();
    row->addWidget(_clear);
    // Typed, or set by a screen reader through the field's accessible text.
    connect(_edit, &QLineEdit::textChanged, this, [this](const QString &text) {
        showClear();
        emit changed(text);
    });
    connect(_clear, &QAbstractButton::clicked, this, [this] {
        // Clearing fires textChanged, so the handler above hides the button and reports the empty
        // text. The focus then goes to the edit, as the button is gone.
        _edit->clear();
        _edit->setFocus();
    });
    connect(&ThemeController::instance(), &ThemeController::changed, this, &TableSearchField::restyle);
    restyle();
}

QString TableSearchField::text() const
{
    return _edit->text();
}

void TableSearchField::setText(const QString &text)
{
    const QSignalBlocker quiet(_edit); // the screen's own query: nothing to search again
    _edit->setText(text);
    showClear();
}

void TableSearchField::setClearable(bool clearable)
{
    _clearable = clearable;
    showClear();
}

void TableSearchField::showClear()
{
    _clear->setVisible(_clearable && !_edit->text().isEmpty());
}

void TableSearchField::restyle()
{
    const AppColors colors = AppColors::of(this);
    _icon->setColor(colors.text(0.4));
    QPalette palette = _edit->palette();
    palette.setColor(QPalette::PlaceholderText, colors.text(0.35));
    _edit->setPalette(palette);
    // HexArgb keeps the text colour's opacity, which a plain name() would drop.
    _edit->setStyleSheet(
        QStringLiteral("QLineEdit { background: transparent; border: none; padding: 0; color: %1; "
                       "selection-background-color: %2; selection-color: white; }")
            .arg(colors.text().name(QColor::HexArgb), AppColors::accent().name()));
    update();
}

void TableSearchField::changeEvent(QEvent *event)
{
    QWidget::changeEvent(event);
    // The colours are looked up for this widget, so a new parent means looking them up again.
    if (event->type() == QEvent::ParentChange)
        restyle();
}

bool TableSearchField::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == _edit && (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut))
        update(); // the outline follows the focus
    return QWidget::eventFilter(watched, event);
}

void TableSearchField::paintEvent(QPaintEvent *)
{
    const AppColors colors = AppColors::of(this);
    QPainter p(this);
    const QColor outline =
        _edit->hasFocus() ? AppColors::withOpacity(AppColors::accent(), 0.5) : colors.text(0.08);
    paintBorderedBox(p, rect(), colors.text(0.04), outline, 9);
}

} // namespace talvix
