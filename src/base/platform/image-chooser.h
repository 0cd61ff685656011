#pragma once

#include <QString>

#include <QCoro/QCoroTask>

#include <optional>

namespace talvix {

// The system's file chooser, limited to image files.
class ImageChooser
{
public:
    virtual ~ImageChooser() = default;

    // The path of the image the user chose; none when the chooser was cancelled. Throws when no chooser
    // can be shown.
    virtual QCoro::Task<std::optional<QString>> chooseImage(QString prompt) = 0;
};

} // namespace talvix
