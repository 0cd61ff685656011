#pragma once

#include <QUrl>
#include <QWidget>

#include <optional>

namespace talvix {

// A round picture from a web address (through RemoteImages), drawn to fill its circle. While there is no
// address or the picture cannot be had, an accent circle with initials (or a person icon without them)
// stands in. Everything is drawn in proportion to the view's size. Screen readers read it as a picture named
// by the initials.
class AvatarView : public QWidget
{
    Q_OBJECT
public:
    explicit AvatarView(QWidget *parent = nullptr);

    // An empty address shows the fallback.
    void setSource(const QUrl &url);
    void setInitials(const QString &initials);
    // The initials' size in pixels; by default 11 for every 30 of the view's side.
    void setInitialsSize(qreal pixelSize);
    bool hasPicture() const;
    // A picture is being fetched; the fallback shows meanwhile.
    bool isLoading() const;

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QUrl _source;
    QString _initials;
    std::optional<qreal> _initialsSize;
};

} // namespace talvix
