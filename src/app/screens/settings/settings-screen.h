#pragma once

#include <QWidget>

#include <QCoro/QCoroTask>

#include "state/load.h"
#include "state/submit.h"

#include <array>
#include <functional>

class QAbstractButton;
class QHBoxLayout;
class QStackedWidget;
class QVBoxLayout;

namespace talvix {

class CentredColumn;
class LoginActivityTab;
class ScrollColumn;
class SettingRow;
class SwitchButton;
class TextView;

// The settings, tab 6 of the home shell: "General" (the look, the pages of other areas, launch at login,
// the password, the device-owner lock, the second factor, signed-in devices, help and the version) and
// "Login activity". Its start-up reads run once, as the shell keeps the screen.
class SettingsScreen : public QWidget
{
    Q_OBJECT
public:
    explicit SettingsScreen(QWidget *parent = nullptr);

    int tab() const { return _tab; }
    bool isNarrow() const { return _narrow; }
    // Below this width the screen takes its compact layout.
    static constexpr int kNarrowWidth = 700;

protected:
    void resizeEvent(QResizeEvent *event) override;

private:
    QWidget *_buildTopBar();
    QWidget *_buildTabBar();
    void _selectTab(int n);
    QWidget *_buildGeneralTab();
    QWidget *_card(const QList<SettingRow *> &rows);
    SettingRow *_settingRow(const QString &icon, const QString &subtitle, const QString &title,
                            std::function<void()> onTap = {}, QWidget *trailing = nullptr);
    QWidget *_sectionLabel(const QString &text);
    ScrollColumn *_scrollPage(QWidget *content);
    void _applyWidth();
    void _alignTopBar();
    void _refreshRows();
    void _openPage(QWidget *page);
    void _showSnackBar(const QString &text);

    QCoro::Task<> _loadBiometricAvailability();
    QCoro::Task<> _loadTwoFactorStatus();
    void _showTwoFactor(bool on);
    QCoro::Task<> _loadAutoLaunch();
    QCoro::Task<> _toggleBiometric(bool wanted);
    QCoro::Task<> _toggleAutoLaunch(bool wanted);
    QCoro::Task<> _toggleTwoFactor(bool wanted);
    QCoro::Task<> _showDisableTwoFactorDialog();
    QCoro::Task<> _changePassword();
    void _openSupport();

    int _tab = 0;
    bool _narrow = false;
    bool _touchIdAvailable = false;
    bool _touchIdOn;
    Submit *_touchIdSwitching; // one switch of the lock at a time
    bool _twoFactorOn = false;
    Load<bool> _twoFactorStatus; // its row shows "Checking…" and a spinner while it runs
    bool _launchAtLoginOn = false;
    bool _launchAtLoginRead = false;
    Submit *_launchSwitching; // one switch of the autostart entry at a time

    TextView *_title = nullptr;
    TextView *_subtitle = nullptr;
    std::array<QAbstractButton *, 2> _tabs{};
    QStackedWidget *_pages = nullptr;
    CentredColumn *_top = nullptr;
    QHBoxLayout *_topRow = nullptr; // keeps the top bar beside the tab's scroll bar
    std::array<ScrollColumn *, 2> _scrolls{};
    LoginActivityTab *_activity = nullptr;

    SettingRow *_launchRow = nullptr;
    SwitchButton *_launchSwitch = nullptr;
    SettingRow *_touchIdRow = nullptr;
    SwitchButton *_touchIdSwitch = nullptr;
    SettingRow *_twoFactorRow = nullptr;
    SwitchButton *_twoFactorSwitch = nullptr;
};

} // namespace talvix
