/*
 * Makes and checks compact tokens of three base64url parts: header, claims and an HMAC-SHA256
 * signature over the first two. sign() and verify() share one fixed key and one signature
 * function, so a token from an earlier run still verifies.
 */
#include "jwt.h"

#include <QCryptographicHash>
#include <QJsonDocument>
#include <QMessageAuthenticationCode>
#include <QStringList>

namespace talvix::standin {

namespace {
const QByteArray kKey = "talvix-stand-in-signing-key";
constexpr auto kBase64Url = QByteArray::Base64UrlEncoding | QByteArray::OmitTrailingEquals;

QByteArray encode(const QJsonObject &object)
{
    return QJsonDocument(object).toJson(QJsonDocument::Compact).toBase64(kBase64Url);
}

QByteArray signature(const QByteArray &signingInput)
{
    return QMessageAuthenticationCode::hash(signingInput, kKey, QCryptographicHash::Sha256)
        .toBase64(kBase64Url);
}
} // namespace

QString Jwt::sign(const QJsonObject &claims)
{
    const QByteArray input = encode({{QStringLiteral("alg"), QStringLiteral("HS256")},
                                     {QStringLiteral("typ"), QStringLiteral("JWT")}}) +
                             '.' + encode(claims);
    return QString::fromLatin1(input + '.' + signature(input));
}

std::optional<QJsonObject> Jwt::verify(const QString &token)
{
    const QStringList parts = token.split(QLatin1Char('.'));
    if (parts.size() != 3)
        return std::nullopt;
    const QByteArray input = (parts[0] + QLatin1Char('.') + parts[1]).toLatin1();
    // The signature is computed anew over the text as received, before the claims are decoded. The
    // header's content is not read, so its alg value cannot change the method used.
    if (signature(input) != parts[2].toLatin1())
        return std::nullopt;
    const QJsonDocument doc =
        QJsonDocument::fromJson(QByteArray::fromBase64(parts[1].toLatin1(), kBase64Url));
    if (!doc.isObject())
        return std::nullopt;
    return doc.object();
}

} // namespace talvix::standin
