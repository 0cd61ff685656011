#pragma once

#include <QHash>
#include <QList>
#include <QStringList>

#include "platform/desktop-notifications.h"
#include "platform/image-chooser.h"
#include "platform/local-authenticator.h"
#include "platform/menu-bar-item.h"
#include "platform/preferences.h"
#include "platform/screen-info.h"
#include "platform/secure-store.h"
#include "platform/url-opener.h"
#include "platform/window-manager.h"

#include <memory>

class QNetworkAccessManager;

namespace talvix::testing {

// Answers every owner check with `confirm`; while `hold` is set a check waits until release().
class FakeLocalAuthenticator : public QObject, public LocalAuthenticator
{
    Q_OBJECT
public:
    QCoro::Task<bool> isDeviceSupported() override { co_return supported; }
    QCoro::Task<bool> canCheckBiometrics() override { co_return supported; }
    QCoro::Task<QStringList> availableBiometrics() override;
    QCoro::Task<bool> authenticate(QString reason) override;
    void release() { emit released(); }

    bool supported = true;
    QStringList kinds{QStringLiteral("password")};
    bool confirm = true;
    bool hold = false;
    QStringList reasons;

signals:
    void released();
};

// Keeps every banner shown, as "title: body"; throws while `fails` is on.
class FakeDesktopNotifications : public DesktopNotifications
{
    Q_OBJECT
public:
    QCoro::Task<> setup(QString appName) override;
    QCoro::Task<> show(QString title, QString body) override;

    QStringList setups;
    QStringList banners;
    bool fails = false;
};

class FakePreferences : public Preferences
{
public:
    std::optional<QVariant> value(const QString &key) const override;
    void setValue(const QString &key, const QVariant &value) override { values.insert(key, value); }
    void remove(const QString &key) override { values.remove(key); }

    QHash<QString, QVariant> values;
};

class FakeSecureStore : public SecureStore
{
public:
    QCoro::Task<std::optional<QString>> read(QString key) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    QHash<QString, QString> items;
    bool available = true;
};

class FakeScreenInfo : public ScreenInfo
{
public:
    QList<QRect> visibleAreas() const override { return areas; }
    QPoint cursorPosition() const override { return cursor; }

    QList<QRect> areas{QRect(0, 0, 1920, 1080)};
    QPoint cursor{10, 10};
};

class FakeMenuBarItem : public MenuBarItem
{
    Q_OBJECT
public:
    void setIcon(const QImage &icon) override { this->icon = icon; }
    void setTitle(const QString &title) override { this->title = title; }
    void setMenu(const QList<MenuItem> &items) override { menu = items; }
    void popUpMenu() override { ++popUps; }

    QImage icon;
    QString title;
    QList<MenuItem> menu;
    int popUps = 0;
};

// Records every call in order. While `hold` names a call, that call waits until release() is called.
class FakeWindowManager : public WindowManager
{
    Q_OBJECT
public:
    QCoro::Task<> ensureInitialized() override;
    QCoro::Task<> waitUntilReadyToShow(WindowOptions options, std::function<QCoro::Task<>()> ready) override;
    QCoro::Task<> setPreventClose(bool prevent) override;
    QCoro::Task<bool> isPreventClose() override;
    QCoro::Task<bool> isMinimized() override;
    QCoro::Task<> restore() override;
    QCoro::Task<> show() override;
    QCoro::Task<> focus() override;
    void setRootView(QWidget *root) override;

    void release();
    void requestClose() { emit closeRequested(); }

    QStringList calls;
    QString hold;
    WindowOptions options;
    bool preventClose = false;
    QWidget *root = nullptr;

signals:
    void released();

private:
    QCoro::Task<> record(QString call);
};

// The browser of the tests. Each address opened is kept; opening the service's Google page also does what
// a browser and the loopback page's script do, unless `completes` is off: follow the service's redirect,
// load the hand-over page and its site icon, and post the address fragment with the attempt's value to
// /tokens.
class FakeUrlOpener : public UrlOpener
{
public:
    FakeUrlOpener();
    ~FakeUrlOpener() override;

    QCoro::Task<> open(QUrl url) override;
    // The browser's part for the service's Google page; also for a second try within one wait.
    QCoro::Task<> visit(QUrl url);

    // One answer of the loopback page.
    struct Visit
    {
        QString path;
        int status = 0;
        QByteArray body;
    };

    enum class Attempt
    {
        fromPage, // the value the hand-over page was served with
        missing,
        wrong,
    };

    QList<QUrl> opened;
    bool completes = true; // off: the user never finishes in the browser
    bool fails = false;    // throws like a browser that cannot be started
    QByteArray host;       // the Host the browser names the loopback page by; empty: its address
    Attempt attempt = Attempt::fromPage;
    QList<Visit> visits;
    int running = 0; // visits not finished yet

private:
    QCoro::Task<> browse(QUrl url);
    // Loads an address (posting `form` when given) without following redirects.
    QCoro::Task<Visit> load(QUrl address, std::optional<QByteArray> form);

    std::unique_ptr<QNetworkAccessManager> _network;
};

// The file chooser: gives `path` (none: cancelled), or throws when `fails`.
class FakeImageChooser : public ImageChooser
{
public:
    QCoro::Task<std::optional<QString>> chooseImage(QString prompt) override;

    std::optional<QString> path;
    bool fails = false;
    QStringList prompts;
};

// Registers a fresh set of fakes as the platform; returns them for inspection.
struct FakePlatform
{
    std::shared_ptr<FakeLocalAuthenticator> authenticator = std::make_shared<FakeLocalAuthenticator>();
    std::shared_ptr<FakeDesktopNotifications> notifications = std::make_shared<FakeDesktopNotifications>();
    std::shared_ptr<FakePreferences> preferences = std::make_shared<FakePreferences>();
    std::shared_ptr<FakeSecureStore> secureStore = std::make_shared<FakeSecureStore>();
    std::shared_ptr<FakeScreenInfo> screens = std::make_shared<FakeScreenInfo>();
    std::shared_ptr<FakeMenuBarItem> menuBar = std::make_shared<FakeMenuBarItem>();
    std::shared_ptr<FakeWindowManager> windows = std::make_shared<FakeWindowManager>();
    std::shared_ptr<FakeUrlOpener> urlOpener = std::make_shared<FakeUrlOpener>();
    std::shared_ptr<FakeImageChooser> imageChooser = std::make_shared<FakeImageChooser>();

    FakePlatform();
};

} // namespace talvix::testing
