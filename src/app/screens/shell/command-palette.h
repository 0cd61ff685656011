#pragma once

#include <QList>
#include <QString>
#include <QWidget>

#include <QCoro/QCoroTask>

#include "screens/shell/tab.h"

#include <functional>

class QLineEdit;
class QListView;
class QStackedWidget;

namespace talvix {

class TextView;

namespace palette {
class CommandModel;
} // namespace palette

// A search box over the home shell: type a few letters to go to any tab or switch the look (or, while the
// desktop shows no tray, quit); arrows move the highlight, Return runs it, Escape or a click outside closes.
class CommandPalette : public QWidget
{
    Q_OBJECT
public:
    struct Command
    {
        QString icon;
        QString title;
        QString subtitle;
        QString hint; // empty for none
        std::function<void()> action;
    };

    explicit CommandPalette(std::function<void(Tab)> onSelect, QWidget *parent = nullptr);

    // Opens a fresh palette as a dialog over the current route; completes when it closes.
    static QCoro::Task<> open(QWidget *context, std::function<void(Tab)> onSelect);

    int highlighted() const { return _highlighted; }
    QSize sizeHint() const override;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;

private:
    const QList<Command> &_all();
    QList<Command> _filtered() const;
    void _refresh();
    void _highlight(int row);
    void _showHighlight();
    void _move(int step);
    void _run(int row);
    void _selectTab(Tab tab);
    void _close();
    void _place();

    std::function<void(Tab)> _onSelect;
    QList<Command> _commands;
    int _highlighted = 0;
    QWidget *_box;
    QLineEdit *_search;
    QStackedWidget *_results;
    QListView *_list;
    TextView *_empty;
    palette::CommandModel *_model;
};

} // namespace talvix
