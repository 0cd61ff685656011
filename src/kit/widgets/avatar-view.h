#pragma once

#include <QImage>
#include <QUrl>
#include <QWidget>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// A round picture loaded from a web address, drawn to fill its circle. While there is no address or the
// picture cannot be loaded, an accent circle with initials (or a person icon without them) stands in.
// Everything is drawn in proportion to the view's size.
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
    bool hasPicture() const { return !_picture.isNull(); }
    // A picture is being fetched; the fallback shows meanwhile.
    bool isLoading() const { return _loading; }

protected:
    void paintEvent(QPaintEvent *event) override;

private:
    QCoro::Task<> _load(QUrl url);

    QUrl _source;
    QImage _picture;
    QString _initials;
    std::optional<qreal> _initialsSize;
    bool _loading = false;
};

} // namespace talvix
