#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace talvix {

enum class ThemeMode
{
    dark,
    light
};

enum class DisplayCurrency
{
    usd,
    toman
};

// The texts an enum preference is stored as, one per value in the enum's order.
template <typename T> struct StoredWords;
template <> struct StoredWords<ThemeMode>
{
    static constexpr std::array words{"dark", "light"};
};
template <> struct StoredWords<DisplayCurrency>
{
    static constexpr std::array words{"usd", "toman"};
};

// One stored preference: its key, its type and its value while none is stored, read and written through
// the preferences seam in the format the key has always had. Made for QString, bool, qint64, QStringList
// and the enums with StoredWords, which are stored as their texts (a text that is none of them reads as
// none stored).
template <typename T> class Setting
{
public:
    Setting(const char *key, T fallback) : _key(QString::fromLatin1(key)), _fallback(std::move(fallback)) {}

    const QString &key() const { return _key; }
    // The stored value; the fallback when none is stored or it does not read as a T.
    T value() const { return stored().value_or(_fallback); }
    std::optional<T> stored() const;
    void set(const T &value) const;
    void remove() const;

private:
    QString _key;
    T _fallback;
};

// Every preference the app stores, each declared once here; `changed` follows every write.
class Settings : public QObject
{
    Q_OBJECT
public:
    static Settings &instance();

    // The dashboard source that stands for the on-chain wallets rather than an exchange connection.
    static inline const QString kOnChainSource = QStringLiteral("onchain");

    static inline const Setting<ThemeMode> themeMode{"theme_mode", ThemeMode::dark};
    static inline const Setting<DisplayCurrency> displayCurrency{"display_currency", DisplayCurrency::usd};
    static inline const Setting<bool> biometricLockEnabled{"biometric_lock_enabled", false};
    // kOnChainSource or the id of an exchange connection.
    static inline const Setting<QString> dashboardSource{"dashboard_source", kOnChainSource};
    // Lower-case addresses already sent to, so a first send asks once more.
    static inline const Setting<QStringList> knownSendAddresses{"known_send_addresses", {}};
    // The creation time, in ms since the epoch, of the newest notification shown as a banner; none stored
    // before the first run on this machine.
    static inline const Setting<qint64> desktopNotifLastSeen{"desktop_notif_last_seen", 0};
    static inline const Setting<bool> goalBannerDismissed{"goal_banner_dismissed", false};
    // The sends that move money whose outcome was not known yet, as a JSON array (state/unknown-sends.h).
    static inline const Setting<QString> unknownSends{"unknown_sends", {}};
    // Where older versions kept the session's tokens in the clear: read once, moved to the Keychain, removed.
    static inline const Setting<QString> legacyAccessToken{"access_token", {}};
    static inline const Setting<QString> legacyRefreshToken{"refresh_token", {}};

signals:
    // A setting was written or removed.
    void changed(const QString &key);
};

} // namespace talvix
