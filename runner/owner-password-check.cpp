/*
 * Runs a blocking PAM check on a detached worker thread and resumes the awaiting coroutine with
 * its outcome. check() moves the password through checkWith() into the worker, where checkNow()
 * lends it to converse() as PAM's callback data. The worker scrubs its array before it publishes
 * the outcome, which works only while no other array shares those bytes.
 */
#include "owner-password-check.h"

#include <QFuture>
#include <QPromise>

#include <QCoro/QCoroFuture>

#include <security/pam_appl.h>

#include <cstdlib>
#include <cstring>
#include <pwd.h>
#include <thread>
#include <unistd.h>

namespace talvix {

namespace {
constexpr auto kService = "other";

// Answers the password prompt with the password; every other message gets no answer text.
int converse(int count, const pam_message **messages, pam_response **responses, void *password)
{
    // PAM releases the array and each answer with free(), hence calloc and strdup. The zeroed
    // entries leave a null answer for messages that are not hidden prompts.
    auto *answers = static_cast<pam_response *>(std::calloc(size_t(count), sizeof(pam_response)));
    if (!answers)
        return PAM_BUF_ERR;
    for (int i = 0; i < count; ++i) {
        if (messages[i]->msg_style == PAM_PROMPT_ECHO_OFF)
            answers[i].resp = strdup(static_cast<const char *>(password));
    }
    *responses = answers;
    return PAM_SUCCESS;
}
} // namespace

QString OwnerPasswordCheck::currentUserName()
{
    // Null when the user id has no account entry; the empty name then makes checkWith() refuse at
    // once.
    const passwd *entry = getpwuid(getuid());
    return entry ? QString::fromLocal8Bit(entry->pw_name) : QString();
}

bool OwnerPasswordCheck::checkNow(const QByteArray &userName, const QByteArray &password)
{
    pam_conv conversation{converse, const_cast<char *>(password.constData())};
    pam_handle_t *handle = nullptr;
    if (pam_start(kService, userName.constData(), &conversation, &handle) != PAM_SUCCESS)
        return false;
    int status = pam_authenticate(handle, PAM_SILENT | PAM_DISALLOW_NULL_AUTHTOK);
    // A right password is not enough: an expired account, for one, can still be turned down here.
    if (status == PAM_SUCCESS)
        status = pam_acct_mgmt(handle, PAM_SILENT);
    pam_end(handle, status);
    return status == PAM_SUCCESS;
}

bool OwnerPasswordCheck::scrub(QByteArray &secret)
{
    if (secret.isEmpty())
        return true;
    if (!secret.isDetached()) {
        secret.clear(); // another array holds the same bytes: zeroing here would only make a copy
        return false;
    }
    std::memset(secret.data(), 0, size_t(secret.size())); // data() of an unshared array is its own
    return true;
}

QCoro::Task<bool> OwnerPasswordCheck::check(QString userName, QByteArray password)
{
    QCoro::Task<Outcome> checking = checkWith(std::move(userName), std::move(password), &checkNow);
    const Outcome outcome = co_await std::move(checking);
    co_return outcome.accepted;
}

QCoro::Task<OwnerPasswordCheck::Outcome> OwnerPasswordCheck::checkWith(QString userName, QByteArray password,
                                                                       Checker checker)
{
    // Refused without starting a thread or calling the checker. An empty password counts as
    // scrubbed, as it has no bytes to zero.
    if (userName.isEmpty() || password.isEmpty()) {
        Outcome refused;
        refused.scrubbed = scrub(password);
        co_return refused;
    }
    QPromise<Outcome> promise;
    // Taken before the promise moves into the worker, which leaves nothing here to take it from.
    QFuture<Outcome> answer = promise.future();
    // The worker takes the password over: from here on its array is the only one holding the bytes.
    std::thread([promise = std::move(promise), user = userName.toLocal8Bit(), secret = std::move(password),
                 checker = std::move(checker)]() mutable {
        promise.start();
        Outcome outcome;
        outcome.accepted = checker(user, secret);
        outcome.scrubbed = scrub(secret);
        promise.addResult(outcome);
        promise.finish();
    }).detach();
    const Outcome outcome = co_await answer;
    co_return outcome;
}

} // namespace talvix
