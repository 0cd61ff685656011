#pragma once

#include <QList>
#include <QVariantAnimation>
#include <QWidget>

#include "screens/shell/tab.h"

class QShortcut;

#include <array>

namespace talvix {

class AppDock;
class FadeSlideEffect;
class FadeSlideIn;
class Navigator;

// The signed-in user's screen: seven tab screens, each made on its first visit and kept alive from then
// on (state, loads and timers included), the floating dock, and the keys Ctrl/Cmd-1 to 7, which act
// anywhere in the shell, also in a text field, and Ctrl/Cmd-K, which acts anywhere in the window (its tab
// commands close a page opened over a tab).
// Assistive tools find the palette as an action of the shell ("Open command palette", Ctrl+K).
class HomeShell : public QWidget
{
    Q_OBJECT
public:
    explicit HomeShell(Tab initialTab, QWidget *parent = nullptr);

    // The home shell around a view; nullptr outside one.
    static HomeShell *of(const QWidget *view);

    // Shows a tab, making its screen on the first visit. Any tab may be selected, also one the dock does
    // not offer at the moment.
    void select(Tab tab);
    Tab currentTab() const { return _currentTab; }
    // A tab's screen; nullptr until the tab has been shown.
    QWidget *tabScreen(Tab tab) const;
    AppDock *dock() const { return _dock; }
    // The command palette over the shell, as Ctrl/Cmd-K opens it.
    void openPalette();

protected:
    void paintEvent(QPaintEvent *event) override;
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;

private:
    void _build();
    void _addShortcuts(Navigator *navigator);
    // Shows a tab for keys or the palette: pages opened over the shell close, and the keyboard starts on
    // the tab's first named control.
    void _show(Tab tab);
    void _startTransition();
    void _placeDock();
    static QWidget *_makeScreen(Tab tab);

    Tab _currentTab;
    std::array<QWidget *, kTabCount> _slots{};
    QWidget *_content;
    FadeSlideEffect *_transitionEffect = nullptr;
    QVariantAnimation _transition;
    AppDock *_dock;
    FadeSlideIn *_dockEntrance;
    QList<QShortcut *> _shortcuts;
};

} // namespace talvix
