#pragma once

#include "auth-data.h"
#include "exchange-data.h"
#include "goal-data.h"
#include "hub-data.h"
#include "market-data.h"
#include "notification-data.h"
#include "support-data.h"
#include "telegram-data.h"
#include "user-data.h"
#include "wallet-data.h"

namespace talvix::standin {

// The state the demo service starts with; each area adds its own members, and tests may change them.
struct DemoData
{
    double tmnPerUsd = 61250;
    AuthData auth;
    UserData user;
    NotificationData notifications;
    TelegramData telegram;
    ExchangeData exchange;
    MarketData markets;
    WalletData wallets;
    HubData hub;
    SupportData support;
    GoalData goals;
};

} // namespace talvix::standin
