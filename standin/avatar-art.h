#pragma once

#include <QByteArray>
#include <QString>

namespace talvix::standin {

// A small PNG portrait made from a name: a gradient of two colours and a mirrored pattern of blocks, the
// same on every run, different for every name.
QByteArray avatarPng(const QString &name);

} // namespace talvix::standin
