#pragma once

#include <QString>

namespace talvix {

// Texts shown by more than one screen or service, written once so that their spelling cannot drift.

// A call that got no reply, on most screens.
inline const QString kConnectionErrorText = QStringLiteral("Connection error. Check your server.");
// The same, where a dialog or a follow and session call words it briefly.
inline const QString kConnectionErrorBriefText = QStringLiteral("Connection error.");
// The same, where the user can try the same thing again at once (the sign-in code).
inline const QString kConnectionErrorRetryText = QStringLiteral("Connection error. Please try again.");

// A call that needs the session found none, in the calls that answer briefly.
inline const QString kSessionExpiredText = QStringLiteral("Session expired.");
// A call that needs the session found none, in most calls.
inline const QString kSessionExpiredSignInText = QStringLiteral("Session expired. Please sign in again.");
// The notice shown with the sign-in screen when a session ended by itself.
inline const QString kYourSessionExpiredText = QStringLiteral("Your session expired. Please sign in again.");

// The service gave no set-up for the second factor (the call, and a picture the set-up dialog cannot read).
inline const QString kTwoFactorSetupFailedText = QStringLiteral("Could not generate 2FA setup.");

// The account's past orders could not be had.
inline const QString kTradeHistoryFailedText = QStringLiteral("Could not fetch trade history.");

// A success reply without what it should carry.
inline const QString kUnexpectedResponseText = QStringLiteral("Unexpected response. Please try again.");
// The position history of a connection got no reply (the statistics card and the recap screens).
inline const QString kTradeHistoryUnreachableText = QStringLiteral("Could not load your trade history.");

} // namespace talvix
